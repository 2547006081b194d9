// The play queue of a screen window on a scripted player: priorities, rest interval, play
// actions, queueing, play length, background, screen states, playlist mode, still images,
// status messages, direct plays; volume, ducking and fade-out; the software frame path,
// child screens and the fade-in. Time moves through ManualClock; posted player events are
// delivered by pumping the event queue.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <memory>
#include <vector>

#include "common/clock.h"
#include "common/line_log.h"
#include "context/driver_modes.h"
#include "context/screen_table.h"
#include "platform/endpoint.h"
#include "screen_test_support.h"
#include "screens/screen_volume.h"
#include "screens/screen_window.h"
#include "scripted_player.h"
#include "../support/line_log_capture.h"

namespace zindo::screens {
namespace {

using testing::EnsureApp;
using testing::RemovePath;
using testing::ScriptedPlayer;
using testing::TestHome;
using testing::WriteFile;

void Pump() {
    for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(nullptr, 0);
}

class Playback : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApp(); }
    void SetUp() override {
        home_ = TestHome();
        RemovePath(home_ + "ZNDVideos");
        WriteFile(home_ + "ZindoPlayer.ini", "[INFO]\n");
        for (const char* f : {"a.mp4", "b.mp4", "c.mp4"}) media("clips", f);
        media("bg", "loop.mp4");
        media("other", "x.mp4");
        QImage img(32, 16, QImage::Format_RGB32);
        img.fill(Qt::green);
        QDir().mkpath(home_ + "ZNDVideos/Game/pics");
        img.save(home_ + "ZNDVideos/Game/pics/still.png");
        statuses_.clear();
        ctx_.posting.toServer = [this](const QString& t) { statuses_ << t; };
    }
    void TearDown() override {
        forms_.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RemovePath(home_ + "ZNDVideos");
        RemovePath(home_ + "ZindoPlayer.ini");
    }
    void media(const QString& list, const QString& file) {
        WriteFile(home_ + "ZNDVideos/Game/" + list + "/" + file, "x");
    }
    // A screen with the playlists clips (rest 2 s), bg, other and pics.
    TVLCForm& screen(int n, int state = 0) {
        auto f = std::make_unique<TVLCForm>(ctx_, [this](QObject* owner, const QString&) {
            return std::make_unique<ScriptedPlayer>(owner, &players_);
        });
        f->setScreenNumber(n);
        f->InitRoot("Game");
        f->loadINISettings();
        f->Layout().ScreenState = state;
        for (const char* l : {"clips", "bg", "other", "pics"}) f->addPlayList(l, 0, 2, 100);
        ctx_.screens.set(n, f.get());
        forms_.push_back(std::move(f));
        return *forms_.back();
    }
    static ScriptedPlayer& player(TVLCForm& f) { return *static_cast<ScriptedPlayer*>(f.Player()); }
    bool play(TVLCForm& f, const QString& list, const QString& file, int prio, int action = definitions::paNormal, int secs = 0) {
        const bool r = f.PlayListEx(list, file, -1, prio, action, secs, QString());
        settle(f);
        return r;
    }
    // Delivers posted events until a still picture being decoded has arrived (waits for the
    // decode, not for time).
    static void settle(TVLCForm& f) {
        Pump();
        for (int i = 0; i < 10000 && f.pictureLoading(); ++i) {
            QThread::msleep(1);
            Pump();
        }
        Pump();
    }
    void finish(TVLCForm& f) {
        player(f).finish();
        Pump();
    }
    void advance(int ms) {
        clock_.advance(ms);
        Pump();
    }

    QString home_;
    common::ManualClock clock_;
    context::DriverContext ctx_{clock_};  // declared before the windows, which use it
    std::vector<ScriptedPlayer*> players_;
    std::vector<std::unique_ptr<TVLCForm>> forms_;
    QStringList statuses_;
};

TEST_F(Playback, PrioritiesDecideWhoPlays) {
    TVLCForm& f = screen(2);
    ASSERT_TRUE(play(f, "bg", "loop.mp4", 0, definitions::paSetBG));
    EXPECT_TRUE(play(f, "clips", "a.mp4", 3));
    EXPECT_EQ(player(f).fileName(), "a.mp4");
    EXPECT_FALSE(play(f, "other", "x.mp4", 2));  // lower than the playing 3
    EXPECT_EQ(player(f).fileName(), "a.mp4");
    EXPECT_TRUE(play(f, "other", "x.mp4", 5));
    EXPECT_EQ(player(f).fileName(), "x.mp4");
    EXPECT_EQ(f.curPriority(), 5);
    finish(f);
    EXPECT_EQ(player(f).fileName(), "loop.mp4");  // only the background plays again
    EXPECT_EQ(f.curPriority(), 0);
    EXPECT_FALSE(f.VideoPlaying());
    EXPECT_TRUE(play(f, "clips", "b.mp4", 1));  // any priority once only the background plays
    EXPECT_EQ(player(f).fileName(), "b.mp4");
}

