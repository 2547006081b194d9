// The effect sounds of a game, rendered offline: loading, positions, ball-roll sounds,
// settings, the device log and bad input.
#include "common/clock.h"
#include "sound/sound_system.h"
#include "sound_test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>

namespace zindo::sound {
namespace {

using test::MakeSound;
using test::MaxStep;
using test::RenderEngine;
using test::Sample;

// Checks the game's effect sounds by rendering them offline and reading single samples back. The
// enum gives the order of the eight interleaved output channels that the tests index. Each test
// generates its WAV files with ffmpeg into a temporary program folder. It may write a settings
// file, then builds a SoundSystem that has no real devices and pulls frames from its effects
// engine. Expected samples are the source level times the gain of each speaker. The tests check
// panning, ball-roll speed handling, settings parsing, the device log, and whether the output
// stays finite and click-free under bad input.
enum { FL, FR, C, LFE, RL, RR, SL, SR };

class SoundSystemTest : public ::testing::Test {
protected:
    // Every test writes its sounds into sounds_, which ends in a slash so a file name can be
    // appended directly.
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(QDir(home_.path()).mkpath("Game/ZNDSOUNDS"));
        sounds_ = home_.path() + "/Game/ZNDSOUNDS/";
    }

    // Each call replaces the whole file, so a later call drops every key set by an earlier one; it
    // must come before the Make it should affect.
    void Ini(const QString& text) {
        QFile f(home_.path() + "/ZindoPlayer.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    // The empty device list with offline set keeps rendering in memory; speakers fixes the channel
    // stride of every rendered buffer.
    std::unique_ptr<SoundSystem> Make(int speakers = 8) {
        SoundSystemOptions o;
        o.program_folder = home_.path();
        o.offline = true;
        o.offline_speakers = speakers;
        o.devices = std::vector<platform::AudioDeviceInfo>{};
        return std::make_unique<SoundSystem>(o);
    }

    // The result is frames × speaker_count interleaved floats, so Sample needs the matching
    // channel count when speakers is not 8.
    std::vector<float> Render(SoundSystem& s, int frames) { return RenderEngine(*s.EffectsEngine(), frames); }

    QTemporaryDir home_;
    QString sounds_;
};

TEST_F(SoundSystemTest, PositionsReachTheSpeakersWithTheDocumentedGains) {
    ASSERT_TRUE(MakeSound(sounds_ + "boom.wav", "aevalsrc=0.5:s=48000:d=0.5"));
    Ini("[SYSTEM]\nSSFFrontMuted=0\n");
    auto s = Make();
    s->InitSoundSystem();
    // The folder is given with backslashes and the wrong case, yet the sounds in Game/ZNDSOUNDS
    // must still load.
    s->LoadGameSounds(home_.path() + "\\game\\zndsounds\\");  // Windows spelling, other case
    ASSERT_TRUE(s->sounds_loaded());
    ASSERT_TRUE(s->mixer_running());
    EXPECT_FALSE(s->front_muted());

    struct Case {
        const char* what;
        const char* name;
        int x, z, vol;
        std::array<float, 8> gains;
    };
    const float h = 0.5f;
    // Coordinates run from -10 to 10 in x and -5 to 5 in z. A value beyond that is divided by 10
    // (100 becomes 10, -50 becomes -5), while 15 is clamped. LFE takes a quarter of the volume, so
    // 0.25 at full volume and 0.125 at half.
    const Case cases[] = {
        {"front-left at half volume", "boom.wav", -10, 5, 50, {0.5f, 0, 0, 0.125f, 0, 0, 0, 0}},
        {"x 100 is read as 10", "boom.wav", 100, 5, 100, {0, 1, 0, 0.25f, 0, 0, 0, 0}},
        {"x 15 is clamped to full right", "boom.wav", 15, 5, 100, {0, 1, 0, 0.25f, 0, 0, 0, 0}},
        {"z 0 with the depth adjust: sides loudest", "boom.wav", 0, 0, 100, {h, h, h, h, h, h, 1, 1}},
        {"z -50 is read as -5: full rear", "BOOM.WAV", -10, -50, 100, {0, 0, 0, 0.25f, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The empty last argument means no ball-roll speed, so the sound plays once at its own
        // rate.
        s->PlayPositionalSound(c.name, c.x, 0, c.z, c.vol, "");
        // The restart cross-fades from the previous play over 4 ms; then only the new gains count.
        const auto out = Render(*s, 480);
        // Frames 240 and 479 both lie past the 4 ms cross-fade, so each must equal the 0.5 source
        // level times the case's gain, for example 0.5 × 0.125 = 0.0625 on LFE in the first case.
        for (int ch = 0; ch < 8; ++ch) {
            EXPECT_NEAR(Sample(out, 240, ch), 0.5f * c.gains[ch], 1e-4) << c.what << " speaker " << ch;
            EXPECT_NEAR(Sample(out, 479, ch), 0.5f * c.gains[ch], 1e-4) << c.what << " speaker " << ch;
        }
    }
    // A trigger's position is "x,y,z" text.
    s->PlaySoundTrigger("boom.wav", "10,0,5", 100);
    auto out = Render(*s, 256);
    EXPECT_NEAR(Sample(out, 250, FR), 0.5f, 1e-4);
    EXPECT_NEAR(Sample(out, 250, FL), 0.0f, 1e-4);
    // With only two parts the trigger is ignored, so the previous full-right play keeps sounding
    // at 0.5 on FR from frame 0.
    s->PlaySoundTrigger("boom.wav", "-10,0", 100);  // too few parts: nothing changes
    out = Render(*s, 16);
    EXPECT_NEAR(Sample(out, 0, FR), 0.5f, 1e-4);
}

TEST_F(SoundSystemTest, FrontSpeakersStayMutedOnSevenPointOne) {
    ASSERT_TRUE(MakeSound(sounds_ + "boom.wav", "aevalsrc=0.5:s=48000:d=0.5"));
    for (int speakers : {8, 2}) {
        // The same positions are tried with eight speakers, where front muting applies, and with
        // two, where it does not.
        auto s = Make(speakers);  // no settings file: front muted where there are more than 5 speakers
        s->LoadGameSounds(sounds_);
        EXPECT_EQ(s->front_muted(), speakers > 5);
        float front = 0;
        for (int x : {-10, 0, 10}) {
            for (int z : {5, 0, -5}) {
                s->PlayPositionalSound("boom.wav", x, 0, z, 100, "");
                const auto out = Render(*s, 256);
                for (int ch : {FL, FR, C}) {
                    // The stride is the speaker count, and channels past it (C on stereo) are
                    // skipped.
                    if (ch < speakers) front = std::max(front, std::fabs(Sample(out, 250, ch, speakers)));
                }
            }
        }
        // Muted fronts must be exactly zero at every position; on stereo, some position must reach
        // FL or FR near the 0.5 level.
        if (speakers > 5) {
            EXPECT_EQ(front, 0.0f);
        } else {
            EXPECT_GT(front, 0.4f);
        }
    }
}

TEST_F(SoundSystemTest, BallRollGlidesPausesAndRestartsFromItsBeginning) {
    // 40 ms of level 0.5, a 10 ms fade, then silence; looped.
    ASSERT_TRUE(MakeSound(sounds_ + "BallRoll1.wav",
                          "aevalsrc='if(lt(t,0.04),0.5,if(lt(t,0.05),50*(0.05-t),0))':s=48000:d=1"));
    Ini("[SYSTEM]\nSSFFrontMuted=0\n");
    auto s = Make();
    s->LoadGameSounds(sounds_);
    s->PlayPositionalSound("ballroll1.wav", -10, 0, 5, 100, "50");
    // Speed 50 plays at Round(44100 x 0.625) = 27562 Hz: the level lasts 1920 / 0.574 = 3344
    // frames and the sound is silent from 5000 on.
    auto out = Render(*s, 6000);
    // At x -10, z 5 the FL gain is 1, so the glide ends at the full 0.5 level and is halfway at
    // 0.25.
    EXPECT_NEAR(Sample(out, 960, FL), 0.25f, 0.01f);  // half way through the 40 ms glide from silence
    EXPECT_NEAR(Sample(out, 3000, FL), 0.5f, 1e-3);
    EXPECT_NEAR(Sample(out, 5000, FL), 0.0f, 1e-3);
    // This is half of the 0.125 a non-roll sound gives LFE at this position and full volume.
    EXPECT_NEAR(Sample(out, 3000, LFE), 0.0625f, 1e-3);  // LFE follows the speed
    // A step limit of 0.01 between neighbouring samples means every level change came from a
    // glide, never a jump.
    EXPECT_LT(MaxStep(out, FL), 0.01f);

    // A speed of "0" pauses the stream instead of stopping it; the mixer reports the loaded
    // sound's stream as paused.
    s->PlayPositionalSound("ballroll1.wav", -10, 0, 5, 100, "0");
    out = Render(*s, 480);
    EXPECT_EQ(Sample(out, 479, FL), 0.0f);
    EXPECT_TRUE(s->EffectsEngine()->mixer().IsPaused(s->FindSound("ballroll1.wav")->stream));

    s->PlayPositionalSound("ballroll1.wav", -10, 0, 5, 100, "50");
    out = Render(*s, 2000);
    EXPECT_NEAR(Sample(out, 0, FL), 0.5f, 1e-3);  // from the beginning, not from where it paused
    EXPECT_NEAR(Sample(out, 1999, FL), 0.5f, 1e-3);

    // Moving while it plays glides; a missing slot or a bad speed does nothing harmful.
    s->PlayPositionalSound("ballroll1.wav", 10, 0, 5, 100, "50");
    // Only BallRoll1 exists, so slot 7 and the non-numeric name and speed must be ignored without
    // disturbing the glide.
    s->PlayPositionalSound("ballroll7.wav", 0, 0, 0, 100, "50");
    s->PlayPositionalSound("ballrollx.wav", 0, 0, 0, 100, "fast");
    out = Render(*s, 4800);
    EXPECT_LT(MaxStep(out, FL), 0.01f);
    EXPECT_LT(MaxStep(out, FR), 0.01f);
}

TEST_F(SoundSystemTest, SettingsAndDeviceLog) {
    // Section and key names are written in lower case here and must still be read. Setting 3 gives
    // device number 2, because the log numbers devices from setting 2 for the first listed one.
    Ini("[system]\nsounddeviceindex64=3\nSSFFrontMuted=0\nSSFAdjustZPos=2\n");
    SoundSystemOptions o;
    o.program_folder = home_.path();
    o.offline = true;
    // The two flags are shown in the log as [Enabled] and [DEFAULT DEVICE] respectively.
    o.devices = std::vector<platform::AudioDeviceInfo>{{"Speakers A", true, false}, {"HDMI 7.1", true, true}};
    // The manual clock fixes the time line of the log so the whole text can be compared.
    common::ManualClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    o.clock = &clock;
    SoundSystem s(o);
    s.InitSoundSystem();
    EXPECT_EQ(s.settings().configured_device, 2);
    EXPECT_FALSE(s.settings().front_muted_setting);
    EXPECT_EQ(s.settings().depth_adjust, 2);

    // InitSoundSystem writes this log into the program folder with CRLF line ends, one line per
    // listed device.
    QFile log(home_.path() + "/zndSoundIndex.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()),
              "--- ZND/Bass.dll Device Enumeration Log ---\r\n"
              "Time: 2026-03-04 05:06:07\r\n"
              "SoundDeviceIndex64=2  ->  Speakers A [Enabled]\r\n"
              "SoundDeviceIndex64=3  ->  HDMI 7.1 [Enabled] [DEFAULT DEVICE]\r\n");
    EXPECT_EQ(DefaultDeviceNumber(*o.devices), 2);

    // Setting 1 names the no-sound device: effects stay silent, nothing fails.
    Ini("[SYSTEM]\nSoundDeviceIndex64=1\n");
    {
        QFile::remove(home_.path() + "/Game/ZNDSOUNDS/boom.wav");
        ASSERT_TRUE(MakeSound(sounds_ + "boom.wav", "aevalsrc=0.5:s=48000:d=0.1"));
        auto silent = Make();
        silent->LoadGameSounds(sounds_);
        EXPECT_TRUE(silent->sounds_loaded());
        // With the no-sound device the sounds are still loaded, but no mixer runs and playing must
        // be a no-op.
        EXPECT_FALSE(silent->mixer_running());
        silent->PlayPositionalSound("boom.wav", 0, 0, 0, 100, "");
        EXPECT_NE(silent->DefaultEngine(), nullptr);  // video sound still has its device
    }

    // Defaults without a settings file.
    QFile::remove(home_.path() + "/ZindoPlayer.ini");
    // Without a file: no configured device, fronts muted and a depth adjust of 5.
    const SoundSettings d = ReadSoundSettings(home_.path() + "/ZindoPlayer.ini");
    EXPECT_LT(d.configured_device, 0);
    EXPECT_TRUE(d.front_muted_setting);
    EXPECT_EQ(d.depth_adjust, 5);
}

TEST_F(SoundSystemTest, BadFilesNamesPositionsAndTriggerStormsHarmNothing) {
    ASSERT_TRUE(MakeSound(sounds_ + "tone.wav", "aevalsrc='0.99*sin(2*PI*100*t)':s=44100:d=2"));
    ASSERT_TRUE(MakeSound(sounds_ + "BALLROLL2.WAV", "aevalsrc=0.5:s=22050:d=0.3"));
    // 546 s of 16-bit mono at 48 kHz is about 52 MB, checked next to exceed 50 MB, and it must
    // still get a stream.
    ASSERT_TRUE(MakeSound(sounds_ + "big.wav", "anullsrc=r=48000:cl=mono", {"-t", "546", "-c:a", "pcm_s16le"}));
    EXPECT_GT(QFileInfo(sounds_ + "big.wav").size(), 50'000'000);
    QFile(sounds_ + "empty.wav").open(QIODevice::WriteOnly);
    {
        QFile f(sounds_ + "text.wav");
        f.open(QIODevice::WriteOnly);
        f.write("this is not a sound at all\n");
        QFile tone(sounds_ + "tone.wav");
        tone.open(QIODevice::ReadOnly);
        QFile cut(sounds_ + "truncated.wav");
        cut.open(QIODevice::WriteOnly);
        // Only the first 30 bytes of a real WAV are kept, leaving a cut header that must yield
        // stream 0 like the empty and text files.
        cut.write(tone.read(30));
    }
    Ini("[SYSTEM]\nSSFFrontMuted=0\n");
    auto s = Make();
    s->LoadGameSounds(sounds_);
    ASSERT_EQ(s->sounds().size(), 6u);
    for (const char* bad : {"empty.wav", "text.wav", "truncated.wav"}) {
        ASSERT_NE(s->FindSound(bad), nullptr) << bad;
        EXPECT_EQ(s->FindSound(bad)->stream, 0u) << bad;
    }
    EXPECT_NE(s->FindSound("big.wav")->stream, 0u);

    // A ball-roll sound keeps playing through everything below.
    s->PlayPositionalSound("ballroll2.wav", 10, 0, -5, 100, "100");
    Render(*s, 4800);

    // A fixed seed makes the storm the same on every run.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pos(-10, 10);
    const int kTriggers = 1000;  // one second at 1,000 triggers per second
    std::vector<float> storm;
    for (int i = 0; i < kTriggers; ++i) {
        // z runs from -5 to 15, so part of the storm lies past the far edge and is clamped.
        s->PlayPositionalSound("tone.wav", pos(rng), 0, pos(rng) + 5, 100, "");
        // Every 100th trigger adds bad names, extreme integers, an overflowing speed, unparsable
        // trigger text and a negative volume.
        if (i % 100 == 0) {
            for (const char* name : {"empty.wav", "text.wav", "truncated.wav", "nothing.wav", ""}) {
                s->PlayPositionalSound(name, 0, 0, 0, 100, "");
            }
            s->PlayPositionalSound("tone.wav", INT_MAX, INT_MIN, INT_MIN, INT_MAX, "1e999");
            s->PlaySoundTrigger("tone.wav", "2147483647,x,-2147483648", -5);
        }
        // 48 frames per trigger keeps the rate at 1,000 triggers per second of output.
        const auto out = Render(*s, 48);
        storm.insert(storm.end(), out.begin(), out.end());
    }
    for (float v : storm) ASSERT_TRUE(std::isfinite(v));
    for (int ch = 0; ch < 8; ++ch) EXPECT_LT(MaxStep(storm, ch), 0.1f) << "speaker " << ch;  // the tone alone steps by 0.013

    // The tone runs out; the ball-roll sound is still there (full right, rear).
    const auto after = Render(*s, 2 * 48000);
    // x 10, z -5 puts the looping ball roll fully on RR at its 0.5 level once the two-second tone
    // has ended.
    EXPECT_NEAR(Sample(after, 2 * 48000 - 1, RR), 0.5f, 1e-3);

    // Freeing must silence the still-looping ball roll, and loading again afterwards must work.
    s->FreeGameSounds();
    EXPECT_FALSE(s->sounds_loaded());
    EXPECT_EQ(Sample(Render(*s, 16), 15, RR), 0.0f);
    s->LoadGameSounds(sounds_);  // the next game loads again
    EXPECT_TRUE(s->sounds_loaded());
    s->ShutdownSound();
    // Playing after shutdown must be a no-op.
    s->PlayPositionalSound("tone.wav", 0, 0, 0, 100, "");  // after shutdown: nothing
}

}  // namespace
}  // namespace zindo::sound
