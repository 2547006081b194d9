// Loading a game's screens, playlists and triggers files and preparing trigger conditions.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/clock.h"
#include "common/line_log.h"
#include "definitions/game_definitions.h"
#include "../support/line_log_capture.h"

using namespace zindo;
using namespace zindo::definitions;

namespace {

// A failed ASSERT here leaves only this helper, not the calling test. QFile's destructor closes
// the file.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A line end follows every line, including the last one, so lines({"h","x"}) gives "h\r\nx\r\n".
// Passing "\n" as the line end gives LF files.
QByteArray lines(std::initializer_list<const char*> ls, const char* eol = "\r\n") {
    QByteArray out;
    for (const char* l : ls) out += QByteArray(l) + eol;
    return out;
}

// Each test gets its own temporary folder, and a manual clock keeps any time the definitions read
// fixed.
class GameFolder : public ::testing::Test {
protected:
    // The folder is not created here. write() makes it, and some tests rely on it being absent.
    QString root() const { return dir.path() + "/ZNDVideos/Game"; }
    // The folder as the driver names it: Windows separators.
    QString windowsRoot() const { return QString(root()).replace('/', '\\'); }
    void write(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(root());
        writeBytes(root() + "/" + name, bytes);
    }
    QTemporaryDir dir;
    common::ManualClock clock;
};

}  // namespace

// A leading sign and leading blanks are accepted, while trailing blanks, stray characters, an
// empty text and a lone sign are not. The range is exactly int: 2147483648 is refused.
TEST(DecimalInt, AcceptsOnlyWholeDecimalIntegers) {
    struct Case {
        const char* text;
        std::optional<int> want;
    } cases[] = {
        {"0", 0},         {"42", 42},      {"-7", -7},       {"+3", 3},         {" 12", 12},
        {"", {}},         {"-", {}},       {"12 ", {}},      {"1x", {}},        {"$10", {}},
        {"2147483647", 2147483647},        {"-2147483648", INT_MIN},            {"2147483648", {}},
        {"99999999999999999999", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseDecimalInt(c.text), c.want) << c.text;
}

TEST(ScreenLine, FieldsDefaultsAndTheUnquotedBlankSplit) {
    // The unquoted blank splits "Topper Screen", so every later column shifts.
    auto split = ParseScreenLine("0,Topper Screen,Attract,,0,Show");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->Des, "Topper");
    EXPECT_EQ(split->playlist, "Screen");
    EXPECT_EQ(split->playfile, "Attract");
    EXPECT_EQ(split->isTrans, 0);
    EXPECT_EQ(split->active, "0");
    EXPECT_EQ(split->VolumeMax, 100);  // "Show" is not an integer

    // Quoting gives six fields, so VolumeMax falls back to 100 and customLocation to empty.
    auto quoted = ParseScreenLine("0,\"Topper Screen\",Attract,,0,Show");
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->Number, 0);
    EXPECT_EQ(quoted->Des, "Topper Screen");
    EXPECT_EQ(quoted->playlist, "Attract");
    EXPECT_EQ(quoted->playfile, "");
    EXPECT_EQ(quoted->active, "Show");
    EXPECT_EQ(quoted->VolumeMax, 100);
    EXPECT_EQ(quoted->customLocation, "");

    // A Number that is not an integer defaults to 5. The quoted eighth column keeps its commas as
    // the custom location.
    auto full = ParseScreenLine("x,DMD,Attract,intro.mp4,1,ForceOn,80,\"10,20,640,480\"");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->Number, 5);
    EXPECT_EQ(full->playfile, "intro.mp4");
    EXPECT_EQ(full->isTrans, 1);
    EXPECT_EQ(full->VolumeMax, 80);
    EXPECT_EQ(full->customLocation, "10,20,640,480");

    // Lines with fewer than six fields, including the empty line, are rejected.
    EXPECT_FALSE(ParseScreenLine("0,DMD,Attract,,0"));
    EXPECT_FALSE(ParseScreenLine(""));
}