TEST_F(Playback, RestIntervalRefusesOnlyPlainRequests) {
    struct Case {
        int action, priority, wait_ms;
        bool accepted;
    } cases[] = {
        {definitions::paNormal, 0, 0, false}, {definitions::paLoop, 0, 0, true}, {definitions::paNormal, 2, 0, true}, {definitions::paNormal, 0, 2000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "action " << c.action << " priority " << c.priority);
        TVLCForm& f = screen(1);
        ASSERT_TRUE(play(f, "clips", "a.mp4", 0));
        advance(c.wait_ms);
        EXPECT_EQ(play(f, "clips", "b.mp4", c.priority, c.action), c.accepted);
        EXPECT_EQ(player(f).fileName(), c.accepted ? "b.mp4" : "a.mp4");
        forms_.clear();
    }
}

TEST_F(Playback, PlayingFileIsNotRestartedEvenWithHigherPriority) {
    TVLCForm& f = screen(0);
    play(f, "clips", "a.mp4", 3);
    play(f, "clips", "A.MP4", 6);
    EXPECT_EQ(player(f).plays, QStringList({"a.mp4"}));
    EXPECT_EQ(f.curPriority(), 3);
    EXPECT_EQ(f.queueSize(), 1);
}

TEST_F(Playback, SplashResumeContinuesWhereTheVideoWasAndSplashResetStartsOver) {
    for (int action : {definitions::paSplashResume, definitions::paSplashReset}) {
        SCOPED_TRACE(action);
        TVLCForm& f = screen(0);
        play(f, "clips", "a.mp4", 1);
        player(f).position_ms = 12300;
        advance(50);  // the playing timer notes the position
        play(f, "other", "x.mp4", 2, action);
        EXPECT_EQ(player(f).fileName(), "x.mp4");
        EXPECT_EQ(f.queueSize(), 2);
        finish(f);
        EXPECT_EQ(player(f).fileName(), "a.mp4");
        EXPECT_EQ(player(f).seeks, action == definitions::paSplashResume ? std::vector<int64_t>({12300}) : std::vector<int64_t>());
        forms_.clear();
    }
}

TEST_F(Playback, QueuedItemWaitsAndExpiresWithItsLengthCountedFromTheRequest) {
    TVLCForm& f = screen(0);
    play(f, "clips", "a.mp4", 3);
    EXPECT_TRUE(play(f, "other", "x.mp4", 3, definitions::paQueueSameP, 5));
    EXPECT_EQ(player(f).fileName(), "a.mp4");  // nothing changes now
    EXPECT_EQ(f.queueSize(), 2);
    advance(3000);
    finish(f);
    EXPECT_EQ(player(f).fileName(), "x.mp4");  // plays when a ended ...
    advance(1950);
    EXPECT_EQ(player(f).fileName(), "x.mp4");
    advance(150);  // ... and ends 5 s after it was asked for, 2 s after it started
    EXPECT_EQ(f.curMedia(), nullptr);

    play(f, "clips", "b.mp4", 3);
    play(f, "other", "x.mp4", 3, definitions::paQueueSameP, 5);
    advance(6000);
    finish(f);  // the queued item ran out while waiting: dropped without playing
    EXPECT_EQ(player(f).plays.count("x.mp4"), 1);
    EXPECT_EQ(f.curMedia(), nullptr);
}

TEST_F(Playback, StopPlayerRequestsByPriority) {
    struct Case {
        int playing, stopPriority;
        bool stops;
    } cases[] = {{3, 0, true}, {3, 3, false}, {2, 3, true}, {3, 999, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.playing << " stop " << c.stopPriority);
        TVLCForm& f = screen(0);
        play(f, "bg", "loop.mp4", 0, definitions::paSetBG);
        play(f, "clips", "a.mp4", c.playing);
        EXPECT_TRUE(play(f, "clips", "b.mp4", c.stopPriority, definitions::paStopPlayer));
        EXPECT_EQ(f.VideoPlaying(), !c.stops);
        if (c.stops) {
            EXPECT_EQ(player(f).fileName(), "loop.mp4");
        }
        forms_.clear();
    }
}

