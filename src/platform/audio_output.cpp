#include "platform/audio_output.h"

#include <SDL2/SDL.h>

#include <QDebug>
#include <algorithm>
#include <cstring>
#include <mutex>

namespace zindo::platform {

namespace {

void SilentCallback(void*, Uint8* stream, int len) { std::memset(stream, 0, static_cast<size_t>(len)); }

// True when the current driver can open its default output.
bool DefaultOutputOpens() {
    SDL_AudioSpec want{};
    SDL_AudioSpec got{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = SilentCallback;
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (id == 0) return false;
    SDL_CloseAudioDevice(id);
    return true;
}

// Starts the audio subsystem once; a machine without a usable output gets the dummy driver so
// that everything above runs the same way (silently).
bool EnsureAudioSubsystem() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            const char* driver = SDL_GetCurrentAudioDriver();
            const bool stand_in = driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0);
            if (stand_in || SDL_GetNumAudioDevices(0) > 0 || DefaultOutputOpens()) {
                ok = true;
                return;
            }
            qInfo("audio: driver %s has no usable output; using the dummy driver", driver ? driver : "?");
            SDL_AudioQuit();
        } else {
            qInfo("audio: %s; using the dummy driver", SDL_GetError());
            SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
                ok = true;
                return;
            }
        }
        ok = SDL_AudioInit("dummy") == 0;
        if (!ok) qWarning("audio: no audio driver: %s", SDL_GetError());
    });
    return ok;
}

}  // namespace

std::vector<AudioDeviceInfo> ListAudioOutputDevices() {
    std::vector<AudioDeviceInfo> list;
    if (!EnsureAudioSubsystem()) return list;
    QString default_name;
    char* name = nullptr;
    SDL_AudioSpec default_format{};
    if (SDL_GetDefaultAudioInfo(&name, &default_format, 0) == 0 && name) {
        default_name = QString::fromUtf8(name);
        SDL_free(name);
    }
    const int n = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < n; ++i) {
        AudioDeviceInfo info;
        const char* dev = SDL_GetAudioDeviceName(i, 0);
        info.name = dev ? QString::fromUtf8(dev) : QString();
        info.isDefault = !default_name.isEmpty() && info.name == default_name;
        list.push_back(info);
    }
    return list;
}

QString CurrentAudioDriverName() {
    if (!EnsureAudioSubsystem()) return {};
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver ? QString::fromUtf8(driver) : QString();
}

std::unique_ptr<AudioOutput> AudioOutput::Open(int sdl_index, int rate_hz, int channels, int period_frames,
                                               AudioRenderer* renderer) {
    if (!renderer || !EnsureAudioSubsystem()) return nullptr;
    std::unique_ptr<AudioOutput> out(new AudioOutput());
    out->renderer_ = renderer;
    const char* name = nullptr;
    if (sdl_index >= 0) {
        name = SDL_GetAudioDeviceName(sdl_index, 0);
        if (!name) return nullptr;
        out->device_name_ = QString::fromUtf8(name);
    }
    SDL_AudioSpec want{};
    SDL_AudioSpec got{};
    want.freq = rate_hz;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(std::clamp(channels, 1, 8));
    want.samples = static_cast<Uint16>(std::clamp(period_frames, 64, 8192));
    want.callback = &AudioOutput::Callback;
    want.userdata = out.get();
    // The rate, sample format and period are adapted by SDL when the device differs (SDL 2.26
    // hands the callback a buffer of the wrong size when the period is allowed to change); the
    // channel count is taken as the device offers it so the caller can down-mix on its own terms.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(name, 0, &want, &got, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (id == 0) {
        qWarning("audio: cannot open %s: %s", name ? name : "the default output", SDL_GetError());
        return nullptr;
    }
    out->device_ = id;
    out->rate_hz_ = got.freq;
    out->channels_ = got.channels;
    out->period_frames_ = got.samples;
    return out;
}

void AudioOutput::Start() {
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

AudioOutput::~AudioOutput() { Close(); }

void AudioOutput::Close() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);  // waits for the audio thread to finish
    device_ = 0;
}

void AudioOutput::Callback(void* self, uint8_t* stream, int len) {
    auto* out = static_cast<AudioOutput*>(self);
    const int channels = out->channels_;
    const int frames = len / static_cast<int>(sizeof(float)) / std::max(1, channels);
    out->renderer_->RenderAudio(reinterpret_cast<float*>(stream), frames, channels);
}

}  // namespace zindo::platform
