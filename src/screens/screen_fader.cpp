/*
 * Holds the duck and fade-out state and works out each timer tick: Duck and StartFadeOut set the
 * fields, Step advances them, and on a tick a running duck fade is served before the fade-out.
 */
#include "screens/screen_fader.h"

#include <algorithm>
#include <cstdint>

#include "common/rounding.h"
#include "screens/screen_volume.h"

namespace zindo::screens {

bool ScreenFader::Duck(int dVol, int playerVolume_pct) {
    if (dVol >= 1 && dVol <= 200) {
        // 100 means not ducked, so the first duck records the player's volume to return to.
        if (DUckVol == 100) DUckVol = playerVolume_pct;
        const int start = DUckVol;
        // E.g. dVol 50 and start 80 give 40, clamped to 1..200.
        const int end = static_cast<int>(std::clamp<int64_t>(common::RoundHalfEven(dVol / 100.0 * start), 1, 200));
        StartDuckFade(start, end, 5);
        DuckVolOrig = end;
        return true;
    }
    if (dVol == -1) {
        DUckVol = std::clamp(DUckVol, 1, 200);
        // Fades from the ducked volume back to the remembered one, then marks the screen not
        // ducked.
        StartDuckFade(DuckVolOrig, DUckVol, 6);
        DUckVol = 100;
        return true;
    }
    return false;
}

void ScreenFader::StartDuckFade(int startVol, int endVol, int step) {
    AudioFadeStart = startVol;
    AudioFadeEnd = endVol;
    AudioFadeStep = step;
}

void ScreenFader::StartFadeOut(int FT, int FI) {
    fadeLevel_ = 255;
    fadeTimeIN = 10;
    fadeType = FT;
    if (FI > 30) interval_ms_ = FI;
}

FaderTick ScreenFader::Step(int volume) {
    FaderTick tick;
    if (AudioFadeStart >= 0) {
        const DuckFadeStep step = StepDuckFade(AudioFadeStart, AudioFadeEnd, AudioFadeStep);
        tick.playerVolume = step.value;
        if (step.done) {
            AudioFadeStart = -1;
            tick.stopTimer = true;
        } else {
            AudioFadeStart = step.value;
        }
        return tick;
    }
    if (fadeLevel_ < 0) return tick;
    // With fadeTimeIN 10, 255 reaches 5 after 25 ticks and ends on the 26th, about 2.6 s at 100
    // ms.
    fadeLevel_ -= fadeTimeIN;
    if (fadeLevel_ <= 0) {
        fadeLevel_ = -1;
        tick.stopTimer = true;
        tick.fadeOutEnded = true;
        tick.fadeType = fadeType;
        return tick;
    }
    tick.opacity = fadeLevel_ / 255.0;
    if (volume > 0)
        tick.playerVolume = std::max<int>(1, static_cast<int>(common::RoundHalfEven(volume * fadeLevel_ / 255.0)));
    return tick;
}

bool ScreenFader::CancelDuckFade() {
    if (AudioFadeStart < 0) return false;
    AudioFadeStart = -1;
    // True only when no fade-out still needs the timer.
    return fadeLevel_ < 0;
}

}  // namespace zindo::screens