TEST_F(Playback, EndWithoutBackgroundHidesByScreenState) {
    for (int state : {0, 1}) {
        SCOPED_TRACE(state);
        TVLCForm& f = screen(3, state);
        f.PlayMode().SendPlayerStatus = true;
        play(f, "clips", "a.mp4", 1);
        EXPECT_TRUE(f.isVisible());
        EXPECT_FALSE(f.VLCPanel()->isHidden());
        finish(f);
        EXPECT_EQ(f.isVisible(), state == 0);
        EXPECT_EQ(f.VLCPanel()->isHidden(), state == 0);  // state 0: only the video area goes
        EXPECT_EQ(statuses_, QStringList({"{\"MT\":2, \"SN\":3 , \"ST\":1 }", "{\"MT\":2, \"SN\":3 , \"ST\":0 }"}));
        statuses_.clear();
        forms_.clear();
    }
}

TEST_F(Playback, SetBgReturnsAfterAnyItemAndAStopFileEndsAtTheNextTick) {
    TVLCForm& f = screen(0);
    play(f, "bg", "loop.mp4", 0, definitions::paSetBG);
    EXPECT_TRUE(player(f).replay_expected);  // the player may read the next pass ahead
    finish(f);  // the background loops by starting again
    EXPECT_EQ(player(f).plays, QStringList({"loop.mp4", "loop.mp4"}));
    play(f, "clips", "a.mp4", 2, definitions::paLoop);
    EXPECT_TRUE(player(f).replay_expected);
    finish(f);
    EXPECT_EQ(player(f).fileName(), "a.mp4");  // a looping item starts again
    play(f, "clips", "a.mp4", 2, definitions::paStopFile);
    advance(50);
    EXPECT_EQ(player(f).fileName(), "loop.mp4");
    EXPECT_TRUE(f.curMedia()->isBackground);
}

// The player hears whether the item playing will start again at its end, also when a loop is
// switched on or off while it plays.
TEST_F(Playback, ThePlayerKnowsWhetherTheItemWillPlayAgain) {
    TVLCForm& f = screen(0);
    play(f, "clips", "a.mp4", 2);
    EXPECT_FALSE(player(f).replay_expected);
    f.SetLoop(true);
    EXPECT_TRUE(player(f).replay_expected);
    f.SetLoop(false);
    EXPECT_FALSE(player(f).replay_expected);
}

TEST_F(Playback, PlaylistModeStepsOnAStop) {
    TVLCForm& f = screen(0);
    f.PlayMode().isPlayListMode = true;
    play(f, "clips", QString(), 1);
    EXPECT_EQ(player(f).fileName(), "a.mp4");
    f.stop();
    Pump();
    EXPECT_EQ(player(f).fileName(), "b.mp4");
    finish(f);
    EXPECT_EQ(player(f).fileName(), "c.mp4");
    f.PlayListModeSkip(1);
    Pump();
    EXPECT_EQ(player(f).fileName(), "b.mp4");
}

TEST_F(Playback, StillImageInterruptingAVideo) {
    struct Case {
        int state;
        bool background;
        bool windowVisible;
        bool imageShown;
    } cases[] = {{0, true, true, false}, {1, false, false, true}, {0, false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "state " << c.state << " bg " << c.background);
        TVLCForm& f = screen(4, c.state);
        if (c.background) play(f, "bg", "loop.mp4", 0, definitions::paSetBG);
        play(f, "clips", "a.mp4", 1);
        play(f, "pics", "still.png", 2);  // the player's stop report ends the image at once
        EXPECT_EQ(player(f).stops, 1);
        EXPECT_EQ(f.isVisible(), c.windowVisible);
        EXPECT_EQ(f.Picture().DrawCustomImg, c.imageShown);
        if (c.background) {
            EXPECT_EQ(player(f).fileName(), "loop.mp4");
        }
        forms_.clear();
    }
    TVLCForm& idle = screen(5);  // nothing playing: the image stays until the next item
    play(idle, "pics", "still.png", 2);
    EXPECT_TRUE(idle.Picture().DrawCustomImg);
    EXPECT_TRUE(idle.VLCPanel()->isHidden());
    EXPECT_EQ(player(idle).stops, 0);
    play(idle, "clips", "a.mp4", 2);
    EXPECT_FALSE(idle.Picture().DrawCustomImg);
    EXPECT_FALSE(idle.VLCPanel()->isHidden());
    EXPECT_EQ(player(idle).fileName(), "a.mp4");
}

