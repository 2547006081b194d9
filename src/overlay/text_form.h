// TtextForm: the label overlay model of one screen - its labels (drawing order = list order),
// pages, running label animations, the picture cache, statistics, the paint clock and the
// composed 32-bit frame `cFrame`. It has no window: the screen window that owns it forwards the
// label commands, paints `cFrame` over its picture when told the frame changed, and shows or
// hides it when asked.
// GUI thread only; timers come from the Clock seam. Owns its labels, animations, pictures, text masks and frame.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "common/clock.h"
#include "common/json.h"
#include "overlay/ani_object.h"
#include "overlay/font_object.h"
#include "overlay/text_mask_cache.h"

class QPainter;

namespace zindo::common {
class JsonValue;
}

namespace zindo::overlay {

// The decoded pictures of one overlay's labels together stay under this (each label counted,
// also when labels show the same cached picture): a picture that would pass it is refused with
// a log line and its label shows nothing. Four labels at the single-animation limit would
// otherwise hold 1 GiB.
constexpr int64_t kOverlayPictureBudgetBytes = 512LL * 1024 * 1024;

class TtextForm {
public:
    // imageFolder: the screen's media folder, where label pictures and "zndstats.txt" are found.
    explicit TtextForm(QString imageFolder, common::Clock& clock = common::SystemClock());
    ~TtextForm();
    TtextForm(const TtextForm&) = delete;
    TtextForm& operator=(const TtextForm&) = delete;

    // The defaults new labels take (the driver's; built-in ones until set). They must outlive
    // the overlay.
    void setLabelDefaults(const LabelDefaults* defaults) { labelDefaults_ = defaults; }
    const LabelDefaults& labelDefaults() const { return labelDefaults_ ? *labelDefaults_ : kBuiltInLabelDefaults; }

    // --- Wiring to the screen window --------------------------------------------------------
    // Called after every recomposition of cFrame (the window repaints, or blends the frame).
    void setFrameListener(std::function<void()> onFrameChanged) { frameListener_ = std::move(onFrameChanged); }
    // Called when the overlay asks to be shown (true) or hidden (false) - HideDuringPlay.
    void setShowListener(std::function<void(bool visible)> onShow) { showListener_ = std::move(onShow); }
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
    // Ends the animations of the label of that name (they go at the next paint tick), or ends
    // and frees every animation when the name is empty.
    void ClearAnis(const QString& lblName);

    // --- Special texts of label commands ----------------------------------------------------
    // Parses one special text (single or double quotes) and keeps it in jsObj: "mt" 1 starts an
    // animation on the label, "mt" 2 changes its properties unless the same text was already
    // applied to the unchanged label. Anything else, or unreadable text, changes nothing.
    void ProcessSpecialMsg(TFontObject& curLab, const QString& jsMsg);
    // Applies the property keys of an "mt" 2 object in their fixed order; a key of the wrong
    // type ends the update there (keys before it stay applied).
    void updateLabel(TFontObject& cObj, const common::JsonValue& jsonData);
    // Starts the animation the object describes on the label (AniStart of a new animation
    // appended to AniList). Ignored while kMaxAnimations run.
    void StartAnimation(TFontObject& label, const common::JsonValue& obj);

    // A frame picture shown full size in the background label (a path in the overlay's image
    // folder, or relative to it); overlay_frames.cpp.
    void assignFramePNG(const QString& fname);
    void assignAlphaFramePNG(const QString& fname);
    // After the frame size changed: the frame picture, if one is shown, is loaded again to fill
    // the new frame (its label keeps its visibility).
    void ReapplyFramePictures();

    // --- Layout and painting ----------------------------------------------------------------
    // Measures a text label (unless measureText is false: the size is kept, as for pictures and
    // rotated labels) and places it by its alignments and margins.
    void UpdatePos(TFontObject& label, bool measureText = true);
    // A font size in percent of the overlay height as a pixel height.
    int FontPixels(double size) const;
    // One paint tick: animations step, the statistics period rolls, and the frame is composed
    // when something changed (in hooking mode the screen is asked to paint instead). Label
    // commands only mark the frame, so a burst of them costs one composition here.
    void PaintTimerTimer();
    // The composing step of the tick alone: composes if something changed (in hooking mode asks
    // the screen to paint), without an animation step.
    void PaintNow();
    // The paint clock: a new interval for PaintTimer, taken only within 16..250 ms ...
    void SetPaintInterval(int PI);
    // ... or the precise clock with that period (11 ms or more, no upper bound), timed on a
    // thread of its own and ticking on this thread.
    void useKSTimer(int Value);
    // Where the last composition drew in cFrame (label by label); the frame is transparent
    // everywhere else.
    const QRegion& usedRegion() const { return usedRegion_; }
    // Where the last composition may have changed cFrame: what it cleared (the composition
    // before drew there) and what it drew; the whole frame when the frame was made anew.
    const QRegion& changedRegion() const { return changedRegion_; }
    // The frame the window shows: rFrame when rescaling, else cFrame.
    const QImage& shownFrame() const { return rescaleFrame && !rFrame.isNull() ? rFrame : cFrame; }
    // Composes every visible label of the current page (and page < 0) into cFrame.
    void childPaint();
    void MarkFrameDirty() { fFrameNeedsUpdate = true; }
    // How many times childPaint composed the frame since the overlay was made.
    uint64_t compositions = 0;
    uint8_t GetAlpha(uint8_t cAlpha) const;
    // Holds a picture a label let go of during one of the picture's own notifications; freed
    // at the next composition.
    void RetireImage(std::shared_ptr<TVampImage> image);
    int64_t curmemusage() const;  // MB of picture and cache memory
    // Replaces the picture budget (tests use small ones).
    void SetPictureBudget(int64_t bytes) { pictureBudgetBytes_ = bytes; }