TEST(PlayListLine, FieldsDefaultsAndMinimum) {
    auto p = ParsePlayListLine("2,Attract,\"Attract mode\",1,10,80,3");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ScreenN, 2);
    EXPECT_EQ(p->pFolder, "Attract");
    EXPECT_EQ(p->Des, "Attract mode");
    EXPECT_EQ(p->Sort, 1);
    EXPECT_EQ(p->Rest, 10);
    EXPECT_EQ(p->Volume, 80);
    EXPECT_EQ(p->priority, 3);

    // Each non-integer column takes its default: ScreenN 5, Sort 0, Rest 30, Volume 100 and
    // priority 0. Text columns stay as written.
    auto bad = ParsePlayListLine("a,Attract,x,b,c,d,e");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->ScreenN, 5);
    EXPECT_EQ(bad->Sort, 0);
    EXPECT_EQ(bad->Rest, 30);
    EXPECT_EQ(bad->Volume, 100);
    EXPECT_EQ(bad->priority, 0);

    // A playlist line needs seven fields, so six are refused.
    EXPECT_FALSE(ParsePlayListLine("2,Attract,x,1,10,80"));
}

TEST(EventLine, ColumnsDefaultsAndAcceptance) {
    // Thirteen fields are the minimum, and an optional fourteenth sets useDefs. An empty volume
    // gives -1, while a non-integer volume gives 100. The active column is on for "1" and "01" and
    // off for "0" and "yes", but inactive lines are still accepted here. A play-type word in the
    // wrong case, such as "loop", gives paNormal.
    const int64_t now_ms = 5000;
    struct Case {
        const char* line;
        bool accepted;
        bool active;
        int volume;
        int useDefs;
        int playType;
    } cases[] = {
        {"7,1,Ramp,\"D1=1,W5\",2,Ramp,r.mp4,90,3,4,0,10,SplashReset,1", true, true, 90, 1, paSplashReset},
        {"7,1,Ramp,W5,2,Ramp,r.mp4,,3,4,0,10,normal", true, true, -1, 0, paNormal},      // 13 fields; empty volume
        {"7,1,Ramp,W5,2,Ramp,r.mp4,abc,3,4,0,10,Loop,0", true, true, 100, 0, paLoop},   // bad volume: default
        {"7,1,Ramp,W5,2,Ramp,r.mp4,90,3,4,0,10", false, false, 0, 0, 0},                // 12 fields
        {"7,0,Ramp,W5,2,Ramp,r.mp4,90,3,4,0,10,normal", true, false, 90, 0, 0},
        {"7,yes,Ramp,W5,2,Ramp,r.mp4,90,3,4,0,10,normal", true, false, 90, 0, 0},
        {"7,01,Ramp,W5,2,Ramp,r.mp4,90,3,4,0,10,loop", true, true, 90, 0, paNormal},   // words are case-sensitive
        {"7,1,Ramp,W5,2,Ramp,r.mp4,90,3,4,0,10,CustomFunc", true, true, 90, 0, paCustomFunc},
        {"7,1,Ramp,W5,2,Ramp,r.mp4,90,3,4,0,10,QueueAlways", true, true, 90, 0, paQueueAlways},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto e = ParseEventLine(c.line, now_ms);
        ASSERT_EQ(bool(e), c.accepted);
        // A refused line has no record to check, so the loop moves on.
        if (!e) continue;
        EXPECT_EQ(e->active, c.active);
        EXPECT_EQ(e->Volume, c.volume);
        EXPECT_EQ(e->useDefs, c.useDefs);
        EXPECT_EQ(e->PlayType, c.playType);
        // Every record starts as if last played one day earlier: 5000 − 86,400,000 = −86,395,000
        // ms.
        EXPECT_EQ(e->LastPlayed_ms, now_ms - 86400000);
        EXPECT_EQ(e->ResetCounter, 0);
        EXPECT_EQ(e->FireDelayMS, 0);
    }

    // The column order is Id, active, Des, Trigger, ScreenN, playlist, playfile, Volume, priority,
    // Length, Counter, Rest, PlayType and useDefs.
    auto full = ParseEventLine("12,1,Ramp,\"D1=1,W5\",2,Ramp,r.mp4,90,3,4,2,-5,Loop,0", now_ms);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->Id, 12);
    EXPECT_EQ(full->Des, "Ramp");
    EXPECT_EQ(full->Trigger, "D1=1,W5");
    EXPECT_EQ(full->ScreenN, 2);
    EXPECT_EQ(full->playlist, "Ramp");
    EXPECT_EQ(full->playfile, "r.mp4");
    EXPECT_EQ(full->priority, 3);
    EXPECT_EQ(full->Length, 4);
    EXPECT_EQ(full->Counter, 2);
    EXPECT_EQ(full->Rest, -5);

    // A positional sound carries its position in the counter column, which becomes Des.
    auto ssf = ParseEventLine("3,1,Bumper,S3,1,Sounds,bump.wav,70,0,0,\"10,20,0\",0,PlaySSF", now_ms);
    ASSERT_TRUE(ssf);
    EXPECT_EQ(ssf->PlayType, paPlaySSF);
    EXPECT_EQ(ssf->Des, "10,20,0");
    EXPECT_EQ(ssf->Counter, 0);
}