TEST_F(Playback, EndReportOfTheFileBeforeDoesNotEndTheNewItem) {
    TVLCForm& f = screen(0);
    play(f, "bg", "loop.mp4", 0, definitions::paSetBG);
    media::PostPlayerMessage(&f, media::WM_PLAYER_STATE, 0, static_cast<intptr_t>(media::TVideoState::vsEnded));  // posted as it ended ...
    f.PlayListEx("clips", "a.mp4", -1, 5, definitions::paNormal, 0, QString());                           // ... then a clip started
    Pump();
    EXPECT_EQ(player(f).fileName(), "a.mp4");
    EXPECT_EQ(f.curPriority(), 5);
}

TEST_F(Playback, BadRequestsChangeNothing) {
    TVLCForm& f = screen(0);
    play(f, "clips", "a.mp4", 1);
    EXPECT_FALSE(play(f, "nolist", "a.mp4", 9));
    EXPECT_FALSE(play(f, "clips", "missing.mp4", 9));
    EXPECT_FALSE(play(f, "clips", "../bg/loop.mp4x", 9));
    f.PlayVideoFile(QString(), QString());
    f.JumpForward(50);
    EXPECT_EQ(player(f).plays, QStringList({"a.mp4"}));
    f.Layout().ScreenState = 3;  // a screen in state 3 queues nothing
    EXPECT_TRUE(play(f, "other", "x.mp4", 9));
    EXPECT_EQ(player(f).fileName(), "a.mp4");
}

TEST_F(Playback, DirectPlaysAndTheDelayWait) {
    TVLCForm& f = screen(0);
    f.PlayVideoFile(home_ + "ZNDVideos/Game/other/x.mp4", "NOLOOP");
    Pump();
    EXPECT_EQ(player(f).fileName(), "x.mp4");
    EXPECT_EQ(f.curPriority(), 5);
    EXPECT_FALSE(f.curMedia()->LoopVideo);
    EXPECT_EQ(f.curMedia()->playlist, "Direct");

    QTimer::singleShot(0, [this] { clock_.advance(300); });
    const int64_t before = clock_.monotonicMs();
    f.PlayVideoFile("300", "DELAY");
    EXPECT_GE(clock_.monotonicMs() - before, 300);

    QTimer::singleShot(0, [this] { ctx_.modes.ShuttingDown = true; });
    QTimer::singleShot(0, [this] { clock_.advance(40); });  // the wait notices the shutdown
    f.PlayVideoFile("100000", "DELAY");
    EXPECT_LT(clock_.monotonicMs() - before, 100000);
}

