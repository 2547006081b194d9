// Playlist folder scans, file choice and the next/prior/shuffle rules.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <random>

#include "screen_test_support.h"
#include "screens/playlist.h"

namespace zindo::screens {
namespace {

using testing::RemovePath;
using testing::TestHome;
using testing::WriteFile;

// A fixed "now" makes the LastPlayedTime check exact.
const QDateTime kNow(QDate(2026, 3, 4), QTime(5, 6, 7));

class PlaylistScan : public ::testing::Test {
protected:
    // Each test starts from an empty Game1 folder.
    void SetUp() override {
        game_ = TestHome() + QStringLiteral("ZNDVideos/Game1/");
        RemovePath(game_);
        QDir().mkpath(game_);
    }
    void TearDown() override { RemovePath(game_); }
    void touch(const QString& rel) { WriteFile(game_ + rel, "x"); }

    QString game_;
    // Default-constructed, so it always starts from the same seed.
    std::mt19937 shuffle_;
};

TEST_F(PlaylistScan, FolderContentsDecideWhatIsListed) {
    struct Case {
        const char* what;
        QStringList files;      // created in the folder "pl"
        bool expectPlaylist;
        QStringList expected;   // FileList after the sorted scan
    };
    // A folder with only unlisted files still gives a playlist, with an empty list. A folder whose
    // only entry is hidden gives none. "a.jp" and "b.mp" are kept while "c.xyz" is not.
    const std::vector<Case> cases = {
        {"text only", {"readme.txt"}, true, {}},
        {"capital extension", {"Clip.MP4"}, true, {"Clip.MP4"}},
        {"piece of a listed extension", {"a.jp", "b.mp", "c.xyz"}, true, {"a.jp", "b.mp"}},
        {"no extension or bare dot", {"noext", "dot."}, true, {}},
        {"hidden and nested skipped", {".hidden.mp4", "sub/inner.mp4", "ok.webm"}, true, {"ok.webm"}},
        {"hidden only counts as empty", {".h.mp4"}, false, {}},
        {"sorted ignoring case", {"b.mp4", "C.mp4", "a.MP4"}, true, {"a.MP4", "b.mp4", "C.mp4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemovePath(game_ + "pl");
        QDir().mkpath(game_ + "pl");
        for (const QString& f : c.files) touch("pl/" + f);
        // The third argument is 0 here; ShuffledScanKeepsEveryFile passes 1.
        auto list = ScanPlayListFolder(game_, QStringLiteral("pl"), 0, 7, 80, kNow, shuffle_);
        ASSERT_EQ(list != nullptr, c.expectPlaylist);
        if (!list) continue;
        EXPECT_EQ(list->FileList, c.expected);
        EXPECT_EQ(list->MediaCount, c.expected.size());
        // getNextFile returns an empty string exactly when nothing was listed.
        EXPECT_EQ(list->getNextFile().isEmpty(), c.expected.isEmpty());
    }
}

TEST_F(PlaylistScan, EmptyOrMissingFolderGivesNoPlaylist) {
    QDir().mkpath(game_ + "empty");
    EXPECT_EQ(ScanPlayListFolder(game_, QStringLiteral("empty"), 0, 2, 100, kNow, shuffle_), nullptr);
    EXPECT_EQ(ScanPlayListFolder(game_, QStringLiteral("missing"), 0, 2, 100, kNow, shuffle_), nullptr);
    // A game root that does not exist also gives no playlist.
    EXPECT_EQ(ScanPlayListFolder(TestHome() + "ZNDVideos/NoGame/", QStringLiteral("pl"), 0, 2, 100, kNow, shuffle_), nullptr);
}

TEST_F(PlaylistScan, NewPlaylistTakesTheScanParameters) {
    touch("Attract/b.mp4");
    auto list = ScanPlayListFolder(game_, QStringLiteral("Attract"), 0, 9, 150, kNow, shuffle_);
    ASSERT_NE(list, nullptr);
    // The name is stored lower-cased: "Attract" becomes "attract".
    EXPECT_EQ(list->Name, "attract");
    EXPECT_EQ(list->RestInterval, 9);
    EXPECT_EQ(list->DefVolume, 150);
    EXPECT_EQ(list->CurPlayIndex, 0);
    EXPECT_EQ(list->Priority, 0);
    // A fresh playlist counts as last played one day before the given now.
    EXPECT_EQ(list->LastPlayedTime, kNow.addDays(-1));
    // MediaDir keeps the folder's own spelling and ends with a slash.
    EXPECT_EQ(list->MediaDir, game_ + "Attract/");
}

TEST_F(PlaylistScan, EntriesThatCannotBePlayedAreSkipped) {
    touch("odd/good.mp4");
    // A dangling symlink, a FIFO, a name that is not UTF-8 and a directory named like a clip are
    // all left out. A symlink to a real file is kept.
    ASSERT_EQ(::symlink("/nonexistent/target.mp4", QFile::encodeName(game_ + "odd/broken.mp4").constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(game_ + "odd/pipe.mp4").constData(), 0600), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(game_ + "odd/good.mp4").constData(),
                        QFile::encodeName(game_ + "odd/linked.mp4").constData()),
              0);
    // A name that is not valid UTF-8 cannot be named by any command.
    QByteArray badName = QFile::encodeName(game_ + "odd/") + QByteArray("bad\xff\xfe.mp4");
    FILE* f = std::fopen(badName.constData(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    QDir().mkpath(game_ + "odd/folder.mp4");

    auto list = ScanPlayListFolder(game_, QStringLiteral("odd"), 0, 2, 100, kNow, shuffle_);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->FileList, QStringList({"good.mp4", "linked.mp4"}));
    ::unlink(badName.constData());
}

TEST(PlaylistOrder, NextAndPriorWrap) {
    TPlayList pl;
    pl.MediaDir = "/m/";
    pl.FileList = {"a", "b", "c"};
    pl.MediaCount = 3;
    EXPECT_EQ(pl.getNextFile(), "/m/a");
    EXPECT_EQ(pl.getNextFile(), "/m/b");
    // getPriorFile steps back from the file returned last, not from the next index.
    EXPECT_EQ(pl.getPriorFile(), "/m/a");  // after b: a
    EXPECT_EQ(pl.getPriorFile(), "/m/c");  // after a: the last
    EXPECT_EQ(pl.getNextFile(), "/m/a");   // after c: wraps to a
    EXPECT_EQ(pl.getNextFile(), "/m/b");
    EXPECT_EQ(pl.getNextFile(), "/m/c");
    EXPECT_EQ(pl.getNextFile(), "/m/a");

    TPlayList five;
    five.MediaDir = "/f/";
    five.FileList = {"1", "2", "3", "4", "5"};
    five.MediaCount = 5;
    for (int i = 0; i < 3; ++i) five.getNextFile();
    EXPECT_EQ(five.getPriorFile(), "/f/2");  // after the third of five: the second

    TPlayList empty;
    // An empty playlist returns an empty string in both directions.
    EXPECT_EQ(empty.getNextFile(), "");
    EXPECT_EQ(empty.getPriorFile(), "");
    std::mt19937 g;
    empty.ShuffleList(g);  // nothing to do, nothing to break
}

// Run in the C locale and, registered a second time, in en_US (through the collator).
TEST(PlaylistOrder, SortIgnoresLetterCase) {
    QStringList names = {"b.mp4", "C.mp4", "a.MP4", "B2.mp4", "A.mp4", "a.mp4"};
    SortFileNames(names);
    // Among names equal apart from case, the uppercase spelling comes first. "b.mp4" sorts before
    // "B2.mp4" because '.' sorts before '2'.
    EXPECT_EQ(names, QStringList({"A.mp4", "a.MP4", "a.mp4", "b.mp4", "B2.mp4", "C.mp4"}));
}

TEST(PlaylistOrder, ShuffleIsAPermutationAndReproducibleFromTheSeed) {
    TPlayList pl;
    for (int i = 0; i < 50; ++i) pl.FileList.append(QString::number(i));
    pl.MediaCount = 50;
    const QStringList original = pl.FileList;
    std::mt19937 g1(42);
    pl.ShuffleList(g1);
    // With 50 entries and seed 42, the order is expected to change.
    EXPECT_NE(pl.FileList, original);
    QStringList sorted = pl.FileList;
    // Sorting numerically gives back the original list, so the shuffle lost and duplicated
    // nothing.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    EXPECT_EQ(sorted, original);

    TPlayList again;
    again.FileList = original;
    again.MediaCount = 50;
    std::mt19937 g2(42);
    again.ShuffleList(g2);
    // The same seed on the same input gives the same order.
    EXPECT_EQ(again.FileList, pl.FileList);
}

TEST(PlaylistOrder, ShuffledScanKeepsEveryFile) {
    const QString dir = TestHome() + "ZNDVideos/Shuf/";
    for (int i = 0; i < 20; ++i) WriteFile(dir + "s/" + QString::number(i) + ".mp4", "x");
    std::mt19937 shuffle;
    auto list = ScanPlayListFolder(dir, "s", 1, 2, 100, kNow, shuffle);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->MediaCount, 20);
    QStringList names = list->FileList;
    names.sort();
    QStringList expected;
    for (int i = 0; i < 20; ++i) expected.append(QString::number(i) + ".mp4");
    expected.sort();
    EXPECT_EQ(names, expected);
    RemovePath(dir);
}

TEST(PlaylistCollection, LookupIgnoresCaseAndFindsTheFirstOfTwoScans) {
    PlayListCollection lists;
    auto first = std::make_unique<TPlayList>();
    first->Name = "attract";
    TPlayList* firstPtr = first.get();
    auto second = std::make_unique<TPlayList>();
    second->Name = "attract";
    lists.append(std::move(first));
    lists.append(std::move(second));
    EXPECT_EQ(lists.size(), 2u);
    // The lookup ignores case and returns the first of two playlists with the same name.
    EXPECT_EQ(lists.getPlayList("ATTRACT"), firstPtr);
    EXPECT_EQ(lists.getPlayList("other"), nullptr);
}

TEST_F(PlaylistScan, RequestsFindFilesIgnoringCaseAndBackslashes) {
    touch("attract/intro.mp4");
    touch("attract/sub/deep.mp4");
    touch("attract/z.mp4");
    // The game folder itself is spelled differently by the request ("game1" vs "Game1").
    const QString requestedGame = TestHome() + "zndvideos/GAME1/";
    auto list = ScanPlayListFolder(requestedGame, QStringLiteral("Attract"), 0, 2, 100, kNow, shuffle_);
    ASSERT_NE(list, nullptr);
    // sub/deep.mp4 is not listed: the scan keeps only files directly in the folder.
    EXPECT_EQ(list->FileList, QStringList({"intro.mp4", "z.mp4"}));

    const QString found = ResolvePlayFile(requestedGame, *list, QStringLiteral("Attract"), QStringLiteral("Intro.MP4"));
    // A request matches the file ignoring case and returns it under its on-disk spelling.
    EXPECT_EQ(found, game_ + "attract/intro.mp4");
    EXPECT_EQ(list->CurPlayIndex, 0);  // a named file does not move the index
    EXPECT_EQ(ResolvePlayFile(requestedGame, *list, QStringLiteral("Attract\\SUB"), QStringLiteral("Deep.mp4")),
              game_ + "attract/sub/deep.mp4");
    EXPECT_EQ(ResolvePlayFile(requestedGame, *list, QStringLiteral("Attract"), QStringLiteral("sub\\DEEP.MP4")),
              game_ + "attract/sub/deep.mp4");
    EXPECT_EQ(ResolvePlayFile(requestedGame, *list, QStringLiteral("Attract"), QStringLiteral("missing.mp4")), "");
    // A name that matches a directory resolves to an empty string.
    EXPECT_EQ(ResolvePlayFile(requestedGame, *list, QStringLiteral("Attract"), QStringLiteral("sub")), "");

    // Without a name: the next file, which must still exist.
    EXPECT_EQ(ResolvePlayFile(requestedGame, *list, QStringLiteral("Attract"), QString()), game_ + "attract/intro.mp4");
    RemovePath(game_ + "attract/z.mp4");
    // The next file is now z.mp4, which was removed, so the result is empty; no other file is
    // tried in its place.
    EXPECT_EQ(ResolvePlayFile(requestedGame, *list, QStringLiteral("Attract"), QString()), "");
}

}  // namespace
}  // namespace zindo::screens
