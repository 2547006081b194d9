// The media player on generated files: state messages, frames as a screen takes them, sound
// through an offline audio engine, pacing on a manual clock.
#include "media/ffmpeg_video_player.h"
#include "media/frame_timing.h"
#include "media/video_frame_queue.h"
#include "media_test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>

extern "C" {
#include <libavutil/avutil.h>
}

namespace zindo::test {
using namespace zindo::media;

using S = TVideoState;
constexpr int kOpening = 1, kPlaying = 2, kPaused = 3, kStopped = 4, kEnded = 5;

QString VideoOnly() {
    return Fixtures::Get().Make("video_only.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=30:duration=1", "-c:v",
                                                   "libx264", "-pix_fmt", "yuv420p", "-g", "15"});
}
QString RedVideo() {
    return Fixtures::Get().Make("red.mp4", {"-f", "lavfi", "-i", "color=c=red:size=64x48:rate=25:d=0.4", "-c:v", "libx264",
                                            "-pix_fmt", "yuv420p"});
}
QString VideoWithAudio() {
    return Fixtures::Get().Make("av.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=30:duration=1", "-f", "lavfi", "-i",
                                           "sine=frequency=440:sample_rate=44100:duration=1", "-c:v", "libx264", "-pix_fmt",
                                           "yuv420p", "-c:a", "aac", "-shortest"});
}
QString LongVideo() {  // 4 s, a key frame every 0.5 s
    return Fixtures::Get().Make("long.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=30:duration=4", "-c:v",
                                             "libx264", "-pix_fmt", "yuv420p", "-g", "15", "-keyint_min", "15"});
}
QString JumpVideo() {  // frames 0..2 at 0, 1/30, 2/30; the rest three seconds later
    return Fixtures::Get().Make("jump.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=30:duration=0.2", "-vf",
                                             "setpts='if(gte(N,3),PTS+3/TB,PTS)'", "-fps_mode", "passthrough", "-c:v",
                                             "libx264", "-pix_fmt", "yuv420p"});
}
QString Tone(int channels) {
    const QString expr = channels == 1 ? "sin(440*2*PI*t)" : "sin(440*2*PI*t)|sin(660*2*PI*t)";
    return Fixtures::Get().Make(QString("tone%1.wav").arg(channels),
                                {"-f", "lavfi", "-i", "aevalsrc=" + expr + ":s=44100:d=0.5"});
}
QString CoverArtMp3() {
    return Fixtures::Get().Make("cover.mp3", {"-f", "lavfi", "-i", "sine=d=0.5", "-f", "lavfi", "-i",
                                              "color=c=blue:s=64x64:d=1", "-map", "0:a", "-map", "1:v", "-frames:v", "1",
                                              "-c:v", "png", "-disposition:v", "attached_pic", "-c:a", "libmp3lame"});
}
QString StillPicture() {
    return Fixtures::Get().Make("still.png", {"-f", "lavfi", "-i", "color=c=green:s=32x24", "-frames:v", "1"});
}
QString FiveFrameGif() {
    return Fixtures::Get().Make("anim.gif", {"-f", "lavfi", "-i", "testsrc=size=32x24:rate=10:duration=0.5"});
}
QString OneFrameClip() {  // one red frame that stands for a second
    return Fixtures::Get().Make("one_frame.mp4", {"-f", "lavfi", "-i", "color=c=red:s=64x64:r=1:d=1", "-c:v", "libx264",
                                                  "-pix_fmt", "yuv420p"});
}
QString NotMedia() {
    const QString path = Fixtures::Get().Path("broken.mp4");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write("this is not a media file\n");
    return path;
}

// ---------------------------------------------------------------- timing rules

TEST(FrameTiming, PresentationTimes) {
    const AVRational ms{1, 1000};
    const struct {
        int64_t ts;
        int counter;
        double duration;
        double expected;
    } cases[] = {
        {500, 0, 10.0, 0.0},                 // the first frame is at 0 whatever its stamp
        {500, 3, 10.0, 0.5},                 // a stamp inside the duration is used
        {10150, 3, 10.0, 10.15},            // up to duration + 0.2 is still inside
        {10300, 3, 10.0, 3 * 0.04},          // beyond duration + 0.2: timed by its counter
        {AV_NOPTS_VALUE, 5, 10.0, 5 * 0.04}, // no stamp
        {0, 5, 10.0, 5 * 0.04},              // a zero stamp is not positive
        {-40, 5, 10.0, 5 * 0.04},
        {99000, 5, 0.0, 99.0},               // unknown duration: any positive stamp
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ComputeFramePTS(c.ts, ms, c.counter, c.duration, 0.04), c.expected) << c.ts << " #" << c.counter;
}