TEST_F(Playback, StatusTextReachesTheServerWindowAndTheSetupClipLoops) {
    QStringList received;
    platform::EndpointServer server("ZNDMainForm", [&](const platform::ReceivedMessage& m) {
        if (m.kind == platform::MessageKind::PipeMsg) received << QString::fromUtf8(m.bytes);
    });
    ASSERT_TRUE(server.listen());
    ctx_.posting.toServer = context::Posting().toServer;  // the real transport
    TVLCForm& f = screen(9);
    f.PlayMode().SendPlayerStatus = true;
    WriteFile(home_ + "ZindoPlayer.mp4", "x");
    f.playtest();
    Pump();
    EXPECT_TRUE(ctx_.modes.ConfigMode);
    EXPECT_EQ(player(f).fileName(), "ZindoPlayer.mp4");
    EXPECT_TRUE(f.curMedia()->isBackground && f.curMedia()->LoopVideo);
    play(f, "clips", "a.mp4", 2);
    for (int i = 0; i < 400 && received.size() < 2; ++i) {  // waits for the socket, not for time
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_EQ(received, QStringList({"{\"MT\":2, \"SN\":9 , \"ST\":0 }", "{\"MT\":2, \"SN\":9 , \"ST\":1 }"}));
    RemovePath(home_ + "ZindoPlayer.mp4");
}

TEST_F(Playback, JumpsStayInsideTheFile) {
    TVLCForm& f = screen(0);
    play(f, "clips", "a.mp4", 1);
    player(f).position_ms = 50000;
    f.JumpForward(50);
    f.JumpBackward(200);
    EXPECT_EQ(player(f).seeks, std::vector<int64_t>({58000, 2000}));
}

TEST_F(Playback, LogLinesOfStartsImagesAndSkips) {
    TVLCForm& f = screen(7);
    testing::LineLogCapture log(home_ + "ZNDVideos/play.log", &clock_);
    const QString dir = (home_ + "ZNDVideos/Game/").toLower();
    play(f, "clips", "a.mp4", 1);
    play(f, "pics", "still.png", 1);
    play(f, "clips", "b.mp4", 1);
    f.PlayListModeSkip(2);
    log.stop();
    const QString stamp = "20260102 03:04:05 ";
    QStringList want{"PlayMedia 7 " + dir + "clips/a.mp4",          "VLC Sent Media 7 " + dir + "clips/a.mp4",
                     "PlayMedia 7 " + dir + "pics/still.png",       "PlayCustomImage 7 " + dir + "pics/still.png",
                     "PlayMedia 7 " + dir + "clips/b.mp4",          "Restore CustomImage 7 " + dir + "clips/b.mp4",
                     "VLC Sent Media 7 " + dir + "clips/b.mp4",     "clips Skip  2",
                     "clips Playlist play  a.mp4",                  "PlayMedia 7 " + dir + "clips/a.mp4",
                     "VLC Sent Media 7 " + dir + "clips/a.mp4"};  // named plays do not move the playlist
    for (QString& w : want) w = stamp + w;
    EXPECT_EQ(log.text().split("\r\n", Qt::SkipEmptyParts), want);
}

TEST_F(Playback, GeometryExtrasSixAndSevenSwitchThePlayerToSoftwareAtOnce) {
    struct Case {
        const char* geometry;
        int parent;
    } cases[] = {{"100,0,0,320,240,7", -1}, {"0,0,0,100,100,6", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry);
        TVLCForm& f = screen(1);
        player(f).driver = video::TZnDDriver::pdOpenGL;  // as a GPU screen's player would be
        play(f, "clips", "a.mp4", 1);
        f.CustomScreenSize(c.geometry);
        EXPECT_EQ(player(f).driver, video::TZnDDriver::pdSoftware);
        EXPECT_EQ(f.FrameState().ParentZnD, c.parent);
        forms_.clear();
    }
}

TEST_F(Playback, WorkspaceRefitStopsThePlayerAndRestartsTheHeadAfter100ms) {
    TVLCForm& f = screen(0);
    f.setWindowRectPx(QRect(0, 0, 1000, 1000));
    play(f, "clips", "a.mp4", 1);
    player(f).position_ms = 4000;
    f.SetWorkspace(1920, 1080);
    Pump();
    EXPECT_EQ(f.windowRectPx(), QRect(0, 0, 1000, 562));
    EXPECT_EQ(player(f).stops, 1);
    EXPECT_EQ(player(f).state, media::TVideoState::vsStopped);
    advance(99);
    EXPECT_EQ(player(f).plays, QStringList({"a.mp4"}));
    advance(1);
    EXPECT_EQ(player(f).plays, QStringList({"a.mp4", "a.mp4"}));  // from its start
    EXPECT_EQ(player(f).position_ms, 0);
    EXPECT_EQ(player(f).state, media::TVideoState::vsPlaying);
    EXPECT_EQ(f.curPriority(), 1);

    f.SetWorkspace(1000, 562);  // the ratio matches now: nothing happens
    advance(200);
    EXPECT_EQ(player(f).stops, 1);

    f.SetWorkspace(4, 3);  // an item started meanwhile is not restarted again
    play(f, "other", "x.mp4", 2);
    advance(200);
    EXPECT_EQ(player(f).plays, QStringList({"a.mp4", "a.mp4", "x.mp4"}));
}

TEST(PictureLimit, SidesAndArea) {
    struct Case {
        QSize size;
        bool tooLarge;
    } cases[] = {{QSize(8192, 8192), false}, {QSize(8193, 10), true}, {QSize(10, 8193), true},
                 {QSize(16000, 16000), true},       {QSize(1920, 1080), false}, {QSize(), false}};
    for (const Case& c : cases) EXPECT_EQ(PictureTooLarge(c.size), c.tooLarge) << c.size.width() << "x" << c.size.height();
}

TEST_F(Playback, APictureAboveTheLimitIsRefusedUndecodedAndLogged) {
    // 16000 x 16000 at one bit per pixel: 32 MB to write once, 1 GB if it were decoded to 32 bits.
    {
        QImage big(16000, 16000, QImage::Format_Mono);
        big.fill(0);
        ASSERT_TRUE(big.save(home_ + "ZNDVideos/Game/pics/big.png"));
    }
    testing::LineLogCapture log(home_ + "ZNDVideos/big.log");
    TVLCForm& f = screen(4);
    play(f, "pics", "big.png", 2);
    log.stop();
    EXPECT_FALSE(f.Picture().DrawCustomImg);
    EXPECT_TRUE(f.Picture().CustomImg.isNull());
    EXPECT_TRUE(log.text().contains("Picture too large (16000x16000 px) "));
    play(f, "pics", "still.png", 3);  // the screen goes on showing pictures of a sane size
    EXPECT_TRUE(f.Picture().DrawCustomImg);
}

TEST_F(Playback, PicturesDecodeOffTheCommandPathAndStaleOnesAreDropped) {
    TVLCForm& f = screen(5);
    EXPECT_TRUE(f.PlayListEx("pics", "still.png", -1, 2, definitions::paNormal, 0, QString()));
    EXPECT_TRUE(f.pictureLoading());  // the command returned before the picture was decoded
    EXPECT_FALSE(f.Picture().DrawCustomImg);
    settle(f);
    EXPECT_TRUE(f.Picture().DrawCustomImg);
    EXPECT_EQ(f.Picture().CustomImg.size(), QSize(32, 16));

    // A second picture asked for, then at once a video: the picture must not come back over
    // the video when its decode ends, and the picture shown before is freed.
    QImage other(8, 8, QImage::Format_RGB32);
    other.fill(Qt::red);
    other.save(home_ + "ZNDVideos/Game/pics/other.png");
    f.PlayListEx("pics", "other.png", -1, 3, definitions::paNormal, 0, QString());
    f.PlayListEx("clips", "a.mp4", -1, 4, definitions::paNormal, 0, QString());
    settle(f);
    for (int i = 0; i < 50; ++i) {  // the stale decode finishes on its own time: let it arrive
        QThread::msleep(2);
        Pump();
    }
    EXPECT_EQ(player(f).fileName(), "a.mp4");
    EXPECT_FALSE(f.Picture().DrawCustomImg);
    EXPECT_TRUE(f.Picture().CustomImg.isNull());
    EXPECT_FALSE(f.VLCPanel()->isHidden());
}

// ---------------------------------------------------------------- volume

TEST_F(Playback, VolumeLevelScale) {
    TVLCForm& f = screen(0);
    struct Case {
        int max, vol, level;
    } cases[] = {{50, 80, 40}, {300, 80, 200}, {100, 0, 1}, {100, 250, 200}, {50, 3, 2}, {50, 5, 2}};
    for (const Case& c : cases) {
        f.Layout().volumeMax = c.max;
        EXPECT_EQ(f.GetVolumeLevel(c.vol), c.level) << c.max << " " << c.vol;
    }
}

TEST_F(Playback, DuckStepsDownAndBack) {
    TVLCForm& a = screen(0);
    TVLCForm& b = screen(1);
    TVLCForm& idle = screen(2);
    media("clips", "-30duck.mp4");
    play(a, "clips", "a.mp4", 1);
    a.SetCurrentVolume(80);
    player(a).volumes.clear();
    EXPECT_TRUE(b.PlayListEx("clips", "-30duck.mp4", -1, 1, definitions::paNormal, 0, QString()));
    Pump();
    EXPECT_TRUE(b.Fader().IsDuckMaster);
    for (int i = 0; i < 12; ++i) advance(100);
    EXPECT_EQ(player(a).volumes, std::vector<int>({75, 70, 65, 60, 55, 50, 45, 40, 35, 30, 25, 24}));
    EXPECT_FALSE(a.videoTimerActive());
    EXPECT_TRUE(player(idle).volumes.empty());  // a screen that is not playing is not ducked

    DuckAllScreens(ctx_.screens, 50, 2);  // ducks do not nest
    EXPECT_EQ(a.Fader().AudioFadeStart, -1);

    player(a).volumes.clear();
    finish(b);  // the master's item ends: every other screen comes back
    EXPECT_FALSE(b.Fader().IsDuckMaster);
    for (int i = 0; i < 10; ++i) advance(100);
    EXPECT_EQ(player(a).volumes, std::vector<int>({30, 36, 42, 48, 54, 60, 66, 72, 78, 80}));
}

TEST_F(Playback, DuckLevelOfAFileName) {
    struct Case {
        const char* path;
        int level;
    } cases[] = {{"/v/-30x.mp4", 30}, {"/v/-00x.mp4", 1}, {"/v/-abx.mp4", 60}, {"/v/x-30.mp4", -1},
                 {"/v/30.mp4", -1},   {"/v/--5.mp4", -5}, {"/v/-7", 7}};
    for (const Case& c : cases) EXPECT_EQ(DuckLevelFromPath(c.path, 60), c.level) << c.path;
}

TEST_F(Playback, FadeOutStopsAndHidesThenTheWindowIsOpaqueAgain) {
    TVLCForm& f = screen(0);
    play(f, "clips", "a.mp4", 1);
    ASSERT_TRUE(f.isVisible());
    f.StartFadeOut(2, 0);
    for (int i = 0; i < 25; ++i) advance(100);
    EXPECT_TRUE(f.isVisible());
    EXPECT_NEAR(f.windowOpacity(), 5 / 255.0, 0.01);
    EXPECT_EQ(player(f).volumes.back(), 2);  // 100 x 5 / 255, rounded
    advance(100);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.curMedia(), nullptr);
    EXPECT_DOUBLE_EQ(f.windowOpacity(), 1.0);
    EXPECT_FALSE(f.videoTimerActive());

    f.StartFadeOut(0, 50);  // a slower interval stays for later duck fades
    EXPECT_EQ(f.videoTimerInterval_ms(), 50);
}