    // --- State (names as the rest of the system uses them) ----------------------------------
    int DefPageNum = 0;
    int curPageNum = 0;
    int AutoClosePage = 0;
    std::vector<std::unique_ptr<TFontObject>> LabList;
    std::vector<std::unique_ptr<TAniObject>> AniList;  // running animations, in start order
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
    QImage rFrame;        // cFrame rescaled to the window (rescaleFrame)
    QSize frame_imgsize;  // size of the frame handed to the window
    std::map<QString, std::unique_ptr<TVampImage>> filecacheImages;
    bool showStats = false;
    int cMsgCount = 0, cLast3 = 0, cMsgMax = 0, cMsgRedraws = 0, cCache = 0;
    int64_t lastSystick = 0;
    double yScale = 1.0;
    int FontQualityDefault = 0;
    bool slowPc = false;
    bool hideFrame = false;
    common::JsonValue jsObj;                         // the last special text parsed
    uint32_t Color = 0x030201;               // background colour (COLORREF), set by "transcolor"
    uint32_t TransparentColorValue = 0x030201;  // transparent-colour key, set by "transcolor"
    std::unique_ptr<common::Timer> PageTimer;   // 100 ms, runs while a timed page shows
    std::unique_ptr<common::Timer> PaintTimer;  // 32 ms, on unless the precise clock runs
    std::unique_ptr<common::Timer> ksTimer;     // the precise paint clock, once switched to
    static constexpr int kPageTimerInterval_ms = 100;
    static constexpr int kPaintTimerInterval_ms = 32;
    static constexpr int kMinPaintInterval_ms = 16;
    static constexpr int kMaxPaintInterval_ms = 250;
    static constexpr int kMinKsInterval_ms = 11;
    static constexpr size_t kMaxAnimations = 100;  // per overlay; more are not started
    static constexpr int kStatsBarHeight_px = 30;
    static constexpr const char* kBackgroundLabel = "PBACKGROUND";

    // The masks of texts drawn lately, shared by the labels (bounded, see TextMaskCache).
    TextMaskCache& textMasks() { return textMasks_; }
    const QString& imageFolder() const { return imageFolder_; }
    common::Clock& clock() const { return clock_; }

private:
    void PageTimerTimer();
    void EnsureBackgroundLabel();
    void CheckLoadImage(TFontObject& label);
    void myLoadFromFile(TFontObject& label, const QString& n);
    // Refuses the label's freshly loaded picture when the overlay's pictures would pass the budget.
    void KeepWithinPictureBudget(TFontObject& label, const QString& n);
    void AnimationTick();
    void StatisticsTick();
    bool Shown(const TFontObject& label) const;  // visible, on the current page (or on all)
    void PrepareTextMasks();
    void DrawLabel(QPainter& painter, TFontObject& label);
    void DrawStatsBar(QPainter& painter);
    void RescaleFrame();
    void ClearFrame();
    // The label is about to be deleted: its animations let go of it.
    void ForgetLabel(const TFontObject* label);
    bool refusedLogged_ = false;
    QRegion usedRegion_;
    QRegion changedRegion_;

    QString imageFolder_;
    common::Clock& clock_;
    const LabelDefaults* labelDefaults_ = nullptr;
    std::function<void()> frameListener_;
    std::function<void(bool)> showListener_;
    int windowWidth_ = 0;
    int windowHeight_ = 0;
    std::vector<std::shared_ptr<TVampImage>> retired_;
    int64_t pictureBudgetBytes_ = kOverlayPictureBudgetBytes;
    TextMaskCache textMasks_;
};

}  // namespace zindo::overlay
