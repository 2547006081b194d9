// Trigger matching and firing against a recording screen and host, with time moved by hand.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/clock.h"
#include "common/line_log.h"
#include "context/driver_context.h"
#include "game/trigger_engine.h"
#include "protocol/command.h"
#include "../support/line_log_capture.h"
#include "../support/null_screen.h"
#include "../support/null_services.h"

using namespace zindo;
using namespace zindo::game;

namespace {

// A Play is one play request as the screen received it. at_ms is the manual clock's time of the
// request, which playTimes collects.
struct Play {
    QString playlist, file;
    int volume, priority, type, seconds;
    bool defaults;  // PlayList (the playlist's own defaults) instead of PlayListEx
    int64_t at_ms;
};

// A screen window that records the plays it is asked for.
class RecordingScreen : public zindo::testing::NullScreen {
public:
    // Only a reference to the clock is kept. In the fixture the clock is declared before the
    // screen, so it outlives it.
    explicit RecordingScreen(const common::Clock& clock) : clock_(clock) {}
    std::vector<Play> plays;
    bool playStarts = true;

    // This call carries only a name and a file. The number fields are recorded as 0, and defaults
    // marks the call.
    void PlayList(const QString& name, const QString& file) override {
        plays.push_back({name, file, 0, 0, 0, 0, true, clock_.monotonicMs()});
    }
    // The return value is what the caller sees as started or refused. Setting playStarts to false
    // simulates a refused play.
    bool PlayListEx(const QString& name, const QString& file, int vol, int prio, int type, int secs,
                    const QString&) override {
        plays.push_back({name, file, vol, prio, type, secs, false, clock_.monotonicMs()});
        return playStarts;
    }

private:
    const common::Clock& clock_;
};

// One sound from a trigger, with name, position text and volume as the request carried them.
struct Sound {
    QString name, position;
    int volume;
};

// The driver core as firing sees it: the 100 ms delay-queue timer that ticks the game's delayed
// firings; and the trigger sounds the context's sound system heard.
class RecordingServices : public zindo::testing::NullServices {
public:
    // The timer runs on the context's clock. Because that clock is manual, ticks happen as the
    // tests advance it.
    RecordingServices(context::DriverContext& ctx) : ctx_(ctx), timer_(ctx.clock.createTimer([this] { tick(); })) {}
    // The fixture sets engine before any tick can run, since tick dereferences it.
    TriggerEngine* engine = nullptr;
    std::vector<Sound> sounds;

    void EnableMsgQTimer() override {
        // The isActive check keeps repeated enables from restarting the running timer.
        if (!timer_->isActive()) timer_->start(100);
    }

private:
    // Each tick counts down 100 ms, the timer's period, and fires every record that falls due.
    void tick() { ctx_.game.DelayedFires().Tick(100, [this](definitions::TZndEvent& r) { engine->FireEvent(r, true); }); }
    context::DriverContext& ctx_;
    std::unique_ptr<common::Timer> timer_;
};

class Triggers : public ::testing::Test {
protected:
    // Members are built in declaration order (dir, clock, ctx, screen, host, engine), not in this
    // list's order. The heard lambda from hearing() reaches host only when a sound is heard, which
    // happens after construction.
    Triggers() : ctx(clock, hearing()), screen(clock), host(ctx), engine(ctx, host) {
        host.engine = &engine;
        // The screen is registered as number 2, the screen field of the records below. Records
        // naming 3, 7 or 25 find no screen.
        ctx.screens.set(2, &screen);
        ctx.log.toMemo = [this](const QString& line) { memo << line; };
    }
    // This body runs before any member is destroyed. screen is destroyed before ctx, so ctx must
    // drop its pointer first.
    ~Triggers() override { ctx.screens.set(2, nullptr); }
    sound::SoundSystemOptions hearing() {
        sound::SoundSystemOptions options;
        // Only requests flagged as trigger sounds are recorded. Any other sound is ignored.
        options.heard = [this](const sound::EffectSoundRequest& r) {
            if (r.trigger) host.sounds.push_back({r.name, r.position, r.volume});
        };
        return options;
    }

