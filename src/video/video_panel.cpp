/*
 * The shared behaviour of the GPU video panels: setters store state that a subclass's DrawFrame
 * reads, log lines go to a sink or standard error, and effect timing runs from an injected clock.
 * UpdateFrame initialises graphics on first use and then draws, while Render draws only on an
 * initialised panel and turns a thrown std::exception into a log line. Effects record a start tick
 * when started or triggered, and AdvanceEffect, called each render on the effect path, turns the
 * elapsed time into progress and shader values.
 */
#include "video/video_panel.h"

#include "common/clock.h"

#include <QPalette>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

namespace zindo::video {

TCustomVideoPanel::TCustomVideoPanel(QWidget* parent, common::Clock* clock)
    : QWidget(parent), clock_(clock ? clock : &common::SystemClock()) {
    // Opaque: no background erase under the GPU picture, so no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
}

TCustomVideoPanel::~TCustomVideoPanel() = default;

int64_t TCustomVideoPanel::TickCountMs() const { return clock_->monotonicMs(); }

void TCustomVideoPanel::paintEvent(QPaintEvent*) {}

void TCustomVideoPanel::SetQuality(TVideoQuality Value) { FQuality = Value; }
void TCustomVideoPanel::SetRotation(float Value) { FRotation = Value; }

void TCustomVideoPanel::SetAlpha(int Value) {
    // An out-of-range value is ignored and the previous alpha kept, so 300 leaves 255.
    if (Value >= 0 && Value <= 255) FAlpha = Value;
}

void TCustomVideoPanel::SetHasOverlayImage(bool Value) { FHasOverlay = Value; }
void TCustomVideoPanel::SetHasAniOverlay(bool Value) { FHasAniOverlay = Value; }
void TCustomVideoPanel::SetHasMiddleLayer(bool Value) { FHasMiddleLayer = Value; }

QString TCustomVideoPanel::FormatLogLine(int64_t tick_ms, const QString& name, const QString& text) {
    // C++ % keeps the sign of the tick, so a negative tick is moved back into 0..99999: -5 gives
    // 99995, and 123456 gives 23456.
    int64_t stamp = tick_ms % 100000;
    if (stamp < 0) stamp += 100000;
    return QString::asprintf("%5d: ", static_cast<int>(stamp)) + name + QLatin1Char(' ') + text;
}

void TCustomVideoPanel::LogMessage(const QString& Text) {
    const QString line = FormatLogLine(TickCountMs(), FZnDName, Text);
    // The sink gets the line without a newline; only the standard-error path appends one.
    if (log_sink_) {
        log_sink_(line);
        return;
    }
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

void TCustomVideoPanel::UpdateFrame(PAVFrame) {
    // The frame argument is not used here; graphics are made lazily on the first update.
    if (!FInitialized) InitGraphics();
    DrawFrame();
}

void TCustomVideoPanel::UpdateFrameTrans(PAVFrame Frame) { UpdateFrame(Frame); }

void TCustomVideoPanel::Render() {
    if (!FInitialized) return;
    try {
        DrawFrame();
    } catch (const std::exception& e) {
        LogMessage(QStringLiteral("RENDER EXCEPTION: ") + QString::fromUtf8(e.what()));
    }
}

void TCustomVideoPanel::ResetBuffers() {}
void TCustomVideoPanel::TakeSnapShot() {}
void TCustomVideoPanel::NewVideoPlay() {}

void TCustomVideoPanel::SetOverlayImage(int W, int H, const uint8_t* Data) {
    // Only the size and the flag are recorded, never the pixels; bad input clears the flag but
    // keeps the old size.
    if (W <= 0 || H <= 0 || !Data) {
        FHasOverlay = false;
        return;
    }
    FOverlayWidth = W;
    FOverlayHeight = H;
    FHasOverlay = true;
}

void TCustomVideoPanel::SetAniOverlayImage(int W, int H, const uint8_t* Data) {
    // Valid input leaves the flag as it was; only bad input clears it.
    if (W <= 0 || H <= 0 || !Data) FHasAniOverlay = false;
}

void TCustomVideoPanel::TransitionFade(uint8_t AFadeStart, uint8_t AFadeStep) {
    FFadeStartAlpha = AFadeStart;
    FFadeStep = AFadeStep;
    FFadeActive = true;
}

void TCustomVideoPanel::SetEffectType(TEffectType AEffect) { FEffectType = AEffect; }

namespace {

// A NaN or infinite intensity would make every effect pixel undefined; it draws as 0 instead.
float FiniteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }

}  // namespace

void TCustomVideoPanel::StartEffectType(TEffectType AEffect, float Intensity, float DurationSeconds) {
    FEffectType = AEffect;
    FEffectIntensity = FiniteOrZero(Intensity);
    FEffectDuration_s = DurationSeconds;
    FEffectStartTime = TickCountMs();
    // A duration of zero or less starts an untimed effect, marked by progress -1.
    FEffectRunning = DurationSeconds > 0;
    FEffectProgress = FEffectRunning ? 0.0f : -1.0f;
    // On a panel not yet initialised the target is left for later.
    if (FInitialized) EnsureEffectTarget();
}

void TCustomVideoPanel::SetEffectIntensity(float Intensity) {
    // Unlike the start calls, which only zero non-finite values, this clamps: 1.5 and infinity
    // both become 1.
    FEffectIntensity = std::isnan(Intensity) ? 0.0f : std::clamp(Intensity, 0.0f, 1.0f);
}

void TCustomVideoPanel::DisableEffects() {
    FEffectType = TEffectType::etNone;
    FEffectTime_s = 0.0f;
}

void TCustomVideoPanel::TriggerTimedEffect(TEffectType AEffect, float DurationSeconds, float Intensity) {
    // Without initialised graphics a trigger does nothing, whereas StartEffectType still records
    // the effect.
    if (!FInitialized) return;
    FEffectType = AEffect;
    FEffectDuration_s = DurationSeconds;
    FEffectIntensity = FiniteOrZero(Intensity);
    FEffectStartTime = TickCountMs();
    FEffectProgress = 0.0f;
    FEffectRunning = true;
    EnsureEffectTarget();
}

void TCustomVideoPanel::TriggerExplosion(float DurationSeconds, float Intensity) {
    TriggerTimedEffect(TEffectType::etExplosion, DurationSeconds, Intensity);
}

void TCustomVideoPanel::TriggerFireBurst(float DurationSeconds, float Intensity) {
    TriggerTimedEffect(TEffectType::etFire, DurationSeconds, Intensity);
}

TCustomVideoPanel::EffectUniforms TCustomVideoPanel::AdvanceEffect() {
    // Start tick 1000 and now 3500 give 2.5 s.
    const float elapsed_s = static_cast<float>(static_cast<double>(TickCountMs() - FEffectStartTime) / 1000.0);
    const bool timed = FEffectRunning && FEffectDuration_s > 0;
    if (timed) {
        // With 2 s duration and 2.5 s elapsed, progress 1.25 is clamped to 1 and the effect ends.
        FEffectProgress = elapsed_s / FEffectDuration_s;
        if (FEffectProgress >= 1.0f) {
            // This render still takes the effect path and shows the plain picture.
            FEffectProgress = 1.0f;
            FEffectRunning = false;
            FEffectType = TEffectType::etNone;
        }
    } else {
        FEffectProgress = -1.0f;
    }
    FEffectTime_s = elapsed_s;
    // The offset is looked up for the current type, which is already etNone after a timed effect
    // ends.
    if (!FEffectRunning) FEffectTime_s += UntimedEffectOffsetS(FEffectType);
    EffectUniforms u;
    // A running timed effect sends its 0..1 progress as the time; otherwise seconds are sent.
    u.time = (timed && FEffectRunning) ? FEffectProgress : FEffectTime_s;
    u.intensity = FEffectIntensity;
    const int type = static_cast<int>(FEffectType);
    u.type = type >= 1 && type <= 11 ? type : 0;
    return u;
}

}  // namespace zindo::video
