#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/ini.h"
#include "common/textfile.h"

using namespace zindo;
using namespace zindo::common;

namespace {
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST(IniFile, ReadsWithWindowsProfileRules) {
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/ZindoPlayer.ini");
    writeBytes(path, "; comment\r\n[INFO]\r\nScreenXPos = 100\r\nscreenypos=abc\r\nHex=$1F\r\nHex2=0x10\r\nQuoted=\"a b\"\r\n"
                     "Trail=12abc\r\n\r\n[info1]\nScreenXPos=7\n");
    IniFile ini(path);
    struct Case {
        const char* section;
        const char* key;
        int def;
        int want;
    } cases[] = {
        {"info", "SCREENXPOS", -1, 100}, {"INFO", "ScreenYPos", 42, 42},  {"INFO", "Hex", 0, 31},
        {"INFO", "Hex2", 0, 16},         {"INFO", "Trail", 5, 5},          {"INFO1", "screenxpos", 0, 7},
        {"INFO", "Missing", -99, -99},   {"NOSECTION", "ScreenXPos", 3, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadInteger(QString::fromLatin1(c.section), QString::fromLatin1(c.key), c.def), c.want) << c.key;
    EXPECT_EQ(ini.ReadString("INFO", "Quoted", ""), QStringLiteral("a b"));
    EXPECT_EQ(ini.ReadSection("INFO").size(), 6);

    IniFile missing(tmp.path() + QStringLiteral("/nothing.ini"));
    EXPECT_EQ(missing.ReadInteger("INFO", "x", 9), 9);
    EXPECT_FALSE(missing.SectionExists("INFO"));
}

TEST(IniFile, WritesKeepTheRestOfTheFile) {
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/s.ini");
    writeBytes(path, "; keep me\r\n[INFO]\r\nA=1\r\nB=2\r\n\r\n[SYSTEM]\r\nC=caf\xE9\r\n");
    IniFile ini(path);
    ASSERT_TRUE(ini.WriteInteger("info", "b", 20));
    ASSERT_TRUE(ini.WriteString("INFO", "New", "x"));
    ASSERT_TRUE(ini.WriteString("INFO5", "volume", "80"));
    EXPECT_EQ(readBytes(path),
              QByteArray("; keep me\r\n[INFO]\r\nA=1\r\nb=20\r\nNew=x\r\n\r\n[SYSTEM]\r\nC=caf\xE9\r\n\r\n[INFO5]\r\nvolume=80\r\n"));
    IniFile again(path);
    EXPECT_EQ(again.ReadInteger("INFO", "B", 0), 20);
    EXPECT_EQ(again.ReadString("SYSTEM", "C", ""), QString::fromUtf8("café"));
}

TEST(IniFile, BinaryAndHugeFilesGiveDefaults) {
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/bin.ini");
    QByteArray junk(10 * 1024 * 1024, '\0');
    for (int i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 131 + 7) % 256);
    writeBytes(path, junk);
    IniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("INFO", "ScreenXPos", -5), -5);
    EXPECT_TRUE(ini.WriteInteger("INFO", "ScreenXPos", 3));
    EXPECT_EQ(IniFile(path).ReadInteger("INFO", "ScreenXPos", -5), 3);
}

TEST(IniFile, IntegerText) {
    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        {"12", 12}, {" -3", -3}, {"+4", 4}, {"$FFFFFFFF", -1}, {"0x7fffffff", INT32_MAX},
        {"2147483648", std::nullopt}, {"1.5", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt}, {"12 ", std::nullopt}};
    for (const auto& [text, want] : cases) EXPECT_EQ(ParseIniInteger(QString::fromLatin1(text)), want) << text;
}