    // Loads a game whose triggers file holds these record lines (after a header).
    void load(std::initializer_list<const char*> records) {
        // Every load writes into the same folder, so each load overwrites the files of the one
        // before.
        const QString root = dir.path() + "/g";
        QDir().mkpath(root);
        // The screens file holds a header line and one record, for screen 2.
        write(root + "/screens.znd", "h\r\n2,x,,,0,Show\r\n");
        QByteArray text = "h\r\n";
        for (const char* r : records) text += QByteArray(r) + "\r\n";
        write(root + "/triggers.znd", text);
        // Close comes first, so a load inside a loop replaces the open session. defs from the
        // earlier load is stale after this.
        ctx.game.Close();
        ctx.game.Open(std::make_unique<definitions::TZndInterface>(root, clock));
        defs = ctx.game.Definitions();
    }
    // ASSERT_TRUE in a void helper returns only from write, not from the test.
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Trigger data as intake delivers it: store, then match.
    void report(char letter, int number, int value) {
        // The value is stored before matching so the conditions see it. uint8_t keeps the low
        // byte: 300 becomes 44.
        ctx.switches.Store(QChar(letter), number, uint8_t(value));
        engine.MatchTriggers(defs, QChar(letter), number);
    }
    std::vector<int64_t> playTimes() const {
        std::vector<int64_t> out;
        for (const Play& p : screen.plays) out.push_back(p.at_ms);
        return out;
    }

    // dir is declared first, so it is destroyed last, after the session that reads its files.
    QTemporaryDir dir;
    common::ManualClock clock;
    context::DriverContext ctx;
    RecordingScreen screen;
    RecordingServices host;
    TriggerEngine engine;
    definitions::TZndInterface* defs = nullptr;  // the game session's
    QStringList memo;
};

}  // namespace

TEST_F(Triggers, TwoConditionRecordFiresFromEitherOfItsSwitchesOnly) {
    // The fields checked below are screen 2, playlist Ramp, file r.mp4, volume 90, priority 3,
    // seconds 4 and type SplashReset. The next-to-last field, 0 here, is the rest.
    load({"1,1,Combo,\"D1=1,W5\",2,Ramp,r.mp4,90,3,4,0,0,SplashReset"});
    // The W5 condition holds, but D1=1 does not. G9 is named by no record.
    report('W', 5, 1);  // D1 still 0
    report('G', 9, 1);
    EXPECT_TRUE(screen.plays.empty());
    report('D', 1, 1);
    ASSERT_EQ(screen.plays.size(), 1u);
    const Play& p = screen.plays[0];
    EXPECT_EQ(p.playlist, "Ramp");
    EXPECT_EQ(p.file, "r.mp4");
    EXPECT_EQ(p.volume, 90);
    EXPECT_EQ(p.priority, 3);
    EXPECT_EQ(p.type, definitions::paSplashReset);
    EXPECT_EQ(p.seconds, 4);
    EXPECT_FALSE(p.defaults);
    report('W', 5, 1);  // reported again, unchanged: matching runs on every report
    EXPECT_EQ(screen.plays.size(), 2u);
    report('S', 1, 1);  // both conditions hold, but the record does not name S1
    EXPECT_EQ(screen.plays.size(), 2u);
    EXPECT_EQ(memo, QStringList({"****Fired:   Combo", "****Fired:   Combo"}));
}

// Each record fails a different way. The reports that follow set every switch these records name.
TEST_F(Triggers, RecordsThatCanNeverFire) {
    load({"1,1,FirstFails,\"D1=1,W5\",2,A,,100,0,0,0,0,normal",
          "2,1,Contradiction,\"D3=1,D3=0\",2,A,,100,0,0,0,0,normal",
          "3,1,NoTable,\"X1,W5\",2,A,,100,0,0,0,0,normal",
          "4,1,OutOfRange,\"W5,W2025\",2,A,,100,0,0,0,0,normal",
          "5,1,Empty,,2,A,,100,0,0,0,0,normal",
          "6,1,ValueTooBig,\"W5,D4=300\",2,A,,100,0,0,0,0,normal"});
    report('D', 3, 1);
    report('D', 4, 44);  // 300 stored elsewhere would be 0; nothing can equal 300
    // W5 goes 1, 0, 1, so every record naming W5 is matched three times.
    for (int v : {1, 0, 1}) report('W', 5, v);
    report('D', 3, 0);
    report('X', 1, 1);
    EXPECT_TRUE(screen.plays.empty());
    EXPECT_TRUE(memo.isEmpty());
}