TEST(FrameTiming, FrameRates) {
    const struct {
        AVRational avg, real;
        double fps;
    } cases[] = {
        {{30000, 1001}, {30, 1}, 30000.0 / 1001},
        {{0, 0}, {25, 1}, 25.0},   // no average rate: the real rate
        {{0, 1}, {0, 0}, 30.0},    // no rate at all
        {{1, 2}, {0, 0}, 30.0},    // below 1
        {{1000, 1}, {0, 0}, 30.0}, // above 240
        {{240, 1}, {0, 0}, 240.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(StreamFps(c.avg, c.real), c.fps) << c.avg.num << "/" << c.avg.den;
}

TEST(FrameTiming, HeadFrameDecisions) {
    const struct {
        double diff;
        bool drop;
        double wait_ms;
    } cases[] = {
        {-1.5, true, 0},     // more than a second late
        {-1.0, false, 0},    // exactly a second late is still shown
        {-0.2, false, 0},    // late: at once
        {0.004, false, 0},   // within 5 ms: at once
        {0.25, false, 250},  // early: wait
        {1.5, false, 0},     // more than a second early: at once
    };
    for (const auto& c : cases) {
        const FrameDecision d = DecideFrame(c.diff);
        EXPECT_EQ(d.drop, c.drop) << c.diff;
        EXPECT_DOUBLE_EQ(d.wait_ms, c.wait_ms) << c.diff;
    }
}

TEST(FrameQueue, PopsOnlyTheFrameItWasAskedFor) {
    TVideoFrameQueue q;
    for (int i = 0; i < 3; ++i) q.Push(new video::TVideoFrame{.PTS = i * 0.1, .FrameCounter = i});
    TVideoFrameQueue::HeadInfo head;
    ASSERT_TRUE(q.PeekInfo(head));
    EXPECT_EQ(head.FrameCounter, 0);
    EXPECT_FALSE(q.PopIfCounter(1));  // the screen took another frame meanwhile
    EXPECT_TRUE(q.PopIfCounter(0));
    EXPECT_EQ(q.Peek()->FrameCounter, 1);
    q.Pop();
    EXPECT_EQ(q.Count(), 1);
    q.Clear();
    EXPECT_EQ(q.Peek(), nullptr);
    q.Pop();  // harmless when empty
    EXPECT_FALSE(q.PeekInfo(head));
}

// ---------------------------------------------------------------- state sequences

TEST(Player, VideoPlaysEveryFrameInOrderAndEnds) {
    const QString file = VideoOnly();
    ASSERT_FALSE(file.isEmpty());
    PlayerRig rig;
    rig.player->PlayFile(file);
    ASSERT_TRUE(rig.WaitOpen());
    EXPECT_TRUE(rig.player->HasVideo());
    EXPECT_FALSE(rig.player->HasAudio());
    EXPECT_EQ(rig.player->Width(), 160);
    EXPECT_EQ(rig.player->Height(), 120);
    EXPECT_EQ(rig.player->DurationMS(), 1000);
    ASSERT_TRUE(rig.RunToState(S::vsEnded));
    EXPECT_EQ(rig.screen.states, (std::vector<int>{kOpening, kPlaying, kEnded}));
    ASSERT_EQ(rig.screen.frames.size(), 30u);
    EXPECT_EQ(rig.screen.frames[0].pts, 0.0);
    for (size_t i = 0; i < rig.screen.frames.size(); ++i) {
        EXPECT_EQ(rig.screen.frames[i].counter, static_cast<int>(i));
        EXPECT_EQ(rig.screen.frames[i].format, video::kPixelFormatYuv420p);  // GPU form, no conversion
        EXPECT_NEAR(rig.screen.frames[i].pts, i / 30.0, 1e-6);
    }
    EXPECT_EQ(rig.player->DroppedFrames(), 0);
    EXPECT_EQ(rig.player->PositionMS(), 1000);
    EXPECT_TRUE(rig.Traced("FF: ZNDSCREEN1 Open Input "));
}

TEST(Player, PauseResumeStopAndReplay) {
    const QString file = VideoOnly();
    PlayerRig rig;
    rig.player->Stop(true);  // nothing to stop yet
    EXPECT_TRUE(rig.screen.states.empty());
    rig.player->PlayFile(file);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.screen.frames.size() >= 3; }));

    rig.player->Pause();
    EXPECT_EQ(rig.player->GetState(), S::vsPaused);
    const double frozen = rig.player->MasterClock();
    rig.time.Advance(5.0);  // time passes while paused
    EXPECT_DOUBLE_EQ(rig.player->MasterClock(), frozen);
    rig.player->Resume();
    EXPECT_NEAR(rig.player->MasterClock(), frozen, 1e-9);

    // The same file in other letters changes nothing.
    rig.player->PlayFile(file.toUpper() == file ? file : QString(file).replace("video_only", "VIDEO_ONLY"));
    rig.player->PlayFile(file);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(rig.screen.states, (std::vector<int>{kOpening, kPlaying, kPaused, kPlaying}));

    rig.player->Stop(true);
    rig.player->Stop(true);  // already stopped
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(rig.screen.states.back(), kStopped);
    EXPECT_EQ(rig.screen.Count(S::vsStopped), 1);
    EXPECT_TRUE(rig.player->FileName().isEmpty());

    // Another file while playing: a silent stop, then the new file.
    rig.screen.states.clear();
    rig.player->PlayFile(file);
    ASSERT_TRUE(rig.WaitOpen());
    rig.player->PlayFile(RedVideo());
    ASSERT_TRUE(rig.WaitOpen());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(rig.screen.states, (std::vector<int>{kOpening, kPlaying, kOpening, kPlaying}));
    EXPECT_TRUE(rig.Traced("FF:  !!!CALLING STOP"));
    ASSERT_TRUE(rig.RunToState(S::vsEnded));
}

