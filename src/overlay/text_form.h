// TtextForm: the label overlay model of one screen - its labels (drawing order = list order),
// pages, the picture cache, game-independent statistics and the composed 32-bit frame `cFrame`.
// It has no window: the screen window that owns it forwards the label commands, paints `cFrame`
// over its picture when told the frame changed, and shows or hides it when asked.
// GUI thread only; timers come from the Clock seam. Owns its labels, pictures and frame.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "common/clock.h"
#include "overlay/font_object.h"

namespace zindo {

class TtextForm {
public:
    // imageFolder: the screen's media folder, where label pictures and "zndstats.txt" are found.
    explicit TtextForm(QString imageFolder, Clock& clock = SystemClock());
    ~TtextForm();
    TtextForm(const TtextForm&) = delete;
    TtextForm& operator=(const TtextForm&) = delete;

    // --- Wiring to the screen window --------------------------------------------------------
    // Called after every recomposition of cFrame (the window repaints, or blends the frame).
    void setFrameListener(std::function<void()> onFrameChanged) { frameListener_ = std::move(onFrameChanged); }
    // Called when the overlay asks to be shown (true) or hidden (false) - HideDuringPlay.
    void setShowListener(std::function<void(bool visible)> onShow) { showListener_ = std::move(onShow); }
    // Applies a label's special text (the property language); without it specials are ignored.
    void setSpecialHandler(std::function<void(TFontObject&, const QString&)> handler) {
        specialHandler_ = std::move(handler);
    }
    // The screen window's size, for the rescale decision of cFrameInit.
    void setWindowSize(int width_px, int height_px) { windowWidth_ = width_px, windowHeight_ = height_px; }
    // The composed frame, Format_ARGB32_Premultiplied, formwidth x formheight (null before the
    // first composition).
    const QImage& frame() const { return cFrame; }

    // --- Commands ---------------------------------------------------------------------------
    void cFrameInit(int pWidth, int pHeight, bool forceRescale);
    TFontObject* AddLabel(const QString& Labelname, const QString& Fontname, double Size, uint32_t Lcolor,
                          double angle, int xAlign, int YAlign, double xMargin, double yMargin, int PageNum, int lVis);
    void SetLabel(const QString& Labelname, const QString& lCaption, int lVisible, const QString& Special);
    void SetPageNum(int PageNum, int Seconds, const QString& Special);
    TFontObject* FindFontObject(const QString& lblName);
    void ZndMediaStopped();
    void HideDuringPlay(bool vis);
    void ClearAnis(const QString& lblName);  // no animations yet: marks the frame only
    // A frame picture shown full size in the background label (a path in the overlay's image
    // folder, or relative to it); overlay_frames.cpp.
    void assignFramePNG(const QString& fname);
    void assignAlphaFramePNG(const QString& fname);

    // --- Layout and painting ----------------------------------------------------------------
    // Measures a text label (unless measureText is false: the size is kept, as for pictures and
    // rotated labels) and places it by its alignments and margins.
    void UpdatePos(TFontObject& label, bool measureText = true);
    // A font size in percent of the overlay height as a pixel height.
    int FontPixels(double size) const;
    // One paint tick: compose when something changed, then tell the frame listener.
    void PaintTimerTimer();
    // Composes every visible label of the current page (and page < 0) into cFrame.
    void childPaint();
    void MarkFrameDirty() { fFrameNeedsUpdate = true; }
    uint8_t GetAlpha(uint8_t cAlpha) const;
    // Holds a picture a label let go of during one of the picture's own notifications; freed
    // at the next composition.
    void RetireImage(std::shared_ptr<TVampImage> image);
    int64_t curmemusage() const;  // MB of picture and cache memory

    // --- State (names as the rest of the system uses them) ----------------------------------
    int DefPageNum = 0;
    int curPageNum = 0;
    int AutoClosePage = 0;
    std::vector<std::unique_ptr<TFontObject>> LabList;
    bool isPlayHide = false;
    QImage cFrame;
    int curLabListIndex = -1;
    bool isDMD = false;
    int formwidth = 0;
    int formheight = 0;
    bool HasBackFrame = false;
    bool HasFramePNG = false;
    bool HasFrameAlpha = false;
    bool AniTimerEnabled = false;
    uint8_t myAlphaBlend = 255;
    bool myAlphaBlendMode = false;
    bool fFrameNeedsUpdate = false;
    bool padTextAlways = false;
    bool hooking = false;
    int stopFeature = 0;
    bool rescaleFrame = false;
    bool rescaleFrameQual = false;
    std::map<QString, std::unique_ptr<TVampImage>> filecacheImages;
    bool showStats = false;
    int cMsgCount = 0, cLast3 = 0, cMsgMax = 0, cMsgRedraws = 0, cCache = 0;
    int64_t lastSystick = 0;
    double yScale = 1.0;
    int FontQualityDefault = 0;
    bool slowPc = false;
    bool hideFrame = false;
    std::unique_ptr<Timer> PageTimer;   // 100 ms, runs while a timed page shows
    std::unique_ptr<Timer> PaintTimer;  // 32 ms, always on
    static constexpr int kPageTimerInterval_ms = 100;
    static constexpr int kPaintTimerInterval_ms = 32;
    static constexpr const char* kBackgroundLabel = "PBACKGROUND";

    const QString& imageFolder() const { return imageFolder_; }
    Clock& clock() const { return clock_; }

private:
    void PageTimerTimer();
    void EnsureBackgroundLabel();
    void CheckLoadImage(TFontObject& label);
    void myLoadFromFile(TFontObject& label, const QString& n);
    void ApplySpecial(TFontObject& label, const QString& Special);

    QString imageFolder_;
    Clock& clock_;
    std::function<void()> frameListener_;
    std::function<void(bool)> showListener_;
    std::function<void(TFontObject&, const QString&)> specialHandler_;
    int windowWidth_ = 0;
    int windowHeight_ = 0;
    std::vector<std::shared_ptr<TVampImage>> retired_;
};

}  // namespace zindo
