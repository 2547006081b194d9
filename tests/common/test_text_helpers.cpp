/*
 * Checks the shared text helpers: rounding halves to the even neighbour, splitting comma text the
 * way the definition files need, decoding file bytes by their byte-order mark, and resolving
 * Windows-spelled paths against a real folder regardless of letter case. The path tests also check
 * the byte limit above which names are not looked up, and they print, without asserting, how long
 * very long inputs take.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <iostream>

#include "common/commatext.h"
#include "common/paths.h"
#include "common/rounding.h"
#include "common/textfile.h"

using namespace zindo;
using namespace zindo::common;

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    // Only exact halves go to the even neighbour: 2.5 gives 2 and 1.5 gives 2. Values just off the
    // half round normally, so 2.4999 gives 2 and 2.5001 gives 3.
    const std::pair<double, int64_t> cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2},
                                                {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {7.0, 7}};
    for (auto [in, out] : cases) EXPECT_EQ(RoundHalfEven(in), out) << in;
    // NaN has no neighbour and is expected to come back as 0.
    EXPECT_EQ(RoundHalfEven(std::nan("")), 0);
}

// An unquoted blank or tab ends a field just as a comma does, and blanks around fields are
// trimmed. Quotes keep commas and blanks inside a field, and a doubled quote inside quotes gives
// one quote. An unclosed quote runs to the end of the line, and an empty line gives no fields at
// all.
TEST(CommaText, SplitsLikeTheDefinitionFiles) {
    struct Case {
        QString line;
        QStringList fields;
    } cases[] = {
        {"0,Topper Screen,Attract,,0,Show", {"0", "Topper", "Screen", "Attract", "", "0", "Show"}},
        {"0,\"Topper Screen\",Attract,,0,Show", {"0", "Topper Screen", "Attract", "", "0", "Show"}},
        {"a,", {"a", ""}},
        {",a", {"", "a"}},
        {"  a ,  b  ", {"a", "b"}},
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"\"10,20,0\",5", {"10,20,0", "5"}},
        {"\"open", {"open"}},
        {"", {}},
        {"a\tb", {"a", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommaText(c.line), c.fields) << c.line.toStdString();
}

TEST(TextFiles, DecodeByBomElseWindows1252AndSplitLines) {
    // The three BOM bytes are dropped and the rest is read as UTF-8.
    EXPECT_EQ(DecodeTextBytes(QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9")), QStringLiteral("café"));
    // The length 6 is given so that the embedded zero bytes are kept. Without it, QByteArray would
    // stop at the first zero.
    EXPECT_EQ(DecodeTextBytes(QByteArray("\xFF\xFE" "a\0b\0", 6)), QStringLiteral("ab"));
    EXPECT_EQ(DecodeTextBytes(QByteArray("\xFE\xFF\0a\0b", 6)), QStringLiteral("ab"));
    // With no mark the bytes are Windows-1252, so 0x80 becomes the euro sign and 0xE9 becomes é.
    EXPECT_EQ(DecodeTextBytes(QByteArray("\x80 caf\xE9")), QString::fromUtf8("€ café"));
    // A character the code page cannot hold is written as '?'.
    EXPECT_EQ(EncodeWindows1252(QString::fromUtf8("€é✓")), QByteArray("\x80\xE9?"));
    // CRLF and LF both end a line, and a final line end adds no empty entry. An empty line between
    // two others is kept.
    EXPECT_EQ(SplitTextLines(QStringLiteral("a\r\nb\nc\r\n")), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(SplitTextLines(QStringLiteral("a\r\n\r\nb")), (QStringList{"a", "", "b"}));
}

TEST(Paths, FindsWindowsSpelledPathsIgnoringCase) {
    QTemporaryDir tmp;
    ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("ZNDVideos/MyGame/attract")));
    QFile f(tmp.path() + QStringLiteral("/ZNDVideos/MyGame/attract/intro.mp4"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString want = tmp.path() + QStringLiteral("/ZNDVideos/MyGame/attract/intro.mp4");
    // Backslashes become slashes, and each component takes the letter case found on disk.
    EXPECT_EQ(ResolvePath(tmp.path() + QStringLiteral("\\zndvideos\\MYGAME\\Attract\\Intro.MP4")), want);
    EXPECT_TRUE(FileExistsCI(tmp.path() + QStringLiteral("/ZNDVIDEOS/mygame/ATTRACT/INTRO.mp4")));
    // The file check is false for a folder, even one that exists.
    EXPECT_FALSE(FileExistsCI(tmp.path() + QStringLiteral("/ZNDVideos/MyGame/attract")));
    EXPECT_TRUE(DirExistsCI(tmp.path() + QStringLiteral("/zndvideos/mygame/")));
    // A missing component keeps the rest as written.
    EXPECT_EQ(ResolvePath(tmp.path() + QStringLiteral("/zndvideos/Other/x.mp4")),
              tmp.path() + QStringLiteral("/ZNDVideos/Other/x.mp4"));
}

TEST(Paths, NamesOverTheSystemLimitAreNotLookedUp) {
    QTemporaryDir tmp;
    ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("ZNDVideos")));
    // Below the limit the folder's letter case is found; over it the path comes back as written.
    const QString shortName = tmp.path() + QStringLiteral("/zndvideos/") + QString(100, u'a');
    EXPECT_EQ(ResolvePath(shortName), tmp.path() + QStringLiteral("/ZNDVideos/") + QString(100, u'a'));
    // A name of exactly kPathLimitBytes ASCII characters is over the limit, so the path comes back
    // unchanged and is reported as missing.
    const QString longName = tmp.path() + QStringLiteral("/zndvideos/") + QString(kPathLimitBytes, u'a');
    EXPECT_EQ(ResolvePath(longName), longName);
    EXPECT_FALSE(FileExistsCI(longName));
    // The limit counts encoded bytes: 2,000 three-byte characters are over it.
    EXPECT_TRUE(IsOverPathLimit(QString(2000, QChar(0x65E5))));
    EXPECT_FALSE(IsOverPathLimit(QString(1000, QChar(0x65E5))));

    // Path-like texts of a mebibyte, as a hostile game name, come back normalised at once.
    QString slashes;
    // The loop runs 524,288 times with two characters each, giving 1,048,576 characters. The only
    // expected change is each backslash turning into a slash.
    for (int i = 0; i < 512 * 1024; ++i) slashes += QStringLiteral("a\\");
    QString want;
    for (int i = 0; i < 512 * 1024; ++i) want += QStringLiteral("a/");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ResolvePath(slashes), want);
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The time is only printed, and no bound is asserted.
    std::cout << "refusing a 1 MiB path-like name took " << ms << " ms\n";
}

TEST(Paths, ResolvesAThousandComponentsAlongTheWay) {
    QTemporaryDir tmp;
    ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("Deep/Game")));
    // About 4 KiB in 1,000 components: "." steps through the existing folder, then the
    // missing tail is kept as written.
    QString path = tmp.path() + QStringLiteral("/deep");
    QString want = tmp.path() + QStringLiteral("/Deep");
    // Each "." steps into the folder it is already in, so the lookup stays inside Deep across all
    // 400 of them.
    for (int i = 0; i < 400; ++i) {
        path += QStringLiteral("/.");
        want += QStringLiteral("/.");
    }
    path += QStringLiteral("/GAME");
    want += QStringLiteral("/Game");
    // Each "/xyz" adds four characters until the path reaches 4,000, and none of these folders
    // exist.
    while (path.size() < 4000) {
        path += QStringLiteral("/xyz");
        want += QStringLiteral("/xyz");
    }
    // This keeps the path under the limit, so the test measures the component-by-component lookup
    // rather than the early return.
    ASSERT_FALSE(IsOverPathLimit(path));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ResolvePath(path), want);
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::cout << "resolving " << path.count(u'/') << " components in " << path.size() << " characters took " << ms << " ms\n";
}