TEST_F(Triggers, SubstringNamingIsKept) {
    // "LW5" is switch L1 in the conditions, yet its name holds "W5,"; "D05" is switch 5 but
    // its name never holds "D5,".
    load({"1,1,Quirk,LW5,2,A,,100,0,0,0,0,normal", "2,1,Zero,D05,2,B,,100,0,0,0,0,normal"});
    report('L', 1, 1);  // L1 is not the name "LW5"
    EXPECT_TRUE(screen.plays.empty());
    // Quirk's one condition, L1, already holds, and W5 reaches Quirk through the text of its name.
    // Zero, which would play B, never fires on the D5 report.
    report('W', 5, 0);
    report('D', 5, 1);
    ASSERT_EQ(screen.plays.size(), 1u);
    EXPECT_EQ(screen.plays[0].playlist, "A");
}

TEST_F(Triggers, RestIsACoolDownInWholeSeconds) {
    load({"1,1,Cool,W5,2,A,,100,0,0,0,10,normal"});
    report('W', 5, 1);
    clock.advance(3000);
    report('W', 5, 1);
    clock.advance(6999);  // 9.999 s after the play
    report('W', 5, 1);
    clock.advance(1);     // 10 s
    report('W', 5, 1);
    clock.advance(11000);
    report('W', 5, 1);
    // Rest 10 gives a 10000 ms cool-down. Plays happen at 0, at 10000 (the report at 9999 was
    // blocked) and at 21000.
    EXPECT_EQ(playTimes(), (std::vector<int64_t>{0, 10000, 21000}));
}

TEST_F(Triggers, RefusedPlayStillStartsTheCoolDown) {
    load({"1,1,Cool,W5,2,A,,100,0,0,0,5,normal"});
    screen.playStarts = false;
    report('W', 5, 1);
    clock.advance(1000);
    report('W', 5, 1);
    // The refused play at 0 still starts the 5 s cool-down, so the report at 1000 plays nothing.
    EXPECT_EQ(screen.plays.size(), 1u);
}

TEST_F(Triggers, NegativeRestDelaysOnTheTimerTick) {
    struct Case {
        int rest;
        int64_t quiet_until_ms;  // no play at this time
        int64_t played_by_ms;    // the play has happened at this time
    } cases[] = {
        {-2, 2000, 2100},  // seconds; a count of exactly 0 waits one more tick
        {-150, 100, 200},  // milliseconds from -99 down
        {-99, 0, 100},
        {-98, 97900, 98100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest);
        screen.plays.clear();
        // A single record with the case's rest in the rest field.
        const QByteArray line = "1,1,Later,W5,2,A,,100,0,0,0," + QByteArray::number(c.rest) + ",normal";
        load({line.constData()});
        // The clock keeps running across cases, so times are measured from t0.
        const int64_t t0 = clock.monotonicMs();
        report('W', 5, 1);
        EXPECT_TRUE(screen.plays.empty());
        EXPECT_EQ(memo.last(), "****Fired:   Later");
        clock.advance(c.quiet_until_ms / 2);
        report('W', 5, 1);  // pending: adds nothing
        // A record already waiting is not queued a second time.
        EXPECT_EQ(ctx.game.DelayedFires().size(), 1u);
        clock.advance(c.quiet_until_ms - c.quiet_until_ms / 2);
        EXPECT_TRUE(screen.plays.empty());
        clock.advance(c.played_by_ms - c.quiet_until_ms);
        ASSERT_EQ(screen.plays.size(), 1u);
        EXPECT_EQ(screen.plays[0].at_ms - t0, c.played_by_ms);
        EXPECT_TRUE(ctx.game.DelayedFires().empty());
        // Firing from the queue clears the record's pending delay.
        EXPECT_EQ(defs->tEvents[0]->FireDelayMS, 0);
        // The queue is emptied so the next case, which loads another session, starts with nothing
        // pending.
        ctx.game.DelayedFires().Clear();
    }
}

