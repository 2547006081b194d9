// The play queue on its own, without a window or a player: which requests it admits, how it
// queues by play action, what follows the end of an item, stops and the background.
#include <gtest/gtest.h>

#include <QDateTime>
#include <memory>

#include "screens/play_queue.h"

namespace zindo::screens {
namespace {

// A fixed start time; `now_` begins here, so stamps such as `LastPlayedTime` can be compared
// exactly.
const QDateTime kStart(QDate(2026, 1, 2), QTime(3, 4, 5));

class Queue : public ::testing::Test {
protected:
    void SetUp() override {
        // Each list's last play lies a day before `kStart`, so the first request on it is never
        // inside its 2 s rest interval.
        clips_.RestInterval = 2;
        clips_.LastPlayedTime = kStart.addDays(-1);
        other_.RestInterval = 2;
        other_.LastPlayedTime = kStart.addDays(-1);
        // A request volume of -1 falls back to this playlist default (see the volume test).
        other_.DefVolume = 70;
    }
    // A request as the window makes it; true when it was queued and started at once.
    PlayDecision decide(TPlayList& list, const QString& file, int prio, int action = definitions::paNormal, int secs = 0,
                        int volume = -1) {
        // Names the request's playlist after the fixture list passed in and prefixes the file with
        // "/m/", which `current()` strips again; the braces follow the request order playlist,
        // path, volume, priority, action, seconds.
        return q_.Decide({&list == &clips_ ? "clips" : "other", "/m/" + file, volume, prio, action, secs}, list, now_,
                         100);
    }
    // Decides and queues; the started item becomes current. Returns the verdict.
    PlayVerdict play(TPlayList& list, const QString& file, int prio, int action = definitions::paNormal, int secs = 0) {
        PlayDecision d = decide(list, file, prio, action, secs);
        // Only a Queue verdict is handed to `Add`, which runs with `state_` 0; StartHead means the
        // new item is first in line, so it is taken as the window would when its player starts.
        if (d.verdict == PlayVerdict::Queue && q_.Add(std::move(d.item), state_) == QueueOutcome::StartHead)
            started();
        return d.verdict;
    }
    void started() {
        // Taking the head makes its priority the one later `Decide` calls are measured against.
        TCurMedia* item = q_.TakeHead();
        q_.curPriority = item->Priority;
    }
    // `mid(3)` drops the "/m/" prefix added in `decide`, so tests compare bare file names.
    QString current() const { return q_.current() ? q_.current()->playfile.mid(3) : QString(); }
    // The current item ended: the next step, with item 0 started when it says so.
    NextStep end() {
        // Like `play`, only a StartHead step makes item 0 current; Idle and Nothing leave
        // `curPriority` as it was.
        const NextStep step = q_.Next(now_, 100);
        if (step == NextStep::StartHead) started();
        return step;
    }

