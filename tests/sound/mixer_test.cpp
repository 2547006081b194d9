// The mixer rendered offline: gains, glides, restarts, push streams and hostile calls.
#include "sound/downmix.h"
#include "sound/mixer.h"
#include "sound/speaker_matrix.h"
#include "sound_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace zindo::sound {
namespace {

using test::MaxStep;
using test::RenderMixer;
using test::Sample;

// Speaker indices 0 to 7 in the mixer's channel order; the tests use them as gain slots in a
// matrix, as channel offsets into the interleaved 8-channel output, and as input slots for the
// downmix.
enum { FL, FR, C, LFE, RL, RR, SL, SR };

// Builds a one-channel buffer; the rate defaults to the mix rate, and a test passes another rate
// only when it checks how source rate and playback rate combine.
std::shared_ptr<SampleBuffer> Buffer(std::vector<float> samples, int rate_hz = kMixRate_hz) {
    auto b = std::make_shared<SampleBuffer>();
    b->samples = std::move(samples);
    b->channels = 1;
    b->source_rate_hz = rate_hz;
    return b;
}

// A mono buffer of `frames` copies of `value` at the mix rate, so every output sample equals value
// times the speaker gain.
std::shared_ptr<SampleBuffer> Constant(float value, int frames) {
    return Buffer(std::vector<float>(static_cast<size_t>(frames), value));
}

// An update that sets the listed speaker gains and unpauses the source, rewinding by default; the
// tests expect speakers that are not listed to come out silent.
SourceUpdate Play(std::initializer_list<std::pair<int, float>> gains, bool rewind = true) {
    SourceUpdate u;
    u.rewind = rewind;
    u.set_matrix = true;
    for (auto [ch, g] : gains) u.matrix[ch] = g;
    u.set_paused = true;
    u.paused = false;
    return u;
}

// Each case passes x, z, an LFE term and a volume to SpeakerMatrix, then checks all eight gains to
// 1e-5.
TEST(SpeakerMatrix, PositionsGiveTheDocumentedGains) {
    struct Case {
        const char* what;
        float x, z, lfe, vol;
        bool muted;
        SpeakerGains expected;
    };
    // The side gain follows a sine over the front-to-back sweep, so at the midpoint z = -5 it is
    // sin(pi/2) = 1.
    const float s = std::sin(0.5f * 3.14159265f);
    const Case cases[] = {
        {"front-left at half volume", -10, 0, 100, 50, false, {0.5f, 0, 0, 0.125f, 0, 0, 0, 0}},
        {"full left, full rear", -10, -10, 100, 100, false, {0, 0, 0, 0.25f, 1, 0, 0, 0}},
        {"x beyond the range is clamped", 15, 0, 100, 100, false, {0, 1, 0, 0.25f, 0, 0, 0, 0}},
        {"centre front", 0, 0, 100, 100, false, {1, 1, 1, 0.5f, 0, 0, 0, 0}},
        // z = -5: front 0.5, back 0.5, side sin(pi/2) = 1: the sides are loudest.
        {"half way back", 0, -5, 100, 100, false, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, s, s}},
        {"front muted", 0, 0, 100, 100, true, {0, 0, 0, 1, 0, 0, 0, 0}},
        {"front muted, half way back", 10, -5, 100, 100, true, {0, 0, 0, 0.25f, 0, 0.5f, 0, 1}},
        {"volume above 100 is full", 10, 0, 100, 150, false, {0, 1, 0, 0.25f, 0, 0, 0, 0}},
        {"negative ball speed stays in range", -10, 0, -400, 100, false, {1, 0, 0, -1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The last argument mutes the front speakers; the muted cases show their share moving to
        // LFE and the rear and side speakers instead.
        const SpeakerGains g = SpeakerMatrix(c.x, c.z, c.lfe, c.vol, c.muted);
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(g[i], c.expected[i], 1e-5) << c.what << " speaker " << i;
    }
    // Nothing that is not a number gets through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Two sets of extreme inputs, one NaN and infinity and one 1e30: every gain must stay finite
    // and within -1 to 1, because the LFE gain can be negative.
    const float inf = std::numeric_limits<float>::infinity();
    for (const SpeakerGains& g : {SpeakerMatrix(nan, inf, nan, 100, false), SpeakerMatrix(1e30f, -1e30f, 1e30f, 1e30f, false)}) {
        for (float gain : g) EXPECT_TRUE(std::isfinite(gain) && std::fabs(gain) <= 1.0f);
    }
}

// A new sample source starts paused, so the first render is silent even though its buffer holds
// 0.5.
TEST(Mixer, PausedSourcesAreSilentAndGainsApplyOnTheNextMix) {
    Mixer mixer;
    const SourceId id = mixer.AddSampleSource(Constant(0.5f, 48000), false);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(mixer.IsPaused(id));
    auto out = RenderMixer(mixer, 256);
    for (float v : out) EXPECT_EQ(v, 0.0f);

    ASSERT_TRUE(mixer.Apply(id, Play({{FL, 0.5f}, {LFE, 0.125f}})));
    out = RenderMixer(mixer, 256);
    for (int ch = 0; ch < 8; ++ch) {
        // The output is sample times gain: FL 0.5 × 0.5 = 0.25, LFE 0.5 × 0.125 = 0.0625. It is
        // checked at both the first and the last frame, so a paused source that starts with new
        // gains takes them at once, with no glide.
        const float want = ch == FL ? 0.25f : ch == LFE ? 0.0625f : 0.0f;
        EXPECT_FLOAT_EQ(Sample(out, 0, ch), want) << ch;
        EXPECT_FLOAT_EQ(Sample(out, 255, ch), want) << ch;
    }
}

TEST(Mixer, AnIdleMixerWritesSilenceAndSaysNothingSounded) {
    Mixer mixer;
    // The buffer is filled with 7.0 first, so the test proves Render overwrites the buffer rather
    // than adding to it, and returns false when no source sounded.
    std::vector<float> out(256 * kMixChannels, 7.0f);  // stale data a device buffer may hold
    EXPECT_FALSE(mixer.Render(out.data(), 256));
    for (float v : out) ASSERT_EQ(v, 0.0f);

    const SourceId id = mixer.AddSampleSource(Constant(0.5f, 48000), false);
    ASSERT_TRUE(mixer.Apply(id, Play({{FL, 1.0f}})));
    // Once a playing source contributes, Render returns true and writes 0.5 × 1.0 on FL.
    EXPECT_TRUE(mixer.Render(out.data(), 256));
    EXPECT_FLOAT_EQ(Sample(out, 100, FL), 0.5f);
}

TEST(Mixer, RestartedSoundStartsFromItsFirstSample) {
    // A marker in the first ten samples, silence after it.
    std::vector<float> data(4800, 0.0f);
    std::fill(data.begin(), data.begin() + 10, 1.0f);
    Mixer mixer;
    const SourceId id = mixer.AddSampleSource(Buffer(data), false);
    mixer.Apply(id, Play({{RL, 1.0f}}));
    auto first = RenderMixer(mixer, 1000);
    EXPECT_FLOAT_EQ(Sample(first, 0, RL), 1.0f);
    EXPECT_FLOAT_EQ(Sample(first, 500, RL), 0.0f);

    // A rewind on a source that is still playing restarts it at frame 0, so the ten marker frames
    // appear again right away.
    mixer.Apply(id, Play({{RL, 1.0f}}));  // still playing: starts again
    auto again = RenderMixer(mixer, 100);
    for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(Sample(again, i, RL), 1.0f) << i;
    EXPECT_FLOAT_EQ(Sample(again, 10, RL), 0.0f);

    // A non-looping sound ends; a rewind plays it again.
    RenderMixer(mixer, 5000);
    // 1000 + 100 + 5000 rendered frames run past the 4800-frame buffer, so this non-looping source
    // has ended; the next Play rewinds it and clears that state.
    EXPECT_TRUE(mixer.HasEnded(id));
    mixer.Apply(id, Play({{RL, 1.0f}}));
    EXPECT_FALSE(mixer.HasEnded(id));
    EXPECT_FLOAT_EQ(Sample(RenderMixer(mixer, 4), 0, RL), 1.0f);
}

TEST(Mixer, RampGlidesOverFortyMillisecondsWithoutAStep) {
    Mixer mixer;
    const SourceId id = mixer.AddSampleSource(Constant(1.0f, 48000), true);
    mixer.Apply(id, Play({{FL, 1.0f}}));
    RenderMixer(mixer, 100);

    // This update sets only the matrix, with no rewind or pause change, so playback goes on;
    // because the whole matrix is replaced, FL's target becomes 0 while FR's becomes 1.
    SourceUpdate glide;
    glide.set_matrix = true;
    glide.matrix[FR] = 1.0f;
    glide.ramp_s = 0.04f;
    mixer.Apply(id, glide);
    const auto out = RenderMixer(mixer, 2400);
    // 0.04 s × 48000 Hz = 1920 frames. At frame 960 a linear glide has each gain at 0.5, and just
    // after frame 1920 the targets are reached.
    const int ramp = 1920;  // 40 ms at 48 kHz
    EXPECT_NEAR(Sample(out, ramp / 2, FL), 0.5f, 0.01f);
    EXPECT_NEAR(Sample(out, ramp / 2, FR), 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(Sample(out, ramp + 10, FL), 0.0f);
    EXPECT_FLOAT_EQ(Sample(out, ramp + 10, FR), 1.0f);
    // A linear glide of 1.0 over 1920 frames moves about 1/1920 per frame; the bound allows 50%
    // slack on that step.
    EXPECT_LT(MaxStep(out, FL), 1.5f / ramp);
    EXPECT_LT(MaxStep(out, FR), 1.5f / ramp);

    // An immediate change on a playing sound is smoothed as well; a stored matrix reads back.
    SourceUpdate jump;
    jump.set_matrix = true;
    jump.matrix[FL] = 1.0f;
    // With no ramp_s the change is still smoothed, because the source is playing: no step above
    // 0.05, and the target is reached by frame 499.
    mixer.Apply(id, jump);
    const auto after = RenderMixer(mixer, 500);
    EXPECT_LT(MaxStep(after, FL), 0.05f);
    EXPECT_FLOAT_EQ(Sample(after, 499, FL), 1.0f);
    float m[8];
    // GetMatrix reads back the stored target gains, here FL 1 and FR 0.
    ASSERT_TRUE(mixer.GetMatrix(id, m));
    EXPECT_EQ(m[FL], 1.0f);
    EXPECT_EQ(m[FR], 0.0f);
}

TEST(Mixer, PlaybackRateStretchesTheSound) {
    // 480 frames of a marker: at half the rate it lasts 960 frames of output.
    std::vector<float> data(4800, 0.0f);
    std::fill(data.begin(), data.begin() + 480, 1.0f);
    Mixer mixer;
    // A 44100 Hz source played at 22050 Hz runs at half speed, so each input frame lasts two
    // output frames. The 480 marker frames cover output frames 0 to 959, so frame 900 is inside
    // the marker and frame 1000 is past it.
    const SourceId id = mixer.AddSampleSource(Buffer(data, 44100), false);
    SourceUpdate u = Play({{C, 1.0f}});
    u.set_rate = true;
    u.rate_hz = 22050;
    mixer.Apply(id, u);
    const auto out = RenderMixer(mixer, 2000);
    EXPECT_NEAR(Sample(out, 900, C), 1.0f, 1e-4);
    EXPECT_NEAR(Sample(out, 1000, C), 0.0f, 1e-4);
}

TEST(Mixer, PushStreamCountsWhatWasHeard) {
    Mixer mixer;
    const SourceId id = mixer.AddPushSource(2);
    ASSERT_NE(id, 0u);
    std::vector<int16_t> pcm(4800 * 2);
    for (size_t i = 0; i < pcm.size(); i += 2) {
        // 16384 / 32768 = 0.5 and -8192 / 32768 = -0.25, the levels the render checks below.
        pcm[i] = 16384;       // left  = 0.5
        pcm[i + 1] = -8192;   // right = -0.25
    }
    // Three bytes are less than one 4-byte stereo frame; after the remaining bytes arrive the
    // count is the whole 4800 × 4 = 19200 bytes.
    ASSERT_TRUE(mixer.Push(id, pcm.data(), 3));  // a partial frame waits for the rest
    ASSERT_TRUE(mixer.Push(id, reinterpret_cast<const uint8_t*>(pcm.data()) + 3, pcm.size() * 2 - 3));
    EXPECT_EQ(mixer.BufferedBytes(id), 4800 * 4);

    // A push source also starts paused: rendering while paused neither consumes data nor advances
    // HeardFrames.
    RenderMixer(mixer, 480);  // paused: nothing is consumed
    EXPECT_EQ(mixer.BufferedBytes(id), 4800 * 4);
    EXPECT_EQ(mixer.HeardFrames(id), 0);

    mixer.SetPaused(id, false);
    auto out = RenderMixer(mixer, 1000);
    EXPECT_FLOAT_EQ(Sample(out, 0, FL), 0.5f);
    EXPECT_FLOAT_EQ(Sample(out, 999, FR), -0.25f);
    EXPECT_FLOAT_EQ(Sample(out, 0, RL), 0.0f);
    // 1000 rendered frames remove 1000 × 4 bytes from the buffer and count as heard.
    EXPECT_EQ(mixer.BufferedBytes(id), (4800 - 1000) * 4);
    EXPECT_EQ(mixer.HeardFrames(id), 1000);

    mixer.SetPaused(id, true);  // pause keeps data and position
    RenderMixer(mixer, 1000);
    EXPECT_EQ(mixer.HeardFrames(id), 1000);

    int ends = 0;
    mixer.SetEndCallback(id, [&] { ++ends; });
    // Volume 0.5 glides in, so by frame 1000 of this render FL reads 0.5 × 0.5 = 0.25. The 3800
    // frames left run out before frame 3900, which is silent.
    mixer.SetVolume(id, 0.5f);
    mixer.PushEnd(id);
    mixer.SetPaused(id, false);
    out = RenderMixer(mixer, 5000);  // the rest, then silence
    EXPECT_NEAR(Sample(out, 1000, FL), 0.25f, 1e-6);  // volume glide is over
    EXPECT_FLOAT_EQ(Sample(out, 3900, FL), 0.0f);
    EXPECT_EQ(mixer.BufferedBytes(id), 0);
    EXPECT_EQ(mixer.HeardFrames(id), 4800);
    // The end callback is delivered by Service, not by Render. Service is called on both sides of
    // a further render, and exactly one call is expected, so later Service calls do not repeat it.
    mixer.Service();
    RenderMixer(mixer, 100);
    mixer.Service();
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(mixer.HasEnded(id));

    // After Remove, the id answers -1 for BufferedBytes and refuses Push.
    mixer.Remove(id);
    EXPECT_EQ(mixer.BufferedBytes(id), -1);
    EXPECT_FALSE(mixer.Push(id, pcm.data(), 4));
}

TEST(Mixer, OnADeviceThePeriodJustRenderedIsNotYetHeard) {
    Mixer::Options options;
    // With this option a rendered period counts as heard only after the next Render: 480 frames
    // rendered give 0 heard, and the second render makes them 480.
    options.previous_period_heard = true;
    Mixer mixer(options);
    const SourceId id = mixer.AddPushSource(1);
    std::vector<int16_t> pcm(960, 1000);
    mixer.Push(id, pcm.data(), pcm.size() * 2);
    mixer.PushEnd(id);
    mixer.SetPaused(id, false);
    RenderMixer(mixer, 480);
    EXPECT_EQ(mixer.HeardFrames(id), 0);
    RenderMixer(mixer, 480);
    EXPECT_EQ(mixer.HeardFrames(id), 480);
    RenderMixer(mixer, 480);
    EXPECT_EQ(mixer.BufferedBytes(id), 0);
}

TEST(Mixer, HostileCallsHarmNothingElse) {
    Mixer::Options options;
    // A table of four slots: with `keep` holding one, at most three more sources fit.
    options.max_sources = 4;
    Mixer mixer(options);
    const SourceId keep = mixer.AddSampleSource(Constant(0.5f, 4800), true);
    mixer.Apply(keep, Play({{FL, 1.0f}}));

    // A null buffer, an empty buffer, zero or nine channels, and ids that are zero or unknown are
    // all refused, with 0 or false.
    EXPECT_EQ(mixer.AddSampleSource(nullptr, false), 0u);
    EXPECT_EQ(mixer.AddSampleSource(Buffer({}), false), 0u);
    EXPECT_EQ(mixer.AddPushSource(0), 0u);
    EXPECT_EQ(mixer.AddPushSource(9), 0u);
    EXPECT_FALSE(mixer.Apply(0, Play({{FL, 1}})));
    EXPECT_FALSE(mixer.Apply(12345, Play({{FL, 1}})));

    const SourceId other = mixer.AddSampleSource(Constant(0.25f, 4800), true);
    // NaN and infinite gains, a NaN rate and an infinite ramp must all be absorbed, so that
    // `other` can be removed twice without disturbing `keep`.
    SourceUpdate bad = Play({{FR, std::numeric_limits<float>::quiet_NaN()}, {RR, std::numeric_limits<float>::infinity()}});
    bad.set_rate = true;
    bad.rate_hz = std::numeric_limits<float>::quiet_NaN();
    bad.ramp_s = std::numeric_limits<float>::infinity();
    mixer.Apply(other, bad);
    mixer.SetRate(other, 1e30f);
    mixer.SetVolume(other, std::numeric_limits<float>::quiet_NaN());
    mixer.Remove(other);
    mixer.Remove(other);
    EXPECT_FALSE(mixer.Rewind(other));
    RenderMixer(mixer, 16);
    mixer.Service();

    // Fill the table, then free a slot and reuse it: the old id stays dead.
    std::vector<SourceId> ids;
    // Adds sources until refused. Three fit beside `keep`, which shows that `other`'s slot was
    // reclaimed by the Render and Service above.
    for (SourceId id; (id = mixer.AddPushSource(1)) != 0;) ids.push_back(id);
    EXPECT_EQ(ids.size(), 3u);
    mixer.Remove(ids[0]);
    // A removed slot is only taken back after a Render and a Service, so both run before the slot
    // is reused.
    RenderMixer(mixer, 16);
    mixer.Service();
    const SourceId reused = mixer.AddPushSource(1);
    EXPECT_NE(reused, 0u);
    // A reused slot gets a new id, and the old id reports 0 channels.
    EXPECT_NE(reused, ids[0]);
    EXPECT_EQ(mixer.Channels(ids[0]), 0);

    const auto out = RenderMixer(mixer, 480);
    for (float v : out) ASSERT_TRUE(std::isfinite(v));
    // `keep` still plays 0.5 on FL after all the bad calls, and every output sample is finite.
    EXPECT_FLOAT_EQ(Sample(out, 479, FL), 0.5f);
}

TEST(Mixer, ThreadsPushTriggerAndRenderTogether) {
    // Four decode threads push, the GUI thread triggers effects, a service thread frees and
    // reports ends, while the audio thread renders: everything pushed is heard exactly once.
    Mixer mixer;
    constexpr int kStreams = 4;
    constexpr int kFrames = 48000;
    std::vector<SourceId> streams;
    std::atomic<int> ends{0};
    for (int i = 0; i < kStreams; ++i) {
        // The streams have 1 to 4 channels and are unpaused before any data arrives.
        streams.push_back(mixer.AddPushSource(1 + i));
        mixer.SetEndCallback(streams.back(), [&] { ++ends; });
        mixer.SetPaused(streams.back(), false);
    }
    const SourceId effect = mixer.AddSampleSource(Constant(0.1f, 480), false);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> out(480 * kMixChannels);
        // The audio thread renders 480-frame periods until all four ends are reported, stopping
        // after 200000 periods.
        for (int i = 0; i < 200000 && ends < kStreams; ++i) mixer.Render(out.data(), 480);
        done = true;
    });
    std::thread service([&] {
        while (!done) mixer.Service();
    });
    std::vector<std::thread> decoders;
    for (int i = 0; i < kStreams; ++i) {
        decoders.emplace_back([&, i] {
            const int channels = 1 + i;
            std::vector<int16_t> pcm(1024 * static_cast<size_t>(channels), 100);
            for (int f = 0; f < kFrames; f += 1024) {
                const int n = std::min(1024, kFrames - f);
                mixer.Push(streams[static_cast<size_t>(i)], pcm.data(), static_cast<size_t>(n * channels * 2));
                // Reads BufferedBytes while the other threads write, so the read path is exercised
                // under contention as well.
                mixer.BufferedBytes(streams[static_cast<size_t>(i)]);
            }
            mixer.PushEnd(streams[static_cast<size_t>(i)]);
        });
    }
    // Re-triggers the effect with a rewind, cycling through the eight speakers, while decoding and
    // rendering go on.
    for (int i = 0; i < 2000; ++i) mixer.Apply(effect, Play({{i % 8, 0.5f}}));
    for (auto& t : decoders) t.join();
    audio.join();
    service.join();
    // A last Service delivers any end that was still pending when the service thread stopped.
    mixer.Service();
    EXPECT_EQ(ends.load(), kStreams);
    for (SourceId id : streams) {
        EXPECT_EQ(mixer.HeardFrames(id), kFrames);
        EXPECT_EQ(mixer.BufferedBytes(id), 0);
        mixer.Remove(id);
    }
}

TEST(Mixer, SourcesComeAndGoWhileTheAudioThreadPlays) {
    // The GUI thread loads, plays and frees sounds and streams over and over (a small table,
    // so slots, ids and buffers are reused at once) while the audio thread renders and the
    // service thread takes back what was let go: every slot comes back, nothing removed
    // plays on, and the output never holds garbage.
    Mixer::Options options;
    // Six slots, so each round's sound and stream reuse freed slots almost at once.
    options.max_sources = 6;
    Mixer mixer(options);
    std::atomic<bool> done{false};
    std::atomic<bool> garbage{false};
    std::thread audio([&] {
        std::vector<float> out(256 * kMixChannels);
        while (!done) {
            mixer.Render(out.data(), 256);
            for (float v : out) {
                // Any sample that is not finite or is above 2.0 in magnitude counts as garbage.
                if (!std::isfinite(v) || std::fabs(v) > 2.0f) garbage = true;
            }
            std::this_thread::yield();
        }
    });
    std::thread service([&] {
        while (!done) {
            mixer.Service();
            std::this_thread::yield();
        }
    });
    std::atomic<int> ends{0};  // streams that ended before they were removed
    int played = 0;
    for (int round = 0; round < 3000; ++round) {
        // Lengths of 64 to 575 frames, with the flag alternating from round to round.
        const SourceId sound = mixer.AddSampleSource(Constant(0.25f, 64 + round % 512), round % 2 == 0);
        // 1 to 8 channels, with 64 frames pushed for each.
        const SourceId stream = mixer.AddPushSource(1 + round % 8);
        if (sound != 0 && mixer.Apply(sound, Play({{round % 8, 0.5f}}))) ++played;
        if (stream != 0) {
            const std::vector<int16_t> pcm(static_cast<size_t>(64 * (1 + round % 8)), 1000);
            mixer.SetEndCallback(stream, [&ends] { ++ends; });
            mixer.Push(stream, pcm.data(), pcm.size() * sizeof(int16_t));
            mixer.PushEnd(stream);
            mixer.SetPaused(stream, false);
        }
        mixer.Remove(sound);
        mixer.Remove(stream);
        // Right after Remove, the id must already refuse SetPaused, even though its slot is not
        // yet reclaimed.
        EXPECT_FALSE(mixer.SetPaused(stream, false));
    }
    done = true;
    audio.join();
    service.join();
    // After the threads stop, one more Render and Service take back the slots that are still
    // pending.
    RenderMixer(mixer, 16);
    mixer.Service();
    EXPECT_GT(played, 0);
    EXPECT_FALSE(garbage.load());

    std::vector<SourceId> fresh;
    for (SourceId id; (id = mixer.AddPushSource(1)) != 0;) fresh.push_back(id);
    // All six slots have come back, and the fresh sources are paused and empty, so the render is
    // all silence.
    EXPECT_EQ(fresh.size(), 6u);
    for (float v : RenderMixer(mixer, 480)) ASSERT_EQ(v, 0.0f);
}

TEST(Downmix, SpeakersFoldOntoSmallerDevices) {
    struct Case {
        int channels;
        int in;        // one mixer channel at full level
        std::vector<float> expected;
    };
    // h = 1/sqrt(2), the gain for a speaker shared between two outputs or folded onto one.
    const float h = 0.70710678f;
    // Per the cases: 8 outputs pass through, SL folds onto output 4 of 6, RR onto output 5 at h,
    // RL onto stereo left at h, centre onto both stereo sides at h, LFE is dropped in stereo, FR
    // goes to mono at h, and FL keeps output 0 of 4.
    const Case cases[] = {
        {8, RL, {0, 0, 0, 0, 1, 0, 0, 0}},
        {6, SL, {0, 0, 0, 0, 1, 0}},
        {6, RR, {0, 0, 0, 0, 0, h}},
        {2, RL, {h, 0}},
        {2, C, {h, h}},
        {2, LFE, {0, 0}},
        {1, FR, {h}},
        {4, FL, {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const DownmixTable t = MakeDownmixTable(c.channels);
        float in[8] = {};
        in[c.in] = 1.0f;
        std::vector<float> out(static_cast<size_t>(c.channels));
        ApplyDownmix(t, in, out.data(), 1);
        for (int o = 0; o < c.channels; ++o) EXPECT_NEAR(out[o], c.expected[o], 1e-5) << c.channels << "/" << c.in << "/" << o;
    }
    // Out-of-range input is clamped to ±1, and NaN comes out as 0.
    float loud[8] = {5, -5, std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, 0, 0};
    float out[8];
    ApplyDownmix(MakeDownmixTable(8), loud, out, 1);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], -1.0f);
    EXPECT_EQ(out[2], 0.0f);
}

}  // namespace
}  // namespace zindo::sound