TEST_F(Triggers, CounterPlaysOnTheFirstOfEveryN) {
    load({"1,1,Every3,W5,2,A,,100,0,0,3,0,normal", "2,1,Never,D1,2,B,,100,0,0,1,0,normal"});
    std::vector<int> played;
    for (int firing = 1; firing <= 9; ++firing) {
        const size_t before = screen.plays.size();
        report('W', 5, 1);
        if (screen.plays.size() > before) played.push_back(firing);
        report('D', 1, 1);
    }
    // Counter 3 plays on firings 1, 4 and 7 of nine. The record with counter 1 plays on none,
    // which the next check shows.
    EXPECT_EQ(played, (std::vector<int>{1, 4, 7}));
    for (const Play& p : screen.plays) EXPECT_EQ(p.playlist, "A");
}

TEST_F(Triggers, PositionalSoundPlaysOnEveryMatch) {
    load({"1,1,Bumper,S3,2,Sounds,bump.wav,70,0,0,\"10,20,0\",5,PlaySSF",
          "2,1,NoScreen,S3,7,Sounds,x.wav,70,0,0,\"1,2,3\",0,PlaySSF",
          "3,1,NoPlaylist,S3,2,,y.wav,70,0,0,\"1,2,3\",0,PlaySSF"});
    for (int i = 0; i < 3; ++i) {
        report('S', 3, 1);
        clock.advance(1000);  // well inside the 5 s rest: sounds never start the cool-down
    }
    // Only Bumper is heard. The records naming screen 7 or an empty playlist give no sound.
    ASSERT_EQ(host.sounds.size(), 3u);
    for (const Sound& s : host.sounds) {
        EXPECT_EQ(s.name, "bump.wav");
        EXPECT_EQ(s.position, "10,20,0");
        EXPECT_EQ(s.volume, 70);
    }
    EXPECT_TRUE(screen.plays.empty());
}

TEST_F(Triggers, UseDefsPlaysWithThePlaylistDefaults) {
    // A final field of 1 selects PlayList. The volume 50 and the 9s are not passed on.
    load({"1,1,Defaults,W5,2,A,a.mp4,50,9,9,0,10,Loop,1"});
    report('W', 5, 1);
    report('W', 5, 1);  // the cool-down applies to these plays too
    ASSERT_EQ(screen.plays.size(), 1u);
    EXPECT_TRUE(screen.plays[0].defaults);
    EXPECT_EQ(screen.plays[0].playlist, "A");
    EXPECT_EQ(screen.plays[0].file, "a.mp4");
}

TEST_F(Triggers, MissingScreenOrPlaylistIsIgnored) {
    load({"1,1,Gone,W5,3,A,,100,0,0,0,0,normal", "2,1,Bad,W5,25,A,,100,0,0,0,0,normal",
          "3,1,NoList,W5,2,,,100,0,0,0,-1,normal", "4,1,Fine,W5,2,B,,-1,0,0,0,0,normal"});
    report('W', 5, 1);
    ASSERT_EQ(screen.plays.size(), 1u);
    EXPECT_EQ(screen.plays[0].playlist, "B");
    EXPECT_EQ(screen.plays[0].volume, -1);
    // NoList's negative rest left nothing queued, because it had no playlist to play.
    EXPECT_TRUE(ctx.game.DelayedFires().empty());
    EXPECT_EQ(memo.size(), 4);  // matching reports every record whose conditions held
}

