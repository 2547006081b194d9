// One output device with its mixer: the device's audio thread renders the mixer, a service
// thread of the engine frees played data and runs end call-backs. Created and destroyed on
// the GUI thread; mixer() may be used from any thread.
#pragma once

#include "platform/audio_output.h"
#include "sound/downmix.h"
#include "sound/mixer.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zindo::sound {

class AudioEngine : public platform::AudioRenderer {
public:
    static constexpr int kPeriodFrames = 480;  // the 10 ms update period at 48 kHz

    // Opens device `sdl_index` (-1: the system default). Null when it cannot be opened.
    static std::unique_ptr<AudioEngine> Open(int sdl_index, Mixer::Options options = {});
    // An engine without a device: nothing renders until the owner calls RenderOffline, and
    // Service runs on the caller's thread. For tests and measurements.
    static std::unique_ptr<AudioEngine> Offline(int speaker_count = 8, Mixer::Options options = {});
    ~AudioEngine() override;

    Mixer& mixer() { return *mixer_; }
    int rate_hz() const { return rate_hz_; }
    int speaker_count() const { return speakers_; }
    bool has_device() const { return output_ != nullptr; }

    // Offline engines: renders frames x speaker_count() samples (device layout).
    void RenderOffline(float* out, int frames);
    void Service() { mixer_->Service(); }

    // Called on the audio thread after each buffer is rendered (device layout), for
    // measurements. The context must outlive the engine or a later SetRenderTap(nullptr);
    // SetRenderTap returns only once no call of the previous tap is running.
    using RenderTap = void (*)(void* context, const float* out, int frames, int channels);
    void SetRenderTap(RenderTap tap, void* context);

    void RenderAudio(float* out, int frames, int channels) override;

private:
    explicit AudioEngine(Mixer::Options options);
    void ServiceLoop();
    void WakeService();
    static constexpr int kServicePeriod_ms = 5;

    std::unique_ptr<Mixer> mixer_;
    std::unique_ptr<platform::AudioOutput> output_;
    DownmixTable downmix_;
    int rate_hz_ = kMixRate_hz;
    int speakers_ = 8;
    std::vector<float> scratch_;  // 8-channel mix before the down-mix, sized at open
    std::atomic<RenderTap> tap_{nullptr};
    std::atomic<void*> tap_context_{nullptr};
    std::atomic<int> taps_running_{0};  // audio callbacks between looking at the tap and leaving it

    std::thread service_;
    std::mutex service_mu_;
    std::condition_variable service_cv_;
    bool stopping_ = false;
    bool wake_pending_ = false;  // a source was added since the service thread last looked
};

}  // namespace zindo::sound