// ---------------------------------------------------------------- frame path

// The player's unturned pictures are shown from its own memory (kept alive, and kept from the
// player's writes, by a reference); turned ones are copied by the quarter-turn routines.
TEST(FramePath, UnturnedPlayerPicturesAreSharedTurnedOnesCopied) {
    AVFrame* av = av_frame_alloc();
    av->format = AV_PIX_FMT_BGRA;
    av->width = 4;
    av->height = 2;
    ASSERT_GE(av_frame_get_buffer(av, 1), 0);
    ASSERT_EQ(av->linesize[0], 16);
    auto* px = reinterpret_cast<uint32_t*>(av->data[0]);
    for (int i = 0; i < 8; ++i) px[i] = 0xFF000000u | static_cast<uint32_t>(i);
    const video::TVideoFrame frame{4, 2, video::kPixelFormatBgra, av->data[0], 0.0, av, 0, 0};
    {
        SoftwareFrames frames;
        ASSERT_TRUE(frames.CopyFrame(frame, 0));
        ASSERT_TRUE(frames.TakeNewFrame());
        EXPECT_TRUE(frames.curFrame->Shares());
        EXPECT_EQ(frames.curFrame->bits(), av->data[0]);
        EXPECT_EQ(frames.curFrame->Image().pixel(3, 1), 0xFF000007u);
        EXPECT_FALSE(av_frame_is_writable(av));  // the player gives this slot other memory
        ASSERT_TRUE(frames.CopyFrame(frame, 180));  // same size, turned: a copy of its own
        EXPECT_FALSE(frames.curFrame->Shares());
        EXPECT_TRUE(av_frame_is_writable(av));
        EXPECT_EQ(frames.curFrame->Image().pixel(0, 0), 0xFF000007u);
        ASSERT_TRUE(frames.CopyFrame(frame, 0));
        EXPECT_TRUE(frames.curFrame->Shares());
    }
    EXPECT_TRUE(av_frame_is_writable(av));  // let go with the bitmap
    const video::TVideoFrame unshared{4, 2, video::kPixelFormatBgra, av->data[0], 0.0, nullptr, 0, 0};
    EXPECT_EQ(SharePicture(unshared), nullptr);
    av_frame_free(&av);
}