TEST_F(Triggers, LogAndMemoLinesOfAPlay) {
    load({"1,1,\"Ramp Shot\",W5,2,A,,100,0,0,0,0,normal"});
    zindo::testing::LineLogCapture log(dir.path() + "/ZINDO.LOG", &clock);
    // DebugMemo adds the PlayFile memo line for the play that started.
    ctx.log.DebugMemo = true;
    report('W', 5, 1);
    screen.playStarts = false;
    // This play is refused: it adds a Fired memo line but no log line.
    report('W', 5, 1);
    log.stop();
    EXPECT_EQ(log.text(), "20260102 03:04:05 B2S Event Fired ** Ramp Shot\r\n");
    EXPECT_EQ(memo, QStringList({"PlayFile: Ramp Shot", "****Fired:   Ramp Shot", "****Fired:   Ramp Shot"}));
}

TEST_F(Triggers, NothingWithoutDefinitions) {
    ctx.switches.Store('W', 5, 1);
    // Without definitions, matching does nothing.
    engine.MatchTriggers(nullptr, 'W', 5);
    EXPECT_TRUE(screen.plays.empty());
}

// Letters D, E, G, L, M, S and W each hold numbers 0 to 2024. An unknown letter or a number out of
// range is refused on store and reads as 0.
TEST(SwitchTablesTest, LettersAndRange) {
    definitions::SwitchTables t;
    for (char l : {'D', 'E', 'G', 'L', 'M', 'S', 'W'}) {
        EXPECT_TRUE(t.Store(QChar(l), 2024, 7)) << l;
        EXPECT_EQ(t.Value(QChar(l), 2024), 7);
        EXPECT_EQ(t.Value(QChar(l), 0), 0);
    }
    EXPECT_FALSE(t.Store('d', 1, 1));  // a lower-case letter is another letter
    EXPECT_FALSE(t.Store('X', 1, 1));
    EXPECT_FALSE(t.Store('D', 2025, 1));
    EXPECT_FALSE(t.Store('D', -1, 1));
    EXPECT_FALSE(t.Value('X', 1));
    EXPECT_FALSE(t.Value('D', 2025));
}

// Form: '*', a letter, a number, '=', a value. A value outside 0–255 or not a number reads as 0.
// Any letter is read here, although the tables refuse X. A number outside 0–2024, a missing value
// or an overflowing number is not read at all.
TEST(TriggerDataText, LetterNumberAndValue) {
    struct Case {
        const char* text;
        bool read;
        char16_t letter;
        int number;
        int value;
    } cases[] = {
        {"*W25=1", true, u'W', 25, 1},      {"*L2024=255", true, u'L', 2024, 255}, {"*S12=300", true, u'S', 12, 0},
        {"*S12=-1", true, u'S', 12, 0},     {"*X3=x", true, u'X', 3, 0},           {"*W2025=1", false, 0, 0, 0},
        {"*D-1=4", false, 0, 0, 0},         {"*D12=", false, 0, 0, 0},             {"*D12", false, 0, 0, 0},
        {"*=5", false, 0, 0, 0},            {"*", false, 0, 0, 0},                 {"", false, 0, 0, 0},
        {"*W99999999999=1", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto r = protocol::ReadSwitchReport(QString::fromUtf8(c.text));
        ASSERT_EQ(r.has_value(), c.read) << c.text;
        if (!r) continue;
        EXPECT_EQ(r->letter, QChar(c.letter)) << c.text;
        EXPECT_EQ(r->number, c.number) << c.text;
        EXPECT_EQ(r->value, c.value) << c.text;
    }
}

// Rests from -1 to -98 are seconds, times 1000. From -99 down the magnitude is milliseconds.
// INT_MIN has no positive int, so the result is INT_MAX.
TEST(DelayForRest, SecondsAboveMinus99) {
    EXPECT_EQ(TriggerEngine::DelayMsForRest(-1), 1000);
    EXPECT_EQ(TriggerEngine::DelayMsForRest(-5), 5000);
    EXPECT_EQ(TriggerEngine::DelayMsForRest(-98), 98000);
    EXPECT_EQ(TriggerEngine::DelayMsForRest(-99), 99);
    EXPECT_EQ(TriggerEngine::DelayMsForRest(-250), 250);
    EXPECT_EQ(TriggerEngine::DelayMsForRest(INT_MIN), INT_MAX);
}
