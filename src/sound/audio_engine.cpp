#include "sound/audio_engine.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace zindo::sound {

namespace {
constexpr int kScratchFrames = 1024;
}

AudioEngine::AudioEngine(Mixer::Options options) : mixer_(std::make_unique<Mixer>(options)) {
    scratch_.resize(static_cast<size_t>(kScratchFrames) * kMixChannels);
}

std::unique_ptr<AudioEngine> AudioEngine::Open(int sdl_index, Mixer::Options options) {
    options.previous_period_heard = true;
    std::unique_ptr<AudioEngine> engine(new AudioEngine(options));
    engine->output_ = platform::AudioOutput::Open(sdl_index, kMixRate_hz, kMixChannels, kPeriodFrames, engine.get());
    if (!engine->output_) return nullptr;
    engine->speakers_ = engine->output_->channels();
    engine->rate_hz_ = engine->output_->rate_hz();
    engine->downmix_ = MakeDownmixTable(engine->speakers_);
    engine->mixer_->SetOnSourceAdded([e = engine.get()] { e->WakeService(); });
    engine->output_->Start();
    engine->service_ = std::thread([e = engine.get()] { e->ServiceLoop(); });
    return engine;
}

std::unique_ptr<AudioEngine> AudioEngine::Offline(int speaker_count, Mixer::Options options) {
    std::unique_ptr<AudioEngine> engine(new AudioEngine(options));
    engine->speakers_ = std::clamp(speaker_count, 1, 8);
    engine->downmix_ = MakeDownmixTable(engine->speakers_);
    return engine;
}

AudioEngine::~AudioEngine() {
    if (output_) output_->Close();  // no more callbacks after this
    {
        std::lock_guard lock(service_mu_);
        stopping_ = true;
    }
    service_cv_.notify_all();
    if (service_.joinable()) service_.join();
    mixer_->Service();
}

void AudioEngine::ServiceLoop() {
    std::unique_lock lock(service_mu_);
    while (!stopping_) {
        // Every 5 ms while sources exist (end call-backs stay prompt). A quiet mixer has
        // nothing to give back: the thread sleeps until a source is added, so an idle cabinet
        // does not wake it at all. (An addition waits for this lock, so it cannot slip in
        // between the look and the wait.)
        const auto woken = [this] { return stopping_ || wake_pending_; };
        if (mixer_->Quiet())
            service_cv_.wait(lock, woken);
        else
            service_cv_.wait_for(lock, std::chrono::milliseconds(kServicePeriod_ms), woken);
        wake_pending_ = false;
        if (stopping_) break;
        lock.unlock();
        mixer_->Service();
        lock.lock();
    }
}

void AudioEngine::WakeService() {
    {
        std::lock_guard lock(service_mu_);
        wake_pending_ = true;
    }
    service_cv_.notify_one();
}

void AudioEngine::RenderOffline(float* out, int frames) { RenderAudio(out, frames, speakers_); }

void AudioEngine::RenderAudio(float* out, int frames, int channels) {
    if (channels != downmix_.channels) {
        // The table is made for the device's channel count before the device starts.
        std::memset(out, 0, static_cast<size_t>(frames) * static_cast<size_t>(channels) * sizeof(float));
        return;
    }
    float* dst = out;
    int left = frames;
    while (left > 0) {
        const int n = std::min(left, kScratchFrames);
        if (mixer_->Render(scratch_.data(), n)) {
            ApplyDownmix(downmix_, scratch_.data(), dst, n);
        } else {
            std::memset(dst, 0, static_cast<size_t>(n) * static_cast<size_t>(channels) * sizeof(float));
        }
        dst += static_cast<size_t>(n) * static_cast<size_t>(channels);
        left -= n;
    }
    // Sequentially consistent with SetRenderTap: either it sees this call running and waits,
    // or this call sees the tap it left.
    taps_running_.fetch_add(1);
    if (RenderTap tap = tap_.load()) tap(tap_context_.load(), out, frames, channels);
    taps_running_.fetch_sub(1);
}

void AudioEngine::SetRenderTap(RenderTap tap, void* context) {
    tap_.store(nullptr);
    while (taps_running_.load() != 0) std::this_thread::yield();
    tap_context_.store(context);
    tap_.store(tap);
}

}  // namespace zindo::sound