// Codes 0 to 12 except 10 each have one exact word. A different case, an empty word or a digit
// text all fall back to 0.
TEST(PlayTypeWords, ExactWordsOnly) {
    const std::pair<const char*, int> words[] = {
        {"normal", 0},      {"Loop", 1},       {"SplashReset", 2},  {"SplashResume", 3}, {"StopPlayer", 4},
        {"StopFile", 5},    {"SetBG", 6},      {"PlaySSF", 7},      {"SkipSamePrty", 8}, {"CustomFunc", 9},
        {"QueueSameP", 11}, {"QueueAlways", 12}, {"Normal", 0},     {"", 0},             {"10", 0},
    };
    for (const auto& [w, code] : words) EXPECT_EQ(PlayTypeCode(w), code) << w;
}

// The triggers file and the screens share one set of play actions: each word gives the action
// a screen acts on, and the playlist-mode step has no word.
TEST(PlayTypeWords, NameTheActionsScreensPlay) {
    const std::pair<const char*, PlayAction> words[] = {
        {"normal", paNormal},          {"Loop", paLoop},           {"SplashReset", paSplashReset},
        {"SplashResume", paSplashResume}, {"StopPlayer", paStopPlayer}, {"StopFile", paStopFile},
        {"SetBG", paSetBG},            {"PlaySSF", paPlaySSF},     {"SkipSamePrty", paSkipSamePrty},
        {"CustomFunc", paCustomFunc},  {"QueueSameP", paQueueSameP}, {"QueueAlways", paQueueAlways},
    };
    for (const auto& [w, action] : words) EXPECT_EQ(PlayTypeCode(w), action) << w;
    // Code 10 has no word, so its name reads as an unknown word and gives paNormal.
    EXPECT_EQ(PlayTypeCode("PlayListStep"), paNormal);
    EXPECT_EQ(paPlayListStep, 10);
}

// Without screens.znd the definitions are inactive, and the playlists and triggers files are not
// read even though they exist. The root keeps its Windows spelling.
TEST_F(GameFolder, MissingScreensFileLeavesTheOtherFilesUnread) {
    write("playlists.znd", lines({"h", "2,Attract,x,0,10,80,0"}));
    write("triggers.znd", lines({"h", "1,1,a,W5,2,Attract,,100,0,0,0,0,normal"}));
    TZndInterface defs(windowsRoot(), clock);
    EXPECT_FALSE(defs.active);
    EXPECT_TRUE(defs.PlayLists.empty());
    EXPECT_TRUE(defs.tEvents.empty());
    EXPECT_EQ(defs.TableRootDir, windowsRoot());
}

