// A screen window double that does nothing and refuses every play; tests and benchmarks derive
// from it and override only what they watch.
#pragma once

#include "context/screen_api.h"

namespace zindo::testing {

// Every override is empty or returns a fixed value, and the screen number is the only state kept,
// so a derived double that overrides only the calls it watches still gets back from ScreenNumber
// whatever setScreenNumber last stored.
class NullScreen : public context::ScreenWindowApi {
public:
    int ScreenNumber() const override { return number_; }
    void setScreenNumber(int n) override { number_ = n; }
    void InitRoot(const QString&) override {}
    void loadINISettings() override {}
    QString MediaFolder() const override { return {}; }
    void SetScreenEx(int, int, int, int, int) override {}
    void HideWindow() override {}
    void showWindow() override {}
    void hideWindow() override {}
    void addPlayList(const QString&, int, int, int) override {}
    void PlayList(const QString&, const QString&) override {}
    // The base answers false for any arguments, so a double whose plays must go through has to
    // override this.
    bool PlayListEx(const QString&, const QString&, int, int, int, int, const QString&) override { return false; }
    void PlayVideoFile(const QString&, const QString&) override {}
    void pause() override {}
    void resume() override {}
    void stop() override {}
    void SetVolume(int) override {}
    void SetCurrentVolume(int) override {}
    void SetLengthSeconds(int) override {}
    void SetLoop(bool) override {}
    void SetBackgroundFile(bool) override {}
    void initTextoverlay() override {}
    // Stays false even after initTextoverlay, because that call does nothing here.
    bool HasTextOverlay() const override { return false; }
    void AddLabel(const QString&, const QString&, int, int, int, int, int, int, int, int, int) override {}
    void SetLabel(const QString&, const QString&, int, const QString&) override {}
    void SetPageNum(int, int, const QString&) override {}
    void CustomJSONMsg(const protocol::CustomCommand&) override {}
    void destroyPlayer() override {}
    void requestClose() override {}

private:
    // Reads 0 until setScreenNumber is called.
    int number_ = 0;
};

}  // namespace zindo::testing
