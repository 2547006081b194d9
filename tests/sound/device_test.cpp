// Sound through a real SDL audio device: the "disk" driver writes what the device plays to a
// file, which is then checked sample by sample.
#include "sound/push_stream.h"
#include "sound/sound_system.h"
#include "sound_test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace zindo::sound {
namespace {

enum { FL, FR, C, LFE, RL, RR, SL, SR };

class DiskDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        capture_ = home_.path() + "/device.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", QFile::encodeName(capture_).constData(), 1);
    }

    SoundSystemOptions Options() {
        SoundSystemOptions o;
        o.program_folder = home_.path();
        return o;
    }

    // The device runs in real time: wait (boundedly) until it has written `frames` frames.
    void WaitForFrames(int64_t frames) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (QFileInfo(capture_).size() < frames * 8 * 4 && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    std::vector<float> Captured() {
        QFile f(capture_);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        std::vector<float> samples(static_cast<size_t>(bytes.size()) / sizeof(float));
        std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
        return samples;
    }

    static std::array<float, 8> Peaks(const std::vector<float>& s) {
        std::array<float, 8> peak{};
        for (size_t i = 0; i < s.size(); ++i) peak[i % 8] = std::max(peak[i % 8], std::fabs(s[i]));
        return peak;
    }

    QTemporaryDir home_;
    QString capture_;
};

TEST_F(DiskDeviceTest, PositionalSoundReachesTheRearLeftSpeaker) {
    ASSERT_TRUE(QDir(home_.path()).mkpath("ZNDSOUNDS"));
    // A 1 kHz tone at 44.1 kHz (resampled to the device rate), amplitude 0.5.
    ASSERT_TRUE(test::MakeSound(home_.path() + "/ZNDSOUNDS/boom.wav", "aevalsrc='0.5*sin(2*PI*1000*t)':s=44100:d=0.3",
                                {"-c:a", "pcm_f32le"}));
    SoundSystem sound(Options());
    sound.InitSoundSystem();
    ASSERT_NE(sound.DefaultEngine(), nullptr);
    ASSERT_TRUE(sound.DefaultEngine()->has_device());
    ASSERT_EQ(sound.DefaultEngine()->speaker_count(), 8);
    sound.LoadGameSounds(home_.path() + "/ZNDSOUNDS/");
    ASSERT_TRUE(sound.mixer_running());

    // Full left; z -5 becomes -10 after the depth adjust of 5: full rear.
    sound.PlayPositionalSound("boom.wav", -10, 0, -5, 100, "");
    WaitForFrames(48000 / 2);
    sound.ShutdownSound();

    const auto samples = Captured();
    ASSERT_GE(samples.size(), 8u * 48000 / 2);
    const auto peak = Peaks(samples);
    EXPECT_NEAR(peak[RL], 0.5f, 0.01f);
    EXPECT_NEAR(peak[LFE] / peak[RL], 0.25f, 0.005f);
    for (int ch : {FL, FR, C, RR, SR}) EXPECT_LT(peak[ch], 1e-6f) << "speaker " << ch;
    EXPECT_LT(peak[SL], 1e-5f);

    QFile log(home_.path() + "/zndSoundIndex.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("SoundDeviceIndex64=2  ->  "));
}

TEST_F(DiskDeviceTest, PushStreamPlaysEverythingAndReportsTheEnd) {
    SoundSystem sound(Options());
    sound.InitSoundSystem();
    ASSERT_NE(sound.DefaultEngine(), nullptr);
    auto stream = PushStream::Create(sound.DefaultEngine(), 2);
    ASSERT_NE(stream, nullptr);

    // 0.3 s of a 440 Hz tone at a quarter of full level on the left, silence on the right.
    const int frames = 14400;
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * 2, 0);
    for (int i = 0; i < frames; ++i)
        pcm[static_cast<size_t>(i) * 2] = static_cast<int16_t>(std::lround(8192 * std::sin(2 * M_PI * 440 * i / 48000.0)));
    std::atomic<int> ends{0};
    stream->SetEndCallback([&] { ++ends; });
    stream->Play();
    for (int i = 0; i < frames; i += 1024) {  // the way a decoder hands over its frames
        const int n = std::min(1024, frames - i);
        ASSERT_TRUE(stream->Push(pcm.data() + static_cast<size_t>(i) * 2, static_cast<size_t>(n) * 4));
    }
    stream->PushEnd();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((ends == 0 || stream->BufferedBytes() > 0) && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    EXPECT_EQ(ends.load(), 1);
    EXPECT_EQ(stream->BufferedBytes(), 0);
    EXPECT_DOUBLE_EQ(stream->PositionSeconds(), 0.3);
    EXPECT_TRUE(stream->HasEnded());
    stream.reset();
    sound.ShutdownSound();

    const auto samples = Captured();
    const auto peak = Peaks(samples);
    EXPECT_NEAR(peak[FL], 0.25f, 0.001f);
    for (int ch : {FR, C, LFE, RL, RR, SL, SR}) EXPECT_EQ(peak[ch], 0.0f) << "speaker " << ch;
    int64_t sounding = 0;
    for (size_t i = FL; i < samples.size(); i += 8) sounding += samples[i] != 0.0f;
    EXPECT_NEAR(static_cast<double>(sounding), frames, frames * 0.01);  // every frame, once
}

// A mixer with no sources lets its service thread sleep: each new source must wake it, or
// its end would never be reported.
TEST_F(DiskDeviceTest, AMixerThatFellQuietStillReportsTheEndOfTheNextSource) {
    SoundSystem sound(Options());
    sound.InitSoundSystem();
    ASSERT_NE(sound.DefaultEngine(), nullptr);
    Mixer& mixer = sound.DefaultEngine()->mixer();
    const std::vector<int16_t> pcm(2400 * 2, 1000);  // 50 ms of a quiet level, both sides
    for (int round = 0; round < 3; ++round) {
        auto settle = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!mixer.Quiet() && std::chrono::steady_clock::now() < settle)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(mixer.Quiet()) << "round " << round;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the service thread sleeps
        std::atomic<int> ends{0};  // outlives the stream
        auto stream = PushStream::Create(sound.DefaultEngine(), 2);
        ASSERT_NE(stream, nullptr);
        stream->SetEndCallback([&] { ++ends; });
        stream->Play();
        ASSERT_TRUE(stream->Push(pcm.data(), pcm.size() * sizeof(int16_t)));
        stream->PushEnd();
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ends == 0 && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(ends.load(), 1) << "round " << round;
    }
    sound.ShutdownSound();
}

TEST_F(DiskDeviceTest, RenderTapIsLeftBeforeItsRemovalReturns) {
    // A measurement removes its tap and then frees what the tap writes to: the removal must
    // wait for a call that is running on the audio thread.
    auto engine = AudioEngine::Open(-1);
    ASSERT_NE(engine, nullptr);
    struct Probe {
        std::atomic<bool> inside{false};
        std::atomic<int> calls{0};
    };
    Probe probe;
    engine->SetRenderTap(
        [](void* context, const float*, int, int) {
            auto* p = static_cast<Probe*>(context);
            if (p->calls++ > 0) return;
            p->inside = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            p->inside = false;
        },
        &probe);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!probe.inside && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    ASSERT_GT(probe.calls.load(), 0);
    engine->SetRenderTap(nullptr, nullptr);
    EXPECT_FALSE(probe.inside.load());
    const int calls = probe.calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));  // a few more periods
    EXPECT_EQ(probe.calls.load(), calls);
}

}  // namespace
}  // namespace zindo::sound
