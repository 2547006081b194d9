// TCustomVideoPanel: the contract every GPU video panel keeps - the current video picture, up to
// three 32-bit image layers over it, global opacity, rotation, picture quality, the fade
// snapshot and one full-screen effect. A child widget filling a screen's video area; used only
// on the user-interface thread that owns it. Owns nothing beyond its fields (the concrete panels
// own their graphics objects).
#pragma once

#include "video/video_frame.h"

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace zindo::common {
class Clock;
}

namespace zindo::video {


class TCustomVideoPanel : public QWidget {
    Q_OBJECT
public:
    // clock: source of the tick counts (nullptr: the system clock).
    explicit TCustomVideoPanel(QWidget* parent = nullptr, common::Clock* clock = nullptr);
    ~TCustomVideoPanel() override;

    // Virtual operations, in their fixed order.
    virtual void InitGraphics() = 0;
    virtual void FreeGraphics() = 0;
    virtual void DrawFrame() = 0;
    virtual void PushFrame(PAVFrame Frame) = 0;
    virtual void SetQuality(TVideoQuality Value);
    virtual void SetRotation(float Value);
    virtual void SetAlpha(int Value);
    virtual void SetHasOverlayImage(bool Value);
    virtual void SetHasAniOverlay(bool Value);
    virtual void SetHasMiddleLayer(bool Value);
    virtual void LogMessage(const QString& Text);
    virtual void UpdateFrame(PAVFrame Frame);
    virtual void UpdateFrameTrans(PAVFrame Frame);
    virtual void Render();
    virtual void ResetBuffers();
    virtual void TakeSnapShot();
    virtual void NewVideoPlay();
    virtual void SetOverlayImage(int W, int H, const uint8_t* Data);
    virtual void SetAniOverlayImage(int W, int H, const uint8_t* Data);
    virtual void TransitionFade(uint8_t AFadeStart, uint8_t AFadeStep);
    virtual void ShowPlayer(bool fvisible) = 0;
    virtual void StartEffectType(TEffectType AEffect, float Intensity, float DurationSeconds);
    virtual void SetEffectType(TEffectType AEffect);
    virtual void SetEffectIntensity(float Intensity);
    virtual void DisableEffects();
    virtual void TriggerExplosion(float DurationSeconds, float Intensity);
    virtual void TriggerFireBurst(float DurationSeconds, float Intensity);

    // Properties.
    const QString& ZnDName() const { return FZnDName; }
    void SetZnDName(const QString& name) { FZnDName = name; }
    float Rotation() const { return FRotation; }
    int Alpha() const { return FAlpha; }
    TVideoQuality Quality() const { return FQuality; }
    bool HasOverlayImage() const { return FHasOverlay; }
    bool HasAniOverlay() const { return FHasAniOverlay; }
    bool HasMiddleLayer() const { return FHasMiddleLayer; }
    TEffectType EffectType() const { return FEffectType; }
    float EffectIntensity() const { return FEffectIntensity; }
    bool Initialized() const { return FInitialized; }
    int LastWidth() const { return FLastWidth; }
    int LastHeight() const { return FLastHeight; }
    int OverlayWidth() const { return FOverlayWidth; }
    int OverlayHeight() const { return FOverlayHeight; }
    bool FadeActive() const { return FFadeActive; }
    uint8_t FadeStep() const { return FFadeStep; }
    uint8_t FadeStartAlpha() const { return FFadeStartAlpha; }
    float EffectDuration() const { return FEffectDuration_s; }
    float EffectProgress() const { return FEffectProgress; }
    bool EffectRunning() const { return FEffectRunning; }
    float EffectTime() const { return FEffectTime_s; }

    // What the effect shader receives for one render.
    struct EffectUniforms {
        float time = 0.0f;       // uTime
        float intensity = 0.0f;  // uIntensity
        int type = 0;            // uEffectType: 1..11, anything else 0
    };
    // The timing step of a render on the effect path: a timed effect's progress (switching it
    // off at 1), the effect time with the panel's untimed offset, and the shader's values.
    EffectUniforms AdvanceEffect();

    // The screen's driver-list setting, kept for the panels; nothing reads it.
    QByteArray sdl_drivers;

    // Where LogMessage lines go (standard error when unset). Tests capture them here.
    void SetLogSink(std::function<void(const QString&)> sink) { log_sink_ = std::move(sink); }

    // "%5d: %s %s" of (tick mod 100000, name, text).
    static QString FormatLogLine(int64_t tick_ms, const QString& name, const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;  // draws nothing: the GPU owns the picture
    common::Clock& clock() const { return *clock_; }
    int64_t TickCountMs() const;
    // Seconds added to an untimed effect's time (the OpenGL panel starts untimed explosions and
    // fire one second in).
    virtual float UntimedEffectOffsetS(TEffectType) const { return 0.0f; }
    // Makes the off-screen scene target when it is missing; only called on an initialised panel.
    virtual void EnsureEffectTarget() {}
    // The timed start shared by TriggerExplosion and TriggerFireBurst.
    void TriggerTimedEffect(TEffectType AEffect, float DurationSeconds, float Intensity);

    bool FInitialized = false;
    int FLastWidth = -1;
    int FLastHeight = -1;
    float FRotation = 0.0f;
    int FAlpha = 255;
    TVideoQuality FQuality = TVideoQuality::vqMedium;
    int FOverlayWidth = 0;
    int FOverlayHeight = 0;
    bool FHasOverlay = false;
    int FAniOverlayWidth = 0;
    int FAniOverlayHeight = 0;
    bool FHasAniOverlay = false;
    bool FHasMiddleLayer = false;
    uint8_t FFadeStep = 0;
    uint8_t FFadeStartAlpha = 0;
    bool FFadeActive = false;
    QString FZnDName;
    // Off-screen target and effect pass objects of the OpenGL panel.
    unsigned FFBO = 0;
    unsigned FFBOTexture = 0;
    int FFBOWidth = 0;
    int FBOHeight = 0;
    unsigned FEffectProgram = 0;
    unsigned FEffectVAO = 0;
    unsigned FEffectVBO = 0;
    TEffectType FEffectType = TEffectType::etNone;
    float FEffectIntensity = 0.5f;
    float FEffectTime_s = 0.0f;
    int64_t FEffectStartTime = 0;  // tick count (ms)
    int FLocEffectTex = -1;
    int FLocEffectTime = -1;
    int FLocEffectIntensity = -1;
    int FLocEffectResolution = -1;
    float FEffectDuration_s = 0.0f;
    float FEffectProgress = -1.0f;
    bool FEffectRunning = false;

private:
    common::Clock* clock_;
    std::function<void(const QString&)> log_sink_;
};

}  // namespace zindo::video
