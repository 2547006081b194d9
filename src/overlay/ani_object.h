// TAniObject: one running label animation (blink, move, grow, pulse and count, fade, alpha
// pulse, overlay fade, rotation swing, filter blink, delayed show). It owns the animation copy
// of the label - drawn after all list labels - and drives the copy and its source label one
// paint tick at a time; every tick counts 30 ms whatever the real timer interval.
// GUI thread only. Owned by its overlay's animation list; the source label belongs to the overlay.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "overlay/font_object.h"

namespace zindo::common {
class JsonValue;
}

namespace zindo::overlay {

class TtextForm;

class TAniObject {
public:
    explicit TAniObject(TtextForm& form);
    ~TAniObject();
    TAniObject(const TAniObject&) = delete;
    TAniObject& operator=(const TAniObject&) = delete;

    // Starts the animation the JSON object describes on the label cObj (which it hides).
    void AniStart(TFontObject& cObj, const common::JsonValue& jsonData);
    // One paint tick.
    void AniDraw();
    // Restores the source label and marks the animation ended (removed at the next tick).
    void AniEnd();
    // The source label is being deleted: end without touching it.
    void ForgetSource();
    bool ended() const { return aniStatus == kEnded; }

    static constexpr int kEnded = 3;
    static constexpr int kTickMs = 30;
    static constexpr int kNumberOff = -9999;

    uint32_t colorFore = 0;
    int colorBack = 0;
    int64_t afreq = 0;
    int64_t aLength = 0;
    bool curVisible = false;
    bool backVis = false;
    int backAA = 1;
    int xPosStart = 0, yPosStart = 0, xPosEnd = 0, yPosEnd = 0;
    int aniType = 0;
    std::unique_ptr<TFontObject> aniLabel;  // the animation copy
    TFontObject* LabelBack = nullptr;       // the source label in the overlay's list
    int aniPage = 0;
    int aniStatus = 0;
    int64_t aniTimeMS = 0;
    int64_t aniTimeCount = 0;
    int aniDrawFreq = kTickMs;
    int64_t aniMoveLength = 0;
    int tweenType = 0;
    int aniZoomFactor = 0;
    int aniZoomSpeed = 0;
    double aniAspect = 1.0;
    int64_t aniChangeNumStart = kNumberOff, aniChangeNumStep = 0, aniChangeNumEnd = 0;
    int aniChangeNumFormat = 0;
    uint8_t AlphaBack = 255;
    int Alpha = 0, AlphaStep = 0;
    int64_t AlphaAutoFade = 0;
    uint32_t OrigColor = 0;
    int aniStepCounter = 0;

private:
    void CopyFromSource(TFontObject& cObj);
    void StartType(const common::JsonValue& json);
    void StartMove(const common::JsonValue& json);
    void StartGrow(const common::JsonValue& json);
    void StartPulse(const common::JsonValue& json);
    void DrawMove(int64_t t);
    void DrawGrow(int64_t t);
    void DrawPulse(int64_t t);
    void DrawRotation(int64_t t);
    bool DrawToggleTypes(int64_t t);
    void ApplyHeight(int height, int threshold);
    void Bounce();
    int Ease(double a, double b, int64_t t) const;
    // Renders a moving text copy once so that its relayout happens before it is placed.
    void PrepareCopy();

    TtextForm& form_;
};

// The counted number as type 4 shows it: with "," between thousands, at least two characters
// wide (padded on the left) and a blank on each side when format is 1 (5 shows as "  5 "),
// else a plain integer.
QString FormatCountedNumber(int64_t value, int format);

}  // namespace zindo::overlay