TEST(Player, FailedOpenBuffersTheNextFileUntilStopped) {
    PlayerRig rig;
    rig.player->PlayFile(Fixtures::Get().Path("missing.mp4"));  // ignored
    EXPECT_EQ(rig.player->GetState(), S::vsReady);

    rig.player->PlayFile(NotMedia());
    EXPECT_EQ(rig.player->GetState(), S::vsOpening);
    ASSERT_TRUE(rig.WaitOpen());
    EXPECT_EQ(rig.screen.open_failures, 1);
    rig.player->PlayFile(VideoOnly());
    EXPECT_EQ(rig.player->BufferedPlayFile(), VideoOnly());
    EXPECT_TRUE(rig.Traced("FF: !!! Play Attempt While in OPening!"));
    EXPECT_EQ(rig.player->GetState(), S::vsOpening);

    rig.player->Stop(false);
    EXPECT_EQ(rig.player->GetState(), S::vsStopped);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(rig.screen.states, (std::vector<int>{kOpening}));  // the stop was silent

    rig.player->PlayFile(RedVideo());
    ASSERT_TRUE(rig.WaitOpen());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(rig.screen.states, (std::vector<int>{kOpening, kOpening, kPlaying, 999}));
    EXPECT_TRUE(rig.player->BufferedPlayFile().isEmpty());
    ASSERT_TRUE(rig.RunToState(S::vsEnded));
}

// ---------------------------------------------------------------- opening

TEST(PlayerOpen, WhatIsNotARegularFileIsRefusedWithoutBlocking) {
    // A pipe named like a clip would hold an open until some program writes into it; a
    // device gives data without end.
    const QString fifo = Fixtures::Get().Path("x.mp4");
    QFile::remove(fifo);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = Fixtures::Get().Path("zero.mp4");
    QFile::remove(device);
    ASSERT_TRUE(QFile::link("/dev/zero", device));
    for (const QString& file : {fifo, device}) {
        PlayerRig rig;
        rig.player->PlayFile(file);  // returns at once
        EXPECT_EQ(rig.player->GetState(), S::vsOpening);
        ASSERT_TRUE(rig.WaitOpen());
        EXPECT_EQ(rig.screen.open_failures, 1) << file.toStdString();
        EXPECT_TRUE(rig.Traced("FF: ZNDSCREEN1 Not a regular file ")) << file.toStdString();
        EXPECT_EQ(rig.player->GetState(), S::vsOpening);
        // Stopped by its owner, the player takes the next file.
        rig.player->Stop(false);
        rig.player->PlayFile(RedVideo());
        ASSERT_TRUE(rig.RunToState(S::vsEnded));
        EXPECT_EQ(rig.screen.frames.size(), 10u);
    }
    QFile::remove(fifo);
    QFile::remove(device);
}

TEST(PlayerOpen, AnOpenPastItsDeadlineIsGivenUp) {
    PlayerRig rig(8, QString(), 0.0);  // every open is already late
    rig.player->PlayFile(VideoOnly());
    ASSERT_TRUE(rig.WaitOpen());
    EXPECT_EQ(rig.screen.open_failures, 1);
    EXPECT_TRUE(rig.Traced("FF: ZNDSCREEN1 Open timed out "));
    EXPECT_EQ(rig.screen.states, (std::vector<int>{kOpening}));
}

TEST(PlayerOpen, TheNewestFileWinsAndAnUnfinishedOpenIsDroppedSafely) {
    {
        PlayerRig rig;
        rig.player->PlayFile(LongVideo());
        rig.player->PlayFile(RedVideo());  // before the first open has finished
        ASSERT_TRUE(rig.RunToState(S::vsEnded));
        EXPECT_EQ(rig.screen.states, (std::vector<int>{kOpening, kPlaying, kEnded}));
        EXPECT_EQ(rig.screen.frames.size(), 10u);
        EXPECT_EQ(rig.screen.open_failures, 0);
    }
    {
        PlayerRig rig;
        rig.player->PlayFile(LongVideo());
        rig.player->Stop(true);  // stopped while opening: the open is dropped
        for (int i = 0; i < 50; ++i) rig.RunUntil([] { return false; }, false, 1);
        EXPECT_EQ(rig.screen.states, (std::vector<int>{kOpening, kStopped}));
        EXPECT_EQ(rig.screen.frame_messages, 0);
        rig.player->PlayFile(VideoOnly());
        rig.player.reset();  // destroyed while opening
        rig.screen.player = nullptr;
        QCoreApplication::sendPostedEvents();
    }
}

