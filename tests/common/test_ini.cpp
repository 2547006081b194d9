/*
 * Tests IniFile, which reads and writes sectioned key=value files by the Windows profile rules.
 * Reads fall back to the default on a missing file, section, key or unreadable value. Writes
 * change only the affected lines and keep the rest byte for byte. IniFileCache lets short-lived
 * IniFile objects share one parse per file change. ParseIniInteger turns text into a 32-bit
 * integer or nothing.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include "common/ini.h"
#include "common/textfile.h"

using namespace zindo;
using namespace zindo::common;

namespace {
// ASSERT_TRUE can only return from a void function, so this helper returns nothing.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// An unreadable or missing file yields an empty array.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

// Section and key names match regardless of case, and lines may end in CRLF or LF alone.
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
    // The surrounding double quotes are removed from the value.
    EXPECT_EQ(ini.ReadString("INFO", "Quoted", ""), QStringLiteral("a b"));
    // INFO holds ScreenXPos, screenypos, Hex, Hex2, Quoted and Trail, which makes six keys.
    EXPECT_EQ(ini.ReadSection("INFO").size(), 6);

    IniFile missing(tmp.path() + QStringLiteral("/nothing.ini"));
    EXPECT_EQ(missing.ReadInteger("INFO", "x", 9), 9);
    EXPECT_FALSE(missing.SectionExists("INFO"));
}

TEST(IniFile, WritesKeepTheRestOfTheFile) {
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/s.ini");
    // The byte E9 stands alone and is not valid UTF-8; it must survive the rewrite unchanged and
    // read back as é.
    writeBytes(path, "; keep me\r\n[INFO]\r\nA=1\r\nB=2\r\n\r\n[SYSTEM]\r\nC=caf\xE9\r\n");
    IniFile ini(path);
    // The matching key line is replaced and takes the spelling given here, so the file gets b=20.
    ASSERT_TRUE(ini.WriteInteger("info", "b", 20));
    ASSERT_TRUE(ini.WriteString("INFO", "New", "x"));
    // A new section goes at the end, after a blank line.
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
    // Ten MiB of arbitrary bytes, not a readable profile.
    QByteArray junk(10 * 1024 * 1024, '\0');
    for (int i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 131 + 7) % 256);
    writeBytes(path, junk);
    IniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("INFO", "ScreenXPos", -5), -5);
    // Writing still succeeds, and a fresh reader then finds the key.
    EXPECT_TRUE(ini.WriteInteger("INFO", "ScreenXPos", 3));
    EXPECT_EQ(IniFile(path).ReadInteger("INFO", "ScreenXPos", -5), 3);
}

// Many sections, many short-lived readers: the file is parsed once per change, our own writes
// are taken without parsing, and every change by another writer is seen on the next read -
// one in the same clock tick as the last read, and one that keeps size and modification time.
TEST(IniFile, AFileIsParsedOncePerChangeAndEveryChangeIsSeen) {
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/ZindoPlayer.ini");
    QByteArray text;
    // The looked-up section comes after 5000 others, so a parse on every read would be costly.
    for (int i = 0; i < 5000; ++i) text += "[Other" + QByteArray::number(i) + "]\r\nKey=" + QByteArray::number(i) + "\r\n";
    text += "[INFO2]\r\nScreenXPos=100\r\n";
    writeBytes(path, text);
    const QDateTime anHourAgo = QDateTime::currentDateTime().addSecs(-3600);
    // Moves the modification time back, so a later change can match the earlier time exactly.
    auto age = [&](const QDateTime& when) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    };
    age(anHourAgo);
    IniFileCache cache;
    auto read = [&] { return IniFile(path, cache).ReadInteger("info2", "ScreenXPos", -1); };
    for (int i = 0; i < 50; ++i) ASSERT_EQ(read(), 100);
    EXPECT_EQ(IniFile(path, cache).ReadString("Other4999", "Key", ""), "4999");
    // Fifty-one readers shared a single parse.
    EXPECT_EQ(cache.ParseCount(), 1u);

    ASSERT_TRUE(IniFile(path, cache).WriteStrings("INFO2", {{"ScreenXPos", "200"}, {"ScreenYPos", "7"}}));
    for (int i = 0; i < 20; ++i) ASSERT_EQ(read(), 200);
    EXPECT_EQ(IniFile(path, cache).ReadInteger("INFO2", "ScreenYPos", -1), 7);
    EXPECT_EQ(IniFile(path, cache).ReadSections().size(), 5001);
    EXPECT_EQ(cache.ParseCount(), 1u) << "our own write is not parsed again";

    // Other writers: the same size each time.
    QByteArray now = readBytes(path);
    // Replacing 200 by 300 keeps the file size the same.
    now.replace("ScreenXPos=200", "ScreenXPos=300");
    writeBytes(path, now);  // right after our last read
    EXPECT_EQ(read(), 300);
    // Only the times change here, so the cached content still matches the file.
    age(anHourAgo);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(read(), 300);
    EXPECT_EQ(cache.ParseCount(), 2u) << "only the times moved: not parsed again";
    now.replace("ScreenXPos=300", "ScreenXPos=400");
    writeBytes(path, now);
    // The size and modification time now both equal the cached ones, yet the content differs.
    age(anHourAgo);  // the same size and modification time as before
    EXPECT_EQ(read(), 400);
    EXPECT_EQ(cache.ParseCount(), 3u);

    QFile::remove(path);
    // Once the file is gone, the cache is not used and the default comes back.
    EXPECT_EQ(read(), -1);
}

TEST(IniFile, IntegerText) {
    // Leading space and a sign are accepted, but a trailing space is not. $FFFFFFFF wraps to -1,
    // and 2147483648 lies outside the 32-bit range.
    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        {"12", 12}, {" -3", -3}, {"+4", 4}, {"$FFFFFFFF", -1}, {"0x7fffffff", INT32_MAX},
        {"2147483648", std::nullopt}, {"1.5", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt}, {"12 ", std::nullopt}};
    for (const auto& [text, want] : cases) EXPECT_EQ(ParseIniInteger(QString::fromLatin1(text)), want) << text;
}
