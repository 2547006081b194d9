/*
 * Tests the line log: each line gets a date-and-time stamp from a settable clock and is appended
 * to an existing file. A failure raises EInOutError. LogLine writes only when LogEnabled is set,
 * while LogLineAlways ignores that setting. Neither call ever creates the file. LineLog() is
 * shared state, so each test resets it afterwards.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/clock.h"
#include "common/line_log.h"

using namespace zindo;
using namespace zindo::common;

namespace {
QByteArray readAll(const QString& p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST(LineLog, WritesTimeStampedLinesOnlyWhenEnabledAndNeverCreatesTheFile) {
    QTemporaryDir tmp;
    ManualClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    SetLineLogClock(&clock);
    const QString path = tmp.path() + "/ZINDODebug.LOG";
    LineLog().LogFileName = path;

    LineLog().LogEnabled = false;
    // Even the always-write call raises EInOutError when the file is absent, and it does not
    // create the file.
    EXPECT_THROW(LogLineAlways("x"), EInOutError);  // no file: an error, and no file made
    EXPECT_FALSE(QFile::exists(path));
    QFile(path).open(QIODevice::WriteOnly);
    // Logging is disabled, so this line is dropped; the next call writes anyway.
    LogLine("not written");
    LogLineAlways("12");
    LineLog().LogEnabled = true;
    // 61000 ms moves the stamp forward by one minute and one second.
    clock.advance(61000);
    // The embedded newline is kept as is; only the line end becomes CRLF.
    LogLine("two\nlines");
    EXPECT_EQ(readAll(path), QByteArray("20260304 05:06:07 12\r\n20260304 05:07:08 two\nlines\r\n"));

    QFile::remove(path);
    EXPECT_THROW(LogLine("gone"), EInOutError);
    EXPECT_FALSE(QFile::exists(path));
    // Restores the default settings and clock so later tests start clean.
    LineLog() = LineLogSettings();
    SetLineLogClock(nullptr);
}

TEST(LineLog, AFileThatCannotTakeTheLineRaises) {
    QTemporaryDir tmp;
    LineLog().LogEnabled = true;
    // A folder in the file's place cannot be opened for appending; a full device takes no line.
    for (const QString& path : {tmp.path(), QStringLiteral("/dev/full")}) {
        LineLog().LogFileName = path;
        EXPECT_THROW(LogLine("x"), EInOutError) << path.toStdString();
    }
    LineLog() = LineLogSettings();
}
