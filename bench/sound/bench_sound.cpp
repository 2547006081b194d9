// Sound figures: the mixer's cost for 64 playing sources and the time from a positional
// sound's trigger to its first sample on a running device. Prints "BENCH name value unit".
#include "sound/audio_engine.h"
#include "sound/mixer.h"
#include "sound/sound_system.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <thread>
#include <vector>

using namespace zindo;
using namespace zindo::sound;

namespace {

// CPU time of the calling thread only, so device and other threads do not enter the mixer figures.
double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Mono noise in [-0.5, 0.5), one float per frame, marked as 44100 Hz. The seed makes each buffer
// repeatable.
std::shared_ptr<SampleBuffer> Noise(int frames, unsigned seed) {
    auto b = std::make_shared<SampleBuffer>();
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    b->samples.resize(static_cast<size_t>(frames));
    for (float& s : b->samples) s = d(rng);
    b->source_rate_hz = 44100;
    return b;
}

constexpr int kPeriod = 480;
constexpr int kSeconds = 20;

// CPU share of one core needed to mix `sources` mono sources for kSeconds of audio.
double MixerCorePct(int sources) {
    Mixer mixer;
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> gain(0.0f, 0.3f);
    std::vector<SourceId> ids;
    for (int i = 0; i < sources; ++i) {
        // Each source gets its own length, 48000 + 97 i frames, and its own seed; for example,
        // source 1 has 48097 frames.
        const SourceId id = mixer.AddSampleSource(Noise(48000 + i * 97, static_cast<unsigned>(i)), true);
        SourceUpdate u;
        u.set_matrix = true;
        // Gains go to channels 0, 1, 3 and 4 only; the rest of the matrix keeps what SourceUpdate
        // starts with.
        for (int ch : {0, 1, 3, 4}) u.matrix[ch] = gain(rng);
        u.set_paused = true;
        // set_paused with paused false starts the source playing.
        u.paused = false;
        if (i % 3 == 0) {  // a third play at another rate, like ball-roll sounds
            u.set_rate = true;
            // For example, source 3 plays at 31500 Hz.
            u.rate_hz = 30000.0f + 500.0f * static_cast<float>(i);
        }
        mixer.Apply(id, u);
        ids.push_back(id);
    }
    std::vector<float> out(static_cast<size_t>(kPeriod) * kMixChannels);
    // Integer division, so a leftover part-period is not rendered.
    const int periods = kSeconds * kMixRate_hz / kPeriod;
    const double start = ThreadCpuSeconds();
    for (int p = 0; p < periods; ++p) {
        if (p % 4 == 0) {  // a quarter of the sources glide to a new position every 40 ms
            // The start offset (p / 4) % 4 steps through 0, 1, 2 and 3 at p = 0, 4, 8 and 12. Each
            // update therefore moves a quarter of the sources, and each source gets a new matrix
            // every 16 periods.
            for (size_t i = static_cast<size_t>(p / 4) % 4; i < ids.size(); i += 4) {
                SourceUpdate u;
                u.set_matrix = true;
                for (int ch : {0, 1, 3, 4, 6}) u.matrix[ch] = gain(rng);
                // Adds channel 6 to the gains and a 0.04 s ramp, so the change glides instead of
                // jumping.
                u.ramp_s = 0.04f;
                mixer.Apply(ids[i], u);
            }
        }
        mixer.Render(out.data(), kPeriod);
        // Service runs every tenth period, between renders.
        if (p % 10 == 0) mixer.Service();
    }
    const double cpu = ThreadCpuSeconds() - start;
    // CPU seconds per second of rendered audio, as a percentage of one core: 0.2 s of CPU for 20 s
    // of audio is 1 %.
    return cpu / kSeconds * 100.0;
}

// The same work written as the plainest loop: 64 buffers times fixed gains into 8 channels.
double PlainSumCorePct(int sources) {
    std::vector<std::shared_ptr<SampleBuffer>> buffers;
    for (int i = 0; i < sources; ++i) buffers.push_back(Noise(48000, static_cast<unsigned>(i)));
    std::vector<float> out(static_cast<size_t>(kPeriod) * kMixChannels);
    const int periods = kSeconds * kMixRate_hz / kPeriod;
    const double start = ThreadCpuSeconds();
    size_t pos = 0;
    for (int p = 0; p < periods; ++p) {
        // Cleared each period, since the loop adds into it.
        std::fill(out.begin(), out.end(), 0.0f);
        for (auto& b : buffers) {
            const float* s = b->samples.data() + pos;
            for (int i = 0; i < kPeriod; ++i) {
                // The indexing assumes 8 interleaved channels per frame.
                for (int ch : {0, 1, 3, 4}) out[static_cast<size_t>(i) * 8 + static_cast<size_t>(ch)] += 0.2f * s[i];
            }
        }
        // pos stays below 47520, so pos + kPeriod never runs past the 48000-frame buffer.
        pos = (pos + kPeriod) % (48000 - kPeriod);
        // The empty asm takes the buffer and clobbers memory, which keeps the compiler from
        // dropping the sums as unused.
        asm volatile("" : : "r"(out.data()) : "memory");
    }
    return (ThreadCpuSeconds() - start) / kSeconds * 100.0;
}

// Time from PlayPositionalSound to the first non-zero sample leaving the device callback.
struct FirstSound {
    // Zero means no sound has been seen yet; Latency resets it before each trial.
    std::atomic<int64_t> at_ns{0};
    int rate_hz = 48000;

