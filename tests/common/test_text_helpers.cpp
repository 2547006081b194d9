#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/commatext.h"
#include "common/paths.h"
#include "common/rounding.h"
#include "common/textfile.h"

using namespace zindo;
using namespace zindo::common;

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    const std::pair<double, int64_t> cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2},
                                                {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {7.0, 7}};
    for (auto [in, out] : cases) EXPECT_EQ(RoundHalfEven(in), out) << in;
    EXPECT_EQ(RoundHalfEven(std::nan("")), 0);
}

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
    EXPECT_EQ(DecodeTextBytes(QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9")), QStringLiteral("café"));
    EXPECT_EQ(DecodeTextBytes(QByteArray("\xFF\xFE" "a\0b\0", 6)), QStringLiteral("ab"));
    EXPECT_EQ(DecodeTextBytes(QByteArray("\xFE\xFF\0a\0b", 6)), QStringLiteral("ab"));
    EXPECT_EQ(DecodeTextBytes(QByteArray("\x80 caf\xE9")), QString::fromUtf8("€ café"));
    EXPECT_EQ(EncodeWindows1252(QString::fromUtf8("€é✓")), QByteArray("\x80\xE9?"));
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
    EXPECT_EQ(ResolvePath(tmp.path() + QStringLiteral("\\zndvideos\\MYGAME\\Attract\\Intro.MP4")), want);
    EXPECT_TRUE(FileExistsCI(tmp.path() + QStringLiteral("/ZNDVIDEOS/mygame/ATTRACT/INTRO.mp4")));
    EXPECT_FALSE(FileExistsCI(tmp.path() + QStringLiteral("/ZNDVideos/MyGame/attract")));
    EXPECT_TRUE(DirExistsCI(tmp.path() + QStringLiteral("/zndvideos/mygame/")));
    // A missing component keeps the rest as written.
    EXPECT_EQ(ResolvePath(tmp.path() + QStringLiteral("/zndvideos/Other/x.mp4")),
              tmp.path() + QStringLiteral("/ZNDVideos/Other/x.mp4"));
}