TEST(PlayerOpen, RequestsMadeWhileOpeningApplyToTheOpenedFile) {
    PlayerRig rig;
    rig.player->PlayFile(LongVideo());
    rig.player->SeekPositionMS(2200);  // a screen resuming an item
    rig.player->Pause();
    ASSERT_TRUE(rig.WaitOpen());
    EXPECT_NEAR(rig.player->MasterClock(), 2.2, 0.02);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(rig.screen.states, (std::vector<int>{kOpening, kPlaying, kPaused}));
    rig.player->PlayFile(VideoWithAudio());
    rig.player->SetAudioVolume(30);
    ASSERT_TRUE(rig.WaitOpen());
    EXPECT_FLOAT_EQ(rig.player->Volume(), 0.3f);
    rig.player->Stop(false);
}

// ---------------------------------------------------------------- end of a clip

TEST(Player, AOneFrameClipEndsOnlyOnceItsFrameHasStoodForItsSecond) {
    // Started again at each end, as a looping background is: every round lasts the clip.
    PlayerRig rig;
    for (int round = 0; round < 3; ++round) {
        rig.player->PlayFile(OneFrameClip());
        ASSERT_TRUE(rig.WaitOpen());
        const double start_s = rig.time.NowSeconds();
        const int ended = rig.screen.Count(S::vsEnded);
        ASSERT_TRUE(rig.RunUntil([&] { return rig.screen.Count(S::vsEnded) > ended; }));
        EXPECT_GE(rig.time.NowSeconds() - start_s, 1.0 - 1e-9) << round;
    }
    EXPECT_EQ(rig.screen.frames.size(), 3u);
}

// ---------------------------------------------------------------- pictures

TEST(Player, PicturesEndOnceTheLastFrameWasTaken) {
    const struct {
        QString file;
        size_t frames;
    } cases[] = {{StillPicture(), 1}, {FiveFrameGif(), 5}};
    for (const auto& c : cases) {
        ASSERT_FALSE(c.file.isEmpty());
        PlayerRig rig;
        rig.screen.take_frames = false;
        rig.player->PlayFile(c.file);
        // The first frame is posted but not taken: no end yet.
        ASSERT_TRUE(rig.RunUntil([&] { return rig.screen.frame_messages > 0; }));
        for (int i = 0; i < 50; ++i) rig.RunUntil([] { return false; }, false, 1);
        EXPECT_EQ(rig.screen.Count(S::vsEnded), 0) << c.file.toStdString();
        EXPECT_EQ(rig.screen.frame_messages, 1);  // posted once, then waits for the screen
        rig.screen.take_frames = true;
        rig.player->VideoQueue().Pop();  // the screen takes it now
        ASSERT_TRUE(rig.RunToState(S::vsEnded)) << c.file.toStdString();
        EXPECT_EQ(rig.screen.frames.size() + 1, c.frames) << c.file.toStdString();
        EXPECT_EQ(rig.screen.Count(S::vsEnded), 1);
    }
}

TEST(Player, SoftwareModeGivesContiguousBgraPictures) {
    PlayerRig rig;
    rig.player->setTransparent(true);
    rig.player->SetZnDDriver(video::TZnDDriver::pdOpenGL);  // a transparent screen stays in software
    EXPECT_EQ(rig.player->ZnDDriver(), video::TZnDDriver::pdSoftware);
    rig.player->PlayFile(RedVideo());
    ASSERT_TRUE(rig.RunToState(S::vsEnded));
    ASSERT_EQ(rig.screen.frames.size(), 10u);
    for (const SeenFrame& f : rig.screen.frames) {
        EXPECT_EQ(f.format, video::kPixelFormatBgra);
        EXPECT_TRUE(f.rows_contiguous);
        EXPECT_EQ(f.width, 64);
        const int r = (f.first_pixel >> 16) & 0xFF, g = (f.first_pixel >> 8) & 0xFF, b = f.first_pixel & 0xFF;
        EXPECT_GT(r, 200);
        EXPECT_LT(g, 40);
        EXPECT_LT(b, 40);
    }
}

// ---------------------------------------------------------------- pacing