TEST_F(GameFolder, CreatesTheGameFolder) {
    // The backslash path is turned into real nested folders by the constructor.
    const QString fresh = dir.path() + "\\ZNDVideos\\New\\Deeper";
    TZndInterface defs(fresh, clock);
    EXPECT_FALSE(defs.active);
    EXPECT_TRUE(QDir(dir.path() + "/ZNDVideos/New/Deeper").exists());

    // A file where the folder should be: creation fails quietly and there is no game.
    writeBytes(dir.path() + "/blocker", "x");
    // A plain file in place of a folder stops the creation. The constructor is expected to return
    // normally with the game inactive.
    TZndInterface blocked(dir.path() + "\\blocker\\Game", clock);
    EXPECT_FALSE(blocked.active);
}

TEST_F(GameFolder, HeaderOnlyScreensFileIsActiveWithNoScreens) {
    // The header has no line end and no data lines follow. The filter text is then "EMPTY", and
    // the screens info holds only the "mt" entry.
    write("screens.znd", "Number,Des,playlist,playfile,isTrans,active");
    TZndInterface defs(windowsRoot(), clock);
    EXPECT_TRUE(defs.active);
    EXPECT_TRUE(defs.tScreens.empty());
    EXPECT_EQ(defs.getFilterSt(), "EMPTY");
    EXPECT_EQ(defs.getScreensInfo(), "{  \"mt\": \"1\" }");
}

TEST_F(GameFolder, LoadsAllThreeFilesInFileOrder) {
    // "bad line" has too few fields and is skipped. The playlists use LF line ends, and
    // "2,short,x" is skipped for having too few fields. Trigger 2 is inactive, and trigger 4 has
    // an empty trigger.
    write("screens.znd", lines({"hdr", "0,\"Topper\",Attract,,0,Show", "bad line", "2,DMD,,,0,off,50"}));
    write("playlists.znd", lines({"hdr", "0,Attract,a,0,10,80,0", "2,Sub\\Ramp,b,1,0,100,2", "2,short,x"}, "\n"));
    write("triggers.znd", lines({"hdr",
                                  "1,1,Start,D0=1,0,Attract,,100,0,0,0,0,normal",
                                  "2,0,Off,W5,0,Attract,,100,0,0,0,0,normal",
                                  "3,1,Ramp,\"D1=1,W5,S3\",2,Sub\\Ramp,,100,0,0,0,0,Loop,0",
                                  "4,1,Empty,,2,Attract,,100,0,0,0,0,normal"}));
    TZndInterface defs(windowsRoot(), clock);
    ASSERT_TRUE(defs.active);
    ASSERT_EQ(defs.tScreens.size(), 2u);
    EXPECT_EQ(defs.tScreens[0].Des, "Topper");
    EXPECT_EQ(defs.tScreens[1].VolumeMax, 50);
    ASSERT_EQ(defs.PlayLists.size(), 2u);
    EXPECT_EQ(defs.PlayLists[1].pFolder, "Sub\\Ramp");
    // Each playlist folder is made under the game root, and the backslash in Sub\Ramp makes nested
    // folders.
    EXPECT_TRUE(QDir(root() + "/Attract").exists());
    EXPECT_TRUE(QDir(root() + "/Sub/Ramp").exists());
    ASSERT_EQ(defs.tEvents.size(), 3u);  // the inactive record is dropped
    EXPECT_EQ(defs.tEvents[0]->Id, 1);
    EXPECT_EQ(defs.tEvents[1]->Id, 3);
    EXPECT_EQ(defs.tEvents[2]->Id, 4);

    // Each screen appears as "S<Number>" with its active word. The filter lists each kept
    // trigger's switch names in file order, and the empty trigger adds nothing.
    EXPECT_EQ(defs.getScreensInfo(), "{ \"S0\": \"Show\",\"S2\": \"off\", \"mt\": \"1\" }");
    EXPECT_EQ(defs.getFilterSt(), "D0,D1,W5,S3,");
    // Asking again prepares afresh instead of piling conditions up.
    EXPECT_EQ(defs.tEvents[1]->eNumChecks, 3);
    EXPECT_EQ(defs.tEvents[1]->eSwitchALL, "D1,W5,S3,");
    // An empty trigger prepares no checks.
    EXPECT_EQ(defs.tEvents[2]->eNumChecks, 0);
}