TEST_F(Playback, SoftwareFramesTakeANewSizeAtTheNextPaintAndRotate) {
    TVLCForm& f = screen(0);
    ASSERT_EQ(player(f).ZnDDriver(), video::TZnDDriver::pdSoftware);  // no OpenGL on this platform
    play(f, "clips", "a.mp4", 1);
    player(f).deliverFrame(1280, 720, 0xFFFF0000);
    player(f).deliverFrame(1280, 720, 0xFF00FF00);  // the first of the new size still waits: dropped
    Pump();
    EXPECT_TRUE(f.newFrameWaiting());
    EXPECT_TRUE(player(f).queue.Count() == 0);
    (void)f.grab();
    ASSERT_EQ(f.currentFrame()->Width(), 1280);
    EXPECT_EQ(f.currentFrame()->Image().pixel(0, 0), 0xFFFF0000u);
    player(f).deliverFrame(1280, 720, 0xFF0000FF);  // same size: copied straight in
    Pump();
    EXPECT_FALSE(f.newFrameWaiting());
    EXPECT_EQ(f.currentFrame()->Image().pixel(5, 5), 0xFF0000FFu);
    EXPECT_EQ(f.grab().toImage().pixel(480, 135), 0xFF0000FFu);

    // Rotation 90: a 1920 x 1080 frame, left half red and right half blue, is shown from a
    // 1080 x 1920 bitmap turned a quarter clockwise: red on top, blue below.
    TVLCForm& r = screen(1);
    r.Layout().curRotation = 90;
    play(r, "clips", "b.mp4", 1);
    std::vector<uint32_t> halves(1920 * 1080);
    for (size_t i = 0; i < halves.size(); ++i) halves[i] = (i % 1920) < 960 ? 0xFFFF0000 : 0xFF0000FF;
    player(r).deliverPixels(1920, 1080, std::move(halves));
    Pump();
    const QImage shown = r.grab().toImage();
    EXPECT_EQ(r.currentFrame()->Width(), 1080);
    EXPECT_EQ(r.currentFrame()->Height(), 1920);
    EXPECT_EQ(shown.pixel(480, 60), 0xFFFF0000u);
    EXPECT_EQ(shown.pixel(480, 210), 0xFF0000FFu);
}