TEST(Player, FrameMoreThanASecondLateIsDroppedAndTheClockSetBack) {
    PlayerRig rig;
    rig.player->PlayFile(VideoOnly());
    ASSERT_TRUE(rig.RunUntil([&] { return rig.screen.frames.size() >= 2 && rig.time.waiters() > 0; }));
    // The render thread waits for frame 2; the machine stalls for 5 s.
    rig.time.Advance(5.0);
    // The drop's trace line is written after the count goes up: wait for both.
    auto dropTrace = [&] {
        std::lock_guard lock(rig.trace_mu);
        QString line;
        for (const QString& t : rig.traces)
            if (t.startsWith("***DROP  FrameCount= ")) line = t;
        return line;
    };
    ASSERT_TRUE(rig.RunUntil([&] { return rig.player->DroppedFrames() > 0 && !dropTrace().isEmpty(); }));
    EXPECT_EQ(rig.player->DroppedFrames(), 1);
    // The first frame due after the stall is dropped; the clock stands at it, so the rest
    // play on time again.
    const QString drop = dropTrace();
    const QRegularExpressionMatch m =
        QRegularExpression(R"(^\*\*\*DROP  FrameCount= (\d+) PTS=([\d.]+) Diff=-[45]\.\d{3} Target=[\d.]+ Master=[\d.]+$)")
            .match(drop);
    ASSERT_TRUE(m.hasMatch()) << drop.toStdString();
    const int dropped = m.captured(1).toInt();
    EXPECT_GE(dropped, 2);
    EXPECT_NEAR(m.captured(2).toDouble(), dropped / 30.0, 0.001);
    EXPECT_GE(rig.player->MasterClock(), dropped / 30.0 - 1e-6);
    EXPECT_LT(rig.player->MasterClock(), dropped / 30.0 + 0.05);
    ASSERT_TRUE(rig.RunToState(S::vsEnded));
    EXPECT_EQ(rig.player->DroppedFrames(), 1);
    EXPECT_EQ(rig.screen.frames.size(), 29u);
}

TEST(Player, FrameMoreThanASecondEarlyIsShownAtOnce) {
    PlayerRig rig;
    rig.player->PlayFile(JumpVideo());
    ASSERT_TRUE(rig.RunUntil([&] { return rig.screen.frames.size() >= 4; }));
    EXPECT_NEAR(rig.screen.frames[3].pts, 3.1, 1e-6);
    EXPECT_LT(rig.time.NowSeconds(), 0.2);  // the clock did not have to reach it
    EXPECT_EQ(rig.player->DroppedFrames(), 0);
    rig.player->Stop(false);
}

TEST(Player, SeekLandsWithinOneKeyFrameInterval) {
    PlayerRig rig;
    rig.player->PlayFile(LongVideo());
    ASSERT_TRUE(rig.RunUntil([&] { return rig.screen.frames.size() >= 3; }));
    rig.player->SeekPositionMS(2200);
    EXPECT_NEAR(rig.player->MasterClock(), 2.2, 0.02);
    const size_t before = rig.screen.frames.size();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.screen.frames.size() >= before + 5; }));
    // A frame of the old position may already have been on its way to the screen.
    size_t i = before;
    while (i < rig.screen.frames.size() && rig.screen.frames[i].pts < 1.0) ++i;
    ASSERT_LT(i, rig.screen.frames.size());
    EXPECT_GE(rig.screen.frames[i].pts, 2.2 - 0.5 - 1e-6);  // the key frame before the target
    EXPECT_LE(rig.screen.frames[i].pts, 2.2);
    rig.player->Stop(false);
}

// ---------------------------------------------------------------- sound

TEST(Player, AudioOnlyFilesEndOnceAndPushAtTheStreamsByteRate) {
    for (int channels : {1, 2}) {
        PlayerRig rig(8);  // an 8-speaker device: its layout must not enter the clock
        rig.player->PlayFile(Tone(channels));
        ASSERT_TRUE(rig.WaitOpen());
        EXPECT_TRUE(rig.player->HasAudio());
        EXPECT_FALSE(rig.player->HasVideo());
        EXPECT_EQ(rig.player->BytesPerSecond(), 48000 * channels * 2);
        // Let the decoder get ahead, then play a quarter second.
        ASSERT_TRUE(rig.RunUntil([&] { return rig.player->AudioClockSeconds() >= 0 && rig.player->PositionMS() > 300; }));
        rig.Advance(0.25);
        EXPECT_NEAR(rig.player->AudioClockSeconds(), 0.25, 0.03) << channels;
        ASSERT_TRUE(rig.RunToState(S::vsEnded, true));
        // Both the end call-back and the drain loop report the end; the screen hears it once.
        for (int i = 0; i < 30; ++i) rig.RunUntil([] { return false; }, true, 1);
        EXPECT_EQ(rig.screen.Count(S::vsEnded), 1) << channels;
        EXPECT_TRUE(rig.screen.frames.empty());
    }
}

TEST(Player, CoverArtPlaysAsAudioOnly) {
    PlayerRig rig;
    rig.player->PlayFile(CoverArtMp3());
    ASSERT_TRUE(rig.WaitOpen());
    EXPECT_TRUE(rig.player->HasAudio());
    EXPECT_FALSE(rig.player->HasVideo());
    ASSERT_TRUE(rig.RunToState(S::vsEnded, true));
    EXPECT_EQ(rig.screen.frame_messages, 0);
}

