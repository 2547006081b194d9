// Property keys for a picture label's frames and animation, the drawing order, visibility and the
// label's end, in the order they apply after the font and look keys.
#include <algorithm>
#include <array>

#include "overlay/label_keys.h"
#include "overlay/text_form.h"

namespace zindo::overlay {

namespace {

// One hour: frame delays are kept between -1 and this many milliseconds.
constexpr int64_t kMaxFrameDelay_ms = 3'600'000;

// Clamps a delay, so -50 becomes -1 and 5,000,000 becomes 3,600,000.
int DelayMs(int64_t d) { return static_cast<int>(std::clamp<int64_t>(d, -1, kMaxFrameDelay_ms)); }

int LastFrame(const TVampImage& image) { return image.GetImgCount() - 1; }

// Loop range of the picture's animation; a negative start loops the whole animation.
void GifStart(LabelUpdate& u, const LabelKeyArg& a) {
    TVampImage& image = *u.label.curImage;
    image.fLoopStart = ClampInt(a.i);
    // A negative start loops frames 0 to the last frame. A non-negative start only moves to that
    // frame; it is not checked against the frame count, and fLoopEnd stays as it was.
    if (image.fLoopStart < 0) {
        image.fLoopStart = 0;
        image.fLoopEnd = LastFrame(image);
        image.SetFrame(0);
    } else {
        image.SetFrame(image.fLoopStart);
    }
}
void GifEnd(LabelUpdate& u, const LabelKeyArg& a) {
    TVampImage& image = *u.label.curImage;
    // The end is capped at the last frame. gifstart comes earlier in the table, so "gifstart 3,
    // gifend 3" compares with this update's start, pins frame 3 and marks the label changed.
    image.fLoopEnd = std::min(ClampInt(a.i), LastFrame(image));
    if (image.fLoopEnd == image.fLoopStart && image.fLoopEnd >= 0) {
        image.SetFrame(image.fLoopEnd);
        u.label.changed = true;
    }
}
// AniGifEnd reads this when the animation ends. It then drops the picture and clears the label's
// texts.
void AniDispose(LabelUpdate& u, const LabelKeyArg&) { u.label.curImage->disposeAni = true; }
void AniHide(LabelUpdate& u, const LabelKeyArg&) {
    u.label.curImage->StopAnimation();
    u.label.SetVisible(false);
}

// The picture's own frame clock: a delay in ms, or a speed in percent.
void AniStart(LabelUpdate& u, const LabelKeyArg& a) {
    const int delay_ms = DelayMs(RoundInt(a.dec));
    u.label.curImage->StartAnimationTimer(delay_ms);
    // isGif follows the rounded, clamped delay, so 0 or -1 leaves it false.
    u.label.isGif = delay_ms > 0;
}
void AniGif(LabelUpdate& u, const LabelKeyArg& a) {
    const int speed = RoundInt(a.dec);
    // Speed 100 or more gives 40 ms. Below that the delay is (100 - speed) / 10 * 30 + 30, so
    // speed 50 gives 180 ms and speed 0 gives 330 ms.
    const int delay_ms = speed >= 100 ? 40 : DelayMs(RoundInt((100.0 - speed) / 10.0 * 30.0) + int64_t(30));
    u.label.curImage->StartAnimationTimer(delay_ms);
    u.label.isGif = delay_ms > 0;
}
void Animate(LabelUpdate& u, const LabelKeyArg& a) {
    const int delay_ms = DelayMs(RoundInt(a.dec));
    // A delay under 1 ms after rounding and clamping stops the animation and leaves visibility
    // alone.
    if (delay_ms < 1) {
        u.label.curImage->StopAnimation();
        return;
    }
    u.label.fVisible = true;
    u.label.curImage->StartAnimationTimer(delay_ms);
}
// Only 1 sets it; any other value clears it. When it is set, AniGifEnd hides the label at the
// animation's end.
void AniEndHide(LabelUpdate& u, const LabelKeyArg& a) { u.label.HideGifOnStop = a.i == 1; }
void GifLoop(LabelUpdate& u, const LabelKeyArg& a) { u.label.curImage->fLoopAni = a.i == 1; }

// Drawing order: the label being set moves within the list (index 0 is drawn first).
void MoveInList(LabelUpdate& u, bool toTop, size_t target) {
    TtextForm& f = u.form;
    // Nothing happens without a current list index or when the label is not in LabList.
    if (f.curLabListIndex < 0) return;
    auto& list = f.LabList;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &u.label; });
    if (it == list.end()) return;
    std::unique_ptr<TFontObject> moved = std::move(*it);
    list.erase(it);
    // The target is clamped after the label is erased. Example: with five labels, this one at 3,
    // zback 0 leaves four and inserts it at 0. toTop appends it, so it is drawn last.
    const size_t at = toTop ? list.size() : std::min(target, list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
    f.curLabListIndex = static_cast<int>(at);
    u.label.cLabIndex = f.curLabListIndex;
}
void ZTop(LabelUpdate& u, const LabelKeyArg&) { MoveInList(u, true, 0); }
// -1 goes under the background picture, anything else just above it.
void ZBack(LabelUpdate& u, const LabelKeyArg& a) { MoveInList(u, false, a.i == -1 ? 0 : 1); }

void ForceShow(LabelUpdate& u, const LabelKeyArg&) { u.label.SetVisible(true); }
// These go through SetVisible, so hiding a picture label also stops its animation.
void ForceHide(LabelUpdate& u, const LabelKeyArg&) { u.label.SetVisible(false); }
void MaxLen(LabelUpdate& u, const LabelKeyArg& a) {
    // Only positive lengths truncate: "Hello" with maxlen 3 becomes "Hel".
    if (a.i > 0 && u.label.cText.size() > a.i) u.label.cText.truncate(static_cast<qsizetype>(a.i));
}
// Resizes the picture itself to the drawn size left by the width, height or zoom keys.
void Rescale(LabelUpdate& u, const LabelKeyArg&) { u.label.curImage->setsize(u.label.drawWidth, u.label.drawHeight); }
void StopAni(LabelUpdate& u, const LabelKeyArg&) { u.form.ClearAnis(u.label.cName); }
void TransColour(LabelUpdate& u, const LabelKeyArg& a) {
    // This is overlay-wide: the form's colour and its transparent colour get the same value.
    u.form.Color = static_cast<uint32_t>(a.i);
    u.form.TransparentColorValue = u.form.Color;
}
// The label goes when the command that carried this text is done with it.
void Dispose(LabelUpdate& u, const LabelKeyArg&) {
    u.label.SetVisible(false);
    u.label.DoDispose = true;
    // u.disposed makes the caller skip the final layout. The key is last in the table, so every
    // other key of the text has already applied.
    u.disposed = true;
}

using K = LabelKeyKind;
using S = LabelKeyScope;
// Applied in table order. Each function here that dereferences curImage is under Frames or Picture
// scope.
constexpr std::array kRules{
    LabelKeyRule{"gifstart", K::Int, S::Frames, GifStart},
    LabelKeyRule{"gifend", K::Int, S::Frames, GifEnd},
    LabelKeyRule{"anidispose", K::Flag, S::Picture, AniDispose},
    LabelKeyRule{"anihide", K::Flag, S::Picture, AniHide},
    LabelKeyRule{"anistart", K::Dec, S::Picture, AniStart},
    LabelKeyRule{"anigif", K::Dec, S::Picture, AniGif},
    LabelKeyRule{"animate", K::Dec, S::Picture, Animate},
    LabelKeyRule{"aniendhide", K::Int, S::Picture, AniEndHide},
    LabelKeyRule{"gifloop", K::Int, S::Frames, GifLoop},
    LabelKeyRule{"ztop", K::Flag, S::Any, ZTop},
    LabelKeyRule{"zback", K::Int, S::Any, ZBack},
    LabelKeyRule{"forceshow", K::Flag, S::Any, ForceShow},
    LabelKeyRule{"forcehide", K::Flag, S::Any, ForceHide},
    LabelKeyRule{"maxlen", K::Int, S::Any, MaxLen},
    LabelKeyRule{"rescale", K::Flag, S::Picture, Rescale},
    LabelKeyRule{"stopani", K::Flag, S::Any, StopAni},
    LabelKeyRule{"transcolor", K::Int, S::Any, TransColour},
    LabelKeyRule{"dispose", K::Flag, S::Any, Dispose},
};

}  // namespace

std::span<const LabelKeyRule> PictureKeyRules() { return kRules; }

}  // namespace zindo::overlay