// The window paints its own background, and skips it only under an opaque frame that covers
// it all: whatever the paint leaves out would keep the previous contents (green here).
TEST_F(Playback, SoftwareFrameLeavesNoStalePixelsWhereItDoesNotCover) {
    TVLCForm& f = screen(0);
    play(f, "clips", "a.mp4", 1);
    auto rendered = [&f] {
        QImage into(f.size(), QImage::Format_RGB32);
        into.fill(Qt::green);
        f.render(&into);
        return into;
    };
    ASSERT_EQ(f.Layout().SetupPositionVLC, f.rect());
    const QPoint corner(f.width() - 1, f.height() - 1), middle(f.width() / 2, f.height() / 2);
    player(f).deliverFrame(f.width(), f.height(), 0xFFFF0000);
    Pump();
    EXPECT_EQ(rendered().pixel(corner), 0xFFFF0000u);

    f.Layout().SetupPositionVLC = QRect(0, 0, f.width() / 2, f.height() / 2);  // the frame covers a quarter
    QImage shown = rendered();
    EXPECT_EQ(shown.pixel(10, 10), 0xFFFF0000u);
    EXPECT_EQ(shown.pixel(corner), 0xFF000000u);

    f.Layout().SetupPositionVLC = f.rect();
    f.FrameState().FadeAlpha = 128;  // fading: the frame over black
    shown = rendered();
    EXPECT_EQ(qGreen(shown.pixel(middle)), 0);
    EXPECT_NEAR(qRed(shown.pixel(middle)), 128, 2);

    f.FrameState().FadeAlpha = 255;
    finish(f);  // no frame any more: all black
    shown = rendered();
    EXPECT_EQ(shown.pixel(middle), 0xFF000000u);
}

TEST_F(Playback, ChildScreenDrawsIntoItsParentUntilItStops) {
    TVLCForm& parent = screen(0);
    TVLCForm& child = screen(6);
    child.FrameState().ParentZnD = 0;
    play(parent, "clips", "a.mp4", 1);
    play(child, "other", "x.mp4", 1);
    EXPECT_FALSE(child.isVisible());  // a child screen's window never shows
    EXPECT_EQ(child.parentScreen(), &parent);
    player(parent).deliverFrame(64, 36, 0xFF000000);
    player(child).deliverFrame(64, 36, 0xFFFFFFFF);
    Pump();
    EXPECT_TRUE(parent.FrameState().hasAniFrame);
    EXPECT_EQ(parent.childFrame()->Width(), 64);
    EXPECT_EQ(parent.grab().toImage().pixel(480, 135), 0xFFFFFFFFu);  // the child's opaque picture on top
    finish(child);
    EXPECT_FALSE(parent.FrameState().hasAniFrame);
    EXPECT_FALSE(child.isVisible());
}

TEST_F(Playback, FadeInRisesByTheStepEveryTick) {
    TVLCForm& f = screen(0);
    f.Layout().FadeStep = 50;
    f.show();  // a hidden window would skip the fade-in
    play(f, "clips", "a.mp4", 1);
    std::vector<int> seen{f.FrameState().FadeAlpha};
    for (int i = 0; i < 6; ++i) {
        advance(50);
        seen.push_back(f.FrameState().FadeAlpha);
    }
    EXPECT_EQ(seen, std::vector<int>({50, 100, 150, 200, 250, 300, 255}));
}

TEST_F(Playback, CloseRequestAndBufferedFile) {
    TVLCForm& f = screen(0);
    play(f, "clips", "a.mp4", 1);
    player(f).buffered = home_ + "ZNDVideos/Game/clips/b.mp4";
    media::PostPlayerMessage(&f, media::WM_PLAYER_STATE, 0, media::kPlayerPlayBuffered);
    Pump();
    EXPECT_EQ(player(f).fileName(), "b.mp4");
    EXPECT_TRUE(player(f).buffered.isEmpty());
    media::PostPlayerMessage(&f, media::WM_PLAYER_STATE, 0, media::kScreenCloseRequest);
    QPointer<TVLCForm> alive(&f);
    forms_.back().release();  // the window closes and frees itself
    Pump();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ctx_.modes.ShuttingDown);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(ctx_.screens.at(0), nullptr);
}

}  // namespace
}  // namespace zindo::screens