    PlayQueue q_;
    TPlayList clips_;
    TPlayList other_;
    QDateTime now_ = kStart;
    int state_ = 0;
};

TEST_F(Queue, PriorityRulesAgainstTheItemPlaying) {
    struct Case {
        int playing, priority, action;
        PlayVerdict verdict;
    } cases[] = {
        {3, 5, definitions::paNormal, PlayVerdict::Queue},        {3, 2, definitions::paNormal, PlayVerdict::Refused},
        {3, 3, definitions::paSkipSamePrty, PlayVerdict::Refused}, {3, 3, definitions::paLoop, PlayVerdict::Queue},
        {3, 1, definitions::paQueueAlways, PlayVerdict::Queue},   {3, 0, definitions::paStopPlayer, PlayVerdict::StopAll},
        {3, 3, definitions::paStopPlayer, PlayVerdict::Queue},    {2, 3, definitions::paStopPlayer, PlayVerdict::StopAll},
        {3, 999, definitions::paNormal, PlayVerdict::StopAll},    {3, 1, definitions::paStopFile, PlayVerdict::StopFile},
    };
    // A stop request that does not win is an ordinary request of its priority.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.playing << " vs " << c.priority << " action " << c.action);
        // A fresh queue per case, so the item from the case before does not stay in it; the
        // request goes to `other_`, so `clips_`' rest interval is not involved.
        q_ = PlayQueue{};
        ASSERT_EQ(play(clips_, "a.mp4", c.playing, definitions::paLoop), PlayVerdict::Queue);
        EXPECT_EQ(decide(other_, "x.mp4", c.priority, c.action).verdict, c.verdict);
    }
}

TEST_F(Queue, QueueAlwaysTakesThePlayingPriority) {
    play(clips_, "a.mp4", 4);
    PlayDecision d = decide(other_, "x.mp4", 1, definitions::paQueueAlways);
    ASSERT_TRUE(d.item);
    EXPECT_EQ(d.item->Priority, 4);
}

TEST_F(Queue, OnlyTheBackgroundPlayingAcceptsAnyPriority) {
    play(clips_, "bg.mp4", 0, definitions::paSetBG);
    q_.curPriority = 7;  // left over from an item before: reset when only the background plays
    EXPECT_EQ(play(other_, "x.mp4", 1), PlayVerdict::Queue);
    EXPECT_EQ(current(), "x.mp4");
}

TEST_F(Queue, RestIntervalRefusesOnlyPlainRequestsOfTheSamePriority) {
    ASSERT_EQ(play(clips_, "a.mp4", 0), PlayVerdict::Queue);
    // Queueing a plain request stamps the list's last play with the decision time.
    EXPECT_EQ(clips_.LastPlayedTime, now_);
    EXPECT_EQ(decide(clips_, "b.mp4", 0).verdict, PlayVerdict::Refused);
    EXPECT_EQ(decide(clips_, "b.mp4", 0, definitions::paLoop).verdict, PlayVerdict::Queue);
    EXPECT_EQ(decide(clips_, "b.mp4", 2).verdict, PlayVerdict::Queue);
    // At exactly `RestInterval` seconds later the same priority is admitted again, so the refusal
    // holds only while fewer seconds have passed.
    now_ = now_.addSecs(2);
    EXPECT_EQ(decide(clips_, "b.mp4", 0).verdict, PlayVerdict::Queue);
}

TEST_F(Queue, SpecialFoldersAreNotQueued) {
    struct Case {
        const char* folder;
        PlayVerdict verdict;
    } cases[] = {{"ZndFrames", PlayVerdict::FramePicture},
                 {"zndalphas", PlayVerdict::OverlayPicture},
                 {"ZNDOVERLAYS", PlayVerdict::OverlayPicture},
                 {"zndShapes", PlayVerdict::ShapeMask}};
    // The folder names appear in mixed letter case and still map to their verdicts; none of these
    // requests enters the queue.
    for (const Case& c : cases) {
        EXPECT_EQ(q_.Decide({c.folder, "/m/f.png", -1, 1, definitions::paNormal, 0}, other_, now_, 100).verdict, c.verdict)
            << c.folder;
    }
    EXPECT_EQ(q_.size(), 0);
}

TEST_F(Queue, VolumeDefaultsToThePlaylistsAndIsClamped) {
    struct Case {
        int asked, got;
    } cases[] = {{-1, 70}, {0, 1}, {-5, 1}, {250, 200}, {80, 80}};
    for (const Case& c : cases) {
        PlayDecision d = decide(other_, "x.mp4", 1, definitions::paLoop, 0, c.asked);
        ASSERT_TRUE(d.item);
        EXPECT_EQ(d.item->Volume, c.got) << c.asked;
    }
}

TEST_F(Queue, TheFilePlayingIsNotRestartedAndStateThreeQueuesNothing) {
    play(clips_, "a.mp4", 3);
    // The same file in other letter case counts as the file playing, so even a higher priority
    // loop is discarded.
    PlayDecision same = decide(clips_, "A.MP4", 6, definitions::paLoop);
    EXPECT_EQ(q_.Add(std::move(same.item), 0), QueueOutcome::Discarded);
    EXPECT_EQ(q_.Add(std::make_unique<TCurMedia>(100), 0), QueueOutcome::Discarded);  // no file
    PlayDecision other = decide(other_, "x.mp4", 6);
    // With state 3 passed to `Add`, even an admitted item is discarded.
    EXPECT_EQ(q_.Add(std::move(other.item), 3), QueueOutcome::Discarded);
    EXPECT_EQ(current(), "a.mp4");
    EXPECT_EQ(q_.curPriority, 3);
}

TEST_F(Queue, SplashesKeepTheInterruptedItemBehindThem) {
    for (int action : {definitions::paSplashResume, definitions::paSplashReset}) {
        SCOPED_TRACE(action);
        q_ = PlayQueue{};
        play(clips_, "a.mp4", 1);
        // The interrupted item's position is set so the splash can keep it; only SplashResume
        // marks it to resume there.
        q_.current()->curPosition = 12300;
        play(other_, "x.mp4", 2, action);
        ASSERT_EQ(q_.size(), 2);
        EXPECT_EQ(current(), "x.mp4");
        EXPECT_EQ(q_.at(1)->resume, action == definitions::paSplashResume);
        EXPECT_EQ(end(), NextStep::StartHead);
        EXPECT_EQ(current(), "a.mp4");
    }
}

TEST_F(Queue, QueuedItemsWaitAndExpireByTheirRequestTime) {
    play(clips_, "a.mp4", 3);
    // A same-priority item for 5 s waits behind the playing one instead of starting.
    PlayDecision d = decide(other_, "x.mp4", 3, definitions::paQueueSameP, 5);
    EXPECT_EQ(q_.Add(std::move(d.item), 0), QueueOutcome::Waiting);
    EXPECT_EQ(current(), "a.mp4");
    // 3 s after the request it is still inside its 5 s, so the end of a.mp4 starts it.
    now_ = now_.addSecs(3);
    EXPECT_EQ(end(), NextStep::StartHead);
    EXPECT_EQ(current(), "x.mp4");

    q_ = PlayQueue{};
    play(clips_, "b.mp4", 3, definitions::paLoop);
    d = decide(other_, "x.mp4", 3, definitions::paQueueSameP, 5);
    q_.Add(std::move(d.item), 0);
    // 6 s exceed the 5 s counted from the request; with the loop off the looping b.mp4 does not
    // restart either.
    now_ = now_.addSecs(6);
    q_.SetLoop(false);
    EXPECT_EQ(end(), NextStep::Idle);  // ran out while waiting: dropped without playing
    EXPECT_EQ(q_.current(), nullptr);
    EXPECT_EQ(q_.size(), 0);
}

TEST_F(Queue, EndOfAnItemLoopsReturnsToTheBackgroundOrGoesIdle) {
    play(clips_, "bg.mp4", 0, definitions::paSetBG);
    EXPECT_EQ(q_.background().playfile, "/m/bg.mp4");
    play(other_, "x.mp4", 2, definitions::paLoop);
    // With the loop still on, the end of x.mp4 restarts the same item.
    EXPECT_EQ(end(), NextStep::StartHead);  // a loop starts again
    EXPECT_EQ(current(), "x.mp4");
    q_.SetLoop(false);
    // With the loop off the recorded background becomes current again, marked as background and
    // looping, and counts as no video playing.
    EXPECT_EQ(end(), NextStep::StartHead);
    EXPECT_EQ(current(), "bg.mp4");
    EXPECT_TRUE(q_.current()->isBackground && q_.current()->LoopVideo);
    EXPECT_FALSE(q_.VideoPlaying());

    q_.SetBackground(true, 0);
    q_.SetLoop(false);
    EXPECT_EQ(end(), NextStep::Idle);
    EXPECT_EQ(end(), NextStep::Nothing);  // no current item any more
}

TEST_F(Queue, StoppedFilesAndForcedStops) {
    play(clips_, "a.mp4", 3);
    PlayDecision d = decide(other_, "x.mp4", 3, definitions::paQueueSameP);
    q_.Add(std::move(d.item), 0);
    // The stop matches the waiting item's path despite the different letter case and only disables
    // it; removal happens at the next end.
    q_.StopFile("/M/X.MP4");
    EXPECT_TRUE(q_.at(1)->Disabled);
    EXPECT_EQ(end(), NextStep::Idle);  // the stopped waiting item is dropped

    play(clips_, "b.mp4", 3, definitions::paLoop);
    d = decide(other_, "x.mp4", 3, definitions::paQueueSameP);
    q_.Add(std::move(d.item), 0);
    // A forced stop drops the waiting item, resets the priority and turns off the loop of the item
    // left.
    q_.ClearForStop();
    EXPECT_EQ(q_.curPriority, 0);
    EXPECT_EQ(q_.size(), 1);
    EXPECT_FALSE(q_.current()->LoopVideo);
}

TEST_F(Queue, StillImageLeavesTheQueueButStaysCurrent) {
    play(clips_, "still.png", 1, definitions::paLoop);
    // The still image leaves the queue but stays current, so `end` decides from its loop flag
    // alone.
    q_.HoldHeadAsImage();
    EXPECT_EQ(q_.size(), 0);
    EXPECT_TRUE(q_.CurrentIsImage());
    EXPECT_EQ(end(), NextStep::Nothing);  // a looping still image stays
    q_.SetLoop(false);
    EXPECT_EQ(end(), NextStep::Idle);
    EXPECT_EQ(q_.current(), nullptr);
}

TEST_F(Queue, BackgroundIsNotKeptByPopUpScreens) {
    play(clips_, "a.mp4", 1);
    for (int state : {0, 1, 2}) {
        q_.SetBackground(false, state);
        // Only state 0 records the current item as background; states 1 and 2 leave it empty.
        EXPECT_EQ(q_.background().playfile.isEmpty(), state != 0) << state;
    }
}

}  // namespace
}  // namespace zindo::screens