TEST(Player, VolumeAndMute) {
    PlayerRig rig;
    rig.player->PlayFile(VideoOnly());
    ASSERT_TRUE(rig.WaitOpen());
    rig.player->SetAudioVolume(40);  // no sound track: nothing changes
    EXPECT_FLOAT_EQ(rig.player->Volume(), 1.0f);

    rig.player->PlayFile(VideoWithAudio());
    ASSERT_TRUE(rig.WaitOpen());
    const struct {
        int level;
        float volume;
    } cases[] = {{150, 1.0f}, {50, 0.5f}, {0, 0.0f}, {100, 1.0f}, {-20, 0.0f}, {70, 0.7f}};
    for (const auto& c : cases) {
        rig.player->SetAudioVolume(c.level);
        EXPECT_FLOAT_EQ(rig.player->Volume(), c.volume) << c.level;
    }
    rig.player->SetMute(true);
    EXPECT_FLOAT_EQ(rig.player->Volume(), 0.0f);
    rig.player->SetMute(true);
    rig.player->SetMute(false);
    EXPECT_FLOAT_EQ(rig.player->Volume(), 0.7f);
    rig.player->Stop(false);
}

TEST(Player, VideoWithSoundFollowsTheSoundHeard) {
    PlayerRig rig(2);
    std::vector<FramePostInfo> posts;
    std::mutex mu;
    rig.player->SetFramePostObserver([&](const FramePostInfo& i) {
        std::lock_guard lock(mu);
        posts.push_back(i);
    });
    rig.player->PlayFile(VideoWithAudio());
    ASSERT_TRUE(rig.WaitOpen());
    EXPECT_EQ(rig.player->BytesPerSecond(), 48000 * 1 * 2);
    ASSERT_TRUE(rig.RunToState(S::vsEnded));
    EXPECT_EQ(rig.screen.frames.size(), 30u);
    EXPECT_EQ(rig.player->DroppedFrames(), 0);
    EXPECT_EQ(rig.screen.Count(S::vsEnded), 1);
}

// A looping item plays the file that has just ended again: the open input is rewound, every
// pass runs the states and frames of a fresh start, and only another file (or a stop) opens.
// When the screen expects the replay, each next pass starts from its start read ahead while the
// last pictures of the pass before still showed; what the screen gets is the same.
TEST(Player, ReplayingTheFileThatEndedRewindsTheOpenInput) {
    for (const bool expected : {false, true}) {
        for (const QString& file : {VideoOnly(), VideoWithAudio()}) {
            SCOPED_TRACE(file.toStdString() + (expected ? " replay expected" : ""));
            PlayerRig rig(2);
            rig.player->SetReplayExpected(expected);
            for (int pass = 0; pass < 4; ++pass) {
                SCOPED_TRACE(pass);
                rig.screen.states.clear();
                rig.screen.frames.clear();
                rig.player->PlayFile(file);
                ASSERT_TRUE(rig.RunToState(S::vsEnded));
                EXPECT_EQ(rig.screen.states, (std::vector<int>{kOpening, kPlaying, kEnded}));
                ASSERT_EQ(rig.screen.frames.size(), 30u);
                for (size_t i = 0; i < rig.screen.frames.size(); ++i) {
                    EXPECT_EQ(rig.screen.frames[i].counter, static_cast<int>(i));
                    EXPECT_NEAR(rig.screen.frames[i].pts, i / 30.0, 1e-6);
                }
                EXPECT_EQ(rig.player->DroppedFrames(), 0);
                EXPECT_EQ(rig.player->OpenCount(), 1);
            }
            EXPECT_TRUE(rig.Traced("FF: ZNDSCREEN1 Replay from start "));
            EXPECT_EQ(rig.Traced("(start read ahead)"), expected);

            rig.player->PlayFile(RedVideo());  // another file after the end: a real open
            ASSERT_TRUE(rig.RunToState(S::vsEnded));
            EXPECT_EQ(rig.player->OpenCount(), 2);
            rig.player->Stop(false);
            rig.player->PlayFile(RedVideo());  // the same file after a stop: opened again
            ASSERT_TRUE(rig.WaitOpen());
            EXPECT_EQ(rig.player->OpenCount(), 3);
        }
    }
}

// A file the screen will play again ends as soon as its last frame is on its way, while that
// frame still shows, so the screen's replay happens within the frame's time; the next pass's
// first frame comes one frame after the last one, never sooner (the time source moves in 10 ms
// steps here). Without the replay expected, the end waits for the last frame's time.
TEST(Player, ALoopsNextPassStartsOneFrameAfterTheLastFrameOfThePassBefore) {
    for (const bool expected : {true, false}) {
        for (const QString& file : {VideoOnly(), VideoWithAudio()}) {
            SCOPED_TRACE(file.toStdString() + (expected ? " replay expected" : ""));
            PlayerRig rig(2);
            rig.player->SetReplayExpected(expected);
            std::mutex mu;
            std::vector<std::pair<int, double>> posts;  // frame counter, time source seconds
            rig.player->SetFramePostObserver([&](const FramePostInfo& i) {
                std::lock_guard lock(mu);
                posts.emplace_back(i.FrameCounter, rig.time.NowSeconds());
            });
            std::vector<double> ends;
            for (int pass = 0; pass < 3; ++pass) {
                rig.screen.states.clear();
                rig.player->PlayFile(file);
                ASSERT_TRUE(rig.RunToState(S::vsEnded));
                ends.push_back(rig.time.NowSeconds());
            }
            std::lock_guard lock(mu);
            ASSERT_EQ(posts.size(), 90u);
            for (int pass = 0; pass < 3; ++pass) {
                const double last_s = posts[static_cast<size_t>(pass * 30 + 29)].second;
                if (expected)
                    EXPECT_LT(ends[static_cast<size_t>(pass)] - last_s, 1.0 / 30) << "pass " << pass;
                else
                    EXPECT_GE(ends[static_cast<size_t>(pass)] - last_s, 1.0 / 30 - 1e-9) << "pass " << pass;
                if (pass == 2 || !expected) continue;
                const auto& next = posts[static_cast<size_t>(pass * 30 + 30)];
                EXPECT_EQ(next.first, 0);
                EXPECT_GE(next.second - last_s, 1.0 / 30 - 1e-9) << "pass " << pass;
                // Within the steps of the time source: well short of a second frame's time.
                EXPECT_LT(next.second - last_s, 2.0 / 30) << "pass " << pass;
            }
            EXPECT_EQ(rig.player->DroppedFrames(), 0);
        }
    }
}