    static int64_t Now() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    // Called with each rendered block, and returns at once after a time is stored. The stored time
    // is the call's clock plus the offset of the first non-zero frame: frame 96 at 48000 Hz adds 2
    // ms.
    static void Tap(void* self, const float* out, int frames, int channels) {
        auto* f = static_cast<FirstSound*>(self);
        if (f->at_ns.load(std::memory_order_relaxed) != 0) return;
        const int64_t now = Now();
        for (int i = 0; i < frames * channels; ++i) {
            if (out[i] != 0.0f) {
                // i / channels turns a sample index into a frame index.
                f->at_ns.store(now + static_cast<int64_t>(1e9 * (i / channels) / f->rate_hz));
                return;
            }
        }
    }
};

void Latency() {
    // The last argument, 0, keeps a driver already set in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    QTemporaryDir home;
    QDir(home.path()).mkpath("ZNDSOUNDS");
    QProcess ffmpeg;
    // A constant 0.5 signal for 0.02 s, so the very first sample is non-zero and marks the onset.
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "aevalsrc=0.5:s=48000:d=0.02",
                            home.path() + "/ZNDSOUNDS/boom.wav"});
    ffmpeg.waitForFinished(30000);
    SoundSystemOptions options;
    options.program_folder = home.path();
    SoundSystem sound(options);
    sound.InitSoundSystem();
    sound.LoadGameSounds(home.path() + "/ZNDSOUNDS/");
    auto engine = sound.EffectsEngine();
    // A stream of 0 is taken as the sound not being loaded, and the latency figure is then
    // skipped.
    if (!engine || !sound.FindSound("boom.wav") || sound.FindSound("boom.wav")->stream == 0) {
        std::printf("# no audio device or sound for the latency figure\n");
        return;
    }
    FirstSound first;
    // Uses the device's own rate, so Tap converts frame offsets with the right rate.
    first.rate_hz = engine->rate_hz();
    engine->SetRenderTap(&FirstSound::Tap, &first);
    std::mt19937 rng(3);
    // Each wait is 40 to 60 ms, longer than the 20 ms sound, so a trial does not time leftover
    // samples from the one before. The random length varies where each play falls within the
    // device's period.
    std::uniform_int_distribution<int> wait_us(40000, 60000);
    std::vector<double> ms;
    for (int trial = 0; trial < 40; ++trial) {
        std::this_thread::sleep_for(std::chrono::microseconds(wait_us(rng)));  // the 20 ms sound ended
        // Reset before t0 is taken and the sound is played, so Tap records only this trial's
        // sound.
        first.at_ns.store(0);
        const int64_t t0 = FirstSound::Now();
        sound.PlayPositionalSound("boom.wav", -10, 0, -5, 100, "");
        // A sound that never reaches the output within a second is reported, not waited for.
        while (first.at_ns.load() == 0 && FirstSound::Now() - t0 < 1000000000LL) std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (first.at_ns.load() == 0) {
            std::fprintf(stderr, "trial %d: the sound did not reach the output within 1 s\n", trial);
            continue;
        }
        // Milliseconds from the play call to the first non-zero frame.
        ms.push_back(static_cast<double>(first.at_ns.load() - t0) / 1e6);
    }
    // The tap is removed before first goes out of scope.
    engine->SetRenderTap(nullptr, nullptr);
    std::sort(ms.begin(), ms.end());
    // Median of the sorted trial times.
    std::printf("BENCH mixer.latency_ms %.2f ms\n", ms.empty() ? -1.0 : ms[ms.size() / 2]);
    std::printf("BENCH mixer.latency_p90_ms %.2f ms\n", ms[ms.size() * 9 / 10]);
    std::printf("BENCH mixer.latency_max_ms %.2f ms\n", ms.back());
    // Device period length in ms: kPeriodFrames frames at the device rate.
    std::printf("BENCH mixer.device_period_ms %.2f ms\n", 1000.0 * AudioEngine::kPeriodFrames / first.rate_hz);
}

}  // namespace

int main() {
    // Zero and one source give the mixer's fixed cost; the plain loop runs before the full
    // 64-source mix.
    const double idle = MixerCorePct(0);
    const double one = MixerCorePct(1);
    const double plain = PlainSumCorePct(64);
    const double full = MixerCorePct(64);
    std::printf("BENCH mixer.0src.core_pct %.3f %%\n", idle);
    std::printf("BENCH mixer.1src.core_pct %.3f %%\n", one);
    std::printf("BENCH mixer.64src.core_pct %.3f %%\n", full);
    std::printf("BENCH mixer.64src_plain_sum.core_pct %.3f %%\n", plain);
    std::printf("BENCH mixer.64src_vs_plain_sum.ratio %.2f x\n", plain > 0 ? full / plain : 0.0);
    Latency();
    return 0;
}
