// A screen window double that records every operation the dispatcher calls, one text a call.
#pragma once

#include <QStringList>
#include <stdexcept>

#include "context/screen_api.h"
#include "protocol/custom_command.h"

namespace zindo::testing {
using namespace zindo::driver;

class RecordingScreen : public context::ScreenWindowApi {
public:
    // The log is not owned and must outlive the screen. Several screens can share one list, which
    // then holds their calls in the order they were made.
    explicit RecordingScreen(QStringList* log) : log_(log) {}
    int ScreenNumber() const override { return n_; }
    // The number is only stored, never recorded. Custom command texts print it after "Custom".
    void setScreenNumber(int n) override { n_ = n; }
    void InitRoot(const QString& r) override { rec("InitRoot " + r); }
    void loadINISettings() override { rec("loadINISettings"); }
    // A fixed folder, so a type-1 message is expected to end with "RunInitBatch media/".
    QString MediaFolder() const override { return "media/"; }
    void SetScreenEx(int x, int y, int w, int h, int p) override { rec(QString("SetScreenEx %1 %2 %3 %4 %5").arg(x).arg(y).arg(w).arg(h).arg(p)); }
    void HideWindow() override { rec("HideWindow"); }
    void showWindow() override { rec("show"); }
    void hideWindow() override { rec("hide"); }
    void addPlayList(const QString& f, int s, int r, int v) override { rec(QString("addPlayList %1 %2 %3 %4").arg(f).arg(s).arg(r).arg(v)); }
    void PlayList(const QString& p, const QString& f) override { rec("PlayList " + p + "|" + f); }
    bool PlayListEx(const QString& p, const QString& f, int v, int pr, int t, int s, const QString& sp) override {
        // A playlist named "throw" raises before anything is recorded, so the log stays empty and
        // a test can check that the dispatcher swallows the exception.
        if (p == "throw") throw std::runtime_error("boom");
        // arg(p, f) fills %1 and %2 together, and the five values that follow fill %3 to %7. For
        // example "Attract", "a.mp4", 80, 5, 0, 0 and "" give "PlayListEx Attract|a.mp4 80 5 0 0
        // ", where the empty last value leaves a trailing space.
        rec(QString("PlayListEx %1|%2 %3 %4 %5 %6 %7").arg(p, f).arg(v).arg(pr).arg(t).arg(s).arg(sp));
        return true;
    }
    void PlayVideoFile(const QString& p, const QString& f) override { rec("PlayVideoFile " + p + "|" + f); }
    void pause() override { rec("pause"); }
    void resume() override { rec("resume"); }
    void stop() override { rec("stop"); }
    void SetVolume(int v) override { rec(QString("SetVolume %1").arg(v)); }
    void SetCurrentVolume(int v) override { rec(QString("SetCurrentVolume %1").arg(v)); }
    void SetLengthSeconds(int s) override { rec(QString("SetLengthSeconds %1").arg(s)); }
    // The bool goes through the integer overload of arg, so it prints as 1 or 0, which is the form
    // the dispatcher cases expect.
    void SetLoop(bool l) override { rec(QString("SetLoop %1").arg(l)); }
    void SetBackgroundFile(bool c) override { rec(QString("SetBackgroundFile %1").arg(c)); }
    void initTextoverlay() override {
        // From here on HasTextOverlay answers true, and label text messages are carried out only
        // after this.
        overlay_ = true;
        rec("initTextoverlay");
    }
    bool HasTextOverlay() const override { return overlay_; }
    void AddLabel(const QString& l, const QString& f, int sz, int c, int a, int xa, int ya, int xm, int ym, int pn, int vis) override {
        // The eleven values are formatted in two strings joined by a space, giving for example
        // "AddLabel L Arial 20 255 0 1 2 3 4 0 1".
        rec(QString("AddLabel %1 %2 %3 %4 %5 %6 %7 %8 %9").arg(l, f).arg(sz).arg(c).arg(a).arg(xa).arg(ya).arg(xm).arg(ym) +
            QString(" %1 %2").arg(pn).arg(vis));
    }
    void SetLabel(const QString& l, const QString& c, int v, const QString& sp) override { rec(QString("SetLabel %1 %2 %3 %4").arg(l, c).arg(v).arg(sp)); }
    void SetPageNum(int p, int s, const QString& sp) override { rec(QString("SetPageNum %1 %2 %3").arg(p).arg(s).arg(sp)); }
    void CustomJSONMsg(const protocol::CustomCommand& c) override {
        // Only the address of the argument is kept. Tests compare it across screens to show they
        // all got one value, and it must not be read after the call returns.
        lastCustom = &c;
        // The screen number goes into the prefix, so screen 2 records "Custom2 " followed by the
        // command's whole text.
        rec(QString("Custom%1 ").arg(n_) + c.wholeText());
    }
    void destroyPlayer() override { rec("destroyPlayer"); }
    void requestClose() override { rec("requestClose"); }
    void CustomScreenSize(const QString& s) override { rec("CustomScreenSize " + s); }
    int screenState() const override { return state_; }
    void setScreenState(int s) override {
        // The stored state is what screenState returns afterwards.
        state_ = s;
        rec(QString("state %1").arg(s));
    }
    void setForceFocus(bool on) override { rec(QString("ForceFocus %1").arg(on)); }
    void setVolumeMax(int v) override { rec(QString("volumeMax %1").arg(v)); }
    void setStayOnTop(bool on) override { rec(QString("onTop %1").arg(on)); }
    void bringToFront() override { rec("front"); }
    void setCaption(const QString& c) override { rec("caption " + c); }
    void setTransparent(bool on) override { rec(QString("transparent %1").arg(on)); }
    void LaunchBrowserZnD() override { rec("browser"); }

    // The custom command value the screen was given last (it lives for the call only).
    const protocol::CustomCommand* lastCustom = nullptr;

private:
    // Every recorded operation goes through here, and log_ must not be null.
    void rec(const QString& s) { log_->append(s); }
    QStringList* log_;
    // Stays -1 until setScreenNumber is called.
    int n_ = -1;
    int state_ = 0;
    bool overlay_ = false;
};

}  // namespace zindo::testing