// A seek after the end moves the input away from a start read ahead: the replay rewinds and
// still shows the whole file from its first picture.
TEST(Player, ASeekAfterTheEndDropsTheStartReadAhead) {
    PlayerRig rig;
    rig.player->SetReplayExpected(true);
    rig.player->PlayFile(VideoOnly());
    ASSERT_TRUE(rig.RunToState(S::vsEnded));
    rig.player->SeekPositionMS(500);
    rig.screen.frames.clear();
    rig.screen.states.clear();
    rig.player->PlayFile(VideoOnly());
    ASSERT_TRUE(rig.RunToState(S::vsEnded));
    ASSERT_EQ(rig.screen.frames.size(), 30u);
    EXPECT_EQ(rig.screen.frames.front().counter, 0);
    EXPECT_NEAR(rig.screen.frames.back().pts, 29 / 30.0, 1e-6);
    EXPECT_FALSE(rig.Traced("(start read ahead)"));
}

// A replay that is given up for another file before it starts leaves nothing behind.
TEST(Player, AReplayOvertakenByAnotherFilePlaysTheOtherFile) {
    PlayerRig rig;
    rig.player->PlayFile(VideoOnly());
    ASSERT_TRUE(rig.RunToState(S::vsEnded));
    rig.player->PlayFile(VideoOnly());  // replay pending ...
    rig.player->PlayFile(RedVideo());   // ... overtaken at once
    rig.screen.frames.clear();
    rig.screen.states.clear();
    ASSERT_TRUE(rig.RunToState(S::vsEnded));
    ASSERT_EQ(rig.screen.frames.size(), 10u);
    EXPECT_EQ(rig.player->Width(), 64);
    EXPECT_EQ(rig.player->OpenCount(), 2);
}

// Software pictures come at the size asked for, and a new size takes effect while playing.
TEST(Player, SoftwarePicturesComeAtTheSizeTheyArePaintedAt) {
    PlayerRig rig;
    rig.player->SetZnDDriver(video::TZnDDriver::pdSoftware);
    rig.player->SetSoftwareFrameSize(40, 30);
    rig.player->PlayFile(LongVideo());
    ASSERT_TRUE(rig.RunUntil([&] { return rig.screen.frames.size() >= 3; }));
    for (const SeenFrame& f : rig.screen.frames) {
        EXPECT_EQ(f.width, 40);
        EXPECT_EQ(f.height, 30);
        EXPECT_TRUE(f.rows_contiguous);
    }
    rig.player->SetSoftwareFrameSize(90, 50);
    // Pictures already decoded keep the old size; every one decoded later has the new one.
    ASSERT_TRUE(rig.RunUntil([&] { return rig.screen.frames.back().width == 90; }));
    const size_t first = rig.screen.frames.size();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.screen.frames.size() >= first + 10; }));
    for (size_t i = first - 1; i < rig.screen.frames.size(); ++i) {
        EXPECT_EQ(rig.screen.frames[i].width, 90);
        EXPECT_EQ(rig.screen.frames[i].height, 50);
        EXPECT_TRUE(rig.screen.frames[i].rows_contiguous);
    }
    // Sizes nobody could paint are refused: the video's own size.
    for (auto [w, h] : {std::pair{0, 30}, {-5, 5}, {1 << 20, 10}}) {
        rig.player->SetSoftwareFrameSize(w, h);
        ASSERT_TRUE(rig.RunUntil([&] { return rig.screen.frames.back().width == 160; })) << w << "x" << h;
        rig.player->SetSoftwareFrameSize(90, 50);
        ASSERT_TRUE(rig.RunUntil([&] { return rig.screen.frames.back().width == 90; }));
    }
}