TEST_F(GameFolder, ReadsEncodingsAndLineEnds) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const QByteArray body = lines({"h", "0,\"Caf\xC3\xA9 DMD\",,,0,Show"});
    // The UTF-16LE form is built by hand: the FF FE mark, then each character's low byte followed
    // by its high byte.
    QByteArray utf16;
    utf16.append("\xFF\xFE", 2);
    for (QChar c : QString::fromUtf8(body)) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    const Case cases[] = {
        {"utf8 bom crlf", QByteArray("\xEF\xBB\xBF") + body},
        {"utf16le bom", utf16},
        {"windows-1252 lf", lines({"h", "0,\"Caf\xE9 DMD\",,,0,Show"}, "\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("screens.znd", c.bytes);
        TZndInterface defs(windowsRoot(), clock);
        ASSERT_EQ(defs.tScreens.size(), 1u);
        // All three encodings must decode to the same "Café DMD".
        EXPECT_EQ(defs.tScreens[0].Des, QString::fromUtf8("Caf\xC3\xA9 DMD"));
        EXPECT_EQ(defs.tScreens[0].active, "Show");
    }
}

TEST_F(GameFolder, FileNamesFoundIgnoringCase) {
    // Only the letter case of the file name differs from screens.znd.
    write("Screens.ZND", lines({"h", "3,x,,,0,Show"}));
    TZndInterface defs(windowsRoot(), clock);
    EXPECT_TRUE(defs.active);
    EXPECT_EQ(defs.tScreens.size(), 1u);
}

TEST_F(GameFolder, PlaylistFolderOutsideTheGameIsNotCreated) {
    write("screens.znd", lines({"h", "0,x,,,0,Show"}));
    // One folder climbs out of the game with "..\..", and the other is absolute. Neither may be
    // created, but both records still load.
    write("playlists.znd", lines({"h", "0,..\\..\\Escaped,a,0,10,80,0", "0,/tmp/abs,a,0,10,80,0"}));
    TZndInterface defs(windowsRoot(), clock);
    EXPECT_EQ(defs.PlayLists.size(), 2u);  // the records themselves still load
    EXPECT_FALSE(QDir(dir.path() + "/Escaped").exists());
}

TEST_F(GameFolder, ReloadReplacesTheRecords) {
    write("screens.znd", lines({"h", "0,x,,,0,Show"}));
    write("triggers.znd", lines({"h", "1,1,a,W5,0,P,,100,0,0,0,0,normal"}));
    TZndInterface defs(windowsRoot(), clock);
    ASSERT_EQ(defs.tEvents.size(), 1u);
    write("triggers.znd", lines({"h", "1,1,a,W5,0,P,,100,0,0,0,0,normal", "2,1,b,D7,0,P,,100,0,0,0,0,normal"}));
    // loadSettings() reads all files again and replaces the records rather than adding to them.
    // The switch lookup then finds each name by letter and number, and a negative number finds
    // nothing.
    defs.loadSettings();
    EXPECT_EQ(defs.tEvents.size(), 2u);
    EXPECT_EQ(defs.RecordsNaming('D', 7).size(), 1u);
    EXPECT_EQ(defs.RecordsNaming('W', 5).size(), 1u);
    EXPECT_TRUE(defs.RecordsNaming('D', -7).empty());
    QFile::remove(root() + "/screens.znd");
    // Removing screens.znd makes the next load inactive.
    defs.loadSettings();
    EXPECT_FALSE(defs.active);
}

TEST_F(GameFolder, LogLinesOfCreateAndDestroy) {
    // The capture collects the log lines written while the definitions are made and destroyed in
    // the block.
    zindo::testing::LineLogCapture log(dir.path() + "/ZINDO.LOG", &clock);
    { TZndInterface defs(windowsRoot(), clock); }
    log.stop();
    const QString text = log.text();
    const QString w = windowsRoot();
    // Three lines are expected: one at the start, one when loading ends and one from the
    // destructor. The second line puts "Finished" straight against the path with no blank between
    // them.
    EXPECT_EQ(text, "20260102 03:04:05 ZND Interface Started " + w + "\r\n" +
                        "20260102 03:04:05 ZND Interface Started Finished" + w + "\r\n" +
                        "20260102 03:04:05 ZND Interface Destroy " + w + "\r\n");
}

TEST_F(GameFolder, DestroyingWithAnUnwritableLogDoesNotThrow) {
    auto defs = std::make_unique<TZndInterface>(windowsRoot(), clock);
    // The log file is removed after the capture is set up, so the destructor's log line cannot be
    // written. The destructor must still not throw.
    zindo::testing::LineLogCapture log(dir.path() + "/missing.log");
    QFile::remove(dir.path() + "/missing.log");
    EXPECT_NO_THROW(defs.reset());
}

TEST(ConditionPreparation, NamesSwitchesAndValues) {
    struct Case {
        const char* trigger;
        int checks;
        const char* all;
        std::vector<std::tuple<char, int, int>> prepared;  // letter, switch, value
    } cases[] = {
        {"\"D1=1,W5\"", 2, "D1,W5,", {{'D', 1, 1}, {'W', 5, 1}}},
        {"D05", 1, "D05,", {{'D', 5, 1}}},
        {"\"D1=1,D1=0\"", 2, "D1,D1,", {{'D', 1, 1}, {'D', 1, 0}}},
        {"\"W2025=3,Sx=abc,L=\"", 3, "W2025,Sx,L,", {{'W', 2025, 3}, {'S', 1, 1}, {'L', 1, 1}}},
        {"\"D123456=2\"", 1, "D123456,", {{'D', 12345, 2}}},
        {"\"D1,D2,D3,D4,D5,D6\"", 5, "D1,D2,D3,D4,D5,", {{'D', 1, 1}, {'D', 2, 1}, {'D', 3, 1}, {'D', 4, 1}, {'D', 5, 1}}},
        {"\"\"", 0, "", {}},
    };
    QTemporaryDir dir;
    common::ManualClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        // One folder serves every case, and each pass overwrites both files.
        const QString root = dir.path() + "/g";
        QDir().mkpath(root);
        writeBytes(root + "/screens.znd", "h\r\n0,x,,,0,Show\r\n");
        writeBytes(root + "/triggers.znd",
                   QByteArray("h\r\n1,1,d,") + c.trigger + ",0,P,,100,0,0,0,0,normal\r\n");
        TZndInterface defs(root, clock);
        ASSERT_EQ(defs.tEvents.size(), 1u);
        const TZndEvent& e = *defs.tEvents[0];
        EXPECT_EQ(e.eNumChecks, c.checks);
        EXPECT_EQ(e.eSwitchALL, c.all);
        // Only the prepared entries are compared, and the arrays may hold more slots than that.
        for (size_t i = 0; i < c.prepared.size(); ++i) {
            EXPECT_EQ(e.eType[i], QChar(std::get<0>(c.prepared[i])));
            EXPECT_EQ(e.eSwitch[i], std::get<1>(c.prepared[i]));
            EXPECT_EQ(e.eValue[i], std::get<2>(c.prepared[i]));
        }
        // A six-condition list still names the sixth in the filter text.
        if (c.checks == 5) {
            // The sixth condition is not prepared, but the filter text still names it.
            EXPECT_EQ(defs.getFilterSt(), "D1,D2,D3,D4,D5,D6,");
        }
    }
}