// A window that converts as it paints gets the decoder's own pictures, at the video's size;
// a picture with alpha still comes as BGRA at the paint size, since the window's pixels take
// no transparency.
TEST(Player, PaintConversionHandsOverDecoderPicturesWithoutAlpha) {
    const QString alpha = Fixtures::Get().Make(
        "alpha.mov", {"-f", "lavfi", "-i", "color=c=red@0.5:size=64x48:rate=25:d=0.4,format=rgba", "-c:v", "png"});
    struct Case {
        QString file;
        bool converts;
        int format, width;
    };
    for (const Case& c : {Case{RedVideo(), true, video::kPixelFormatYuv420p, 64}, Case{RedVideo(), false, video::kPixelFormatBgra, 40},
                          Case{alpha, true, video::kPixelFormatBgra, 40}}) {
        SCOPED_TRACE(c.file.toStdString() + (c.converts ? " converting" : ""));
        PlayerRig rig;
        rig.player->SetZnDDriver(video::TZnDDriver::pdSoftware);
        rig.player->SetSoftwareFrameSize(40, 30);
        rig.player->SetSoftwarePaintConversion(c.converts);
        rig.player->PlayFile(c.file);
        ASSERT_TRUE(rig.RunToState(S::vsEnded));
        ASSERT_FALSE(rig.screen.frames.empty());
        for (const SeenFrame& f : rig.screen.frames) {
            EXPECT_EQ(f.format, c.format);
            EXPECT_EQ(f.width, c.width);
        }
    }
}

TEST(Player, WithoutAudioOutput) {
    PlayerRig rig;
    rig.engine.reset();  // no device could be opened
    // A sound file cannot play: the player stays playing with nothing running, no end.
    rig.player->PlayFile(Tone(2));
    ASSERT_TRUE(rig.WaitOpen());
    for (int i = 0; i < 100; ++i) rig.RunUntil([] { return false; }, true, 1);
    EXPECT_EQ(rig.player->GetState(), S::vsPlaying);
    EXPECT_EQ(rig.screen.Count(S::vsEnded), 0);
    // A video with a sound track plays its pictures without sound.
    rig.player->PlayFile(VideoWithAudio());
    ASSERT_TRUE(rig.RunToState(S::vsEnded));
    EXPECT_EQ(rig.screen.frames.size(), 30u);
    EXPECT_LT(rig.player->AudioClockSeconds(), 0.0);
}

// ---------------------------------------------------------------- stopping

TEST(Player, StopWhileTheQueueIsFullAndDestroyWhilePlaying) {
    PlayerRig rig;
    rig.screen.take_frames = false;  // a busy screen
    rig.player->PlayFile(LongVideo());
    ASSERT_TRUE(rig.RunUntil([&] { return rig.player->VideoQueue().Count() >= TFFmpegVideoPlayer::kQueueDepth; }));
    for (int i = 0; i < 20; ++i) rig.RunUntil([] { return false; }, false, 1);
    EXPECT_EQ(rig.player->VideoQueue().Count(), TFFmpegVideoPlayer::kQueueDepth);  // the decoder waits
    EXPECT_EQ(rig.screen.frame_messages, 1);  // the head was posted once
    rig.player->Stop(true);
    EXPECT_EQ(rig.player->VideoQueue().Count(), 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(rig.screen.states.back(), kStopped);

    rig.screen.take_frames = true;
    rig.player->PlayFile(VideoWithAudio());
    ASSERT_TRUE(rig.RunUntil([&] { return rig.screen.frames.size() >= 2; }));
    rig.player.reset();  // destroyed while playing
    rig.screen.player = nullptr;
    QCoreApplication::sendPostedEvents();
}

TEST(Player, DecoderOptionsComeFromTheSettingsFile) {
    const QString folder = Fixtures::Get().Path("settings");
    QDir().mkpath(folder);
    QFile ini(folder + "/ZindoPlayer.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[FFMPEGVideo]\nthreads=2\nskip_frame=\n[FFMPEGAudio]\n");
    ini.close();
    PlayerRig rig(8, folder);
    EXPECT_TRUE(rig.Traced("FF:  FFMPEG VIDEO OPTIONS SET ZNDSCREEN :"));
    EXPECT_TRUE(rig.Traced("  threads = 2"));
    EXPECT_FALSE(rig.Traced("skip_frame"));
    EXPECT_TRUE(rig.Traced("FF:  FFMPEG AUDIO OPTIONS SET ZNDSCREEN : <empty dictionary>"));
    rig.player->PlayFile(VideoOnly());  // the decoder takes the option
    ASSERT_TRUE(rig.RunToState(S::vsEnded));
}

}  // namespace zindo::test

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    av_log_set_level(AV_LOG_FATAL);  // the broken-file case is expected to complain
    // Every fixture is made before any player thread exists: forking a program that runs
    // threads confuses the thread checker.
    for (const QString& f : {zindo::test::VideoOnly(), zindo::test::RedVideo(), zindo::test::VideoWithAudio(),
                             zindo::test::LongVideo(), zindo::test::JumpVideo(), zindo::test::Tone(1), zindo::test::Tone(2),
                             zindo::test::CoverArtMp3(), zindo::test::StillPicture(), zindo::test::FiveFrameGif(),
                             zindo::test::OneFrameClip(), zindo::test::NotMedia()})
        if (f.isEmpty()) return 2;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
