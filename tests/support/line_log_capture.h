// Switches the process's line log on into a file of the test's for as long as the object lives
// (time stamps from the given clock when one is given) and puts the settings and the clock back
// when it goes, so no test leaves the log switched on for the next. Test thread only.
#pragma once

#include <QFile>
#include <QString>

#include "common/clock.h"
#include "common/line_log.h"

namespace zindo::testing {

class LineLogCapture {
public:
    // Creates (or empties) the file at path: the log never creates its file itself.
    explicit LineLogCapture(const QString& path, common::Clock* clock = nullptr)
        : path_(path), saved_(common::LineLog()) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.close();
        common::LineLog().LogFileName = path;
        common::LineLog().LogEnabled = true;
        common::SetLineLogClock(clock);
    }
    ~LineLogCapture() { stop(); }
    LineLogCapture(const LineLogCapture&) = delete;
    LineLogCapture& operator=(const LineLogCapture&) = delete;

    // Ends the capture early (lines logged afterwards go where they went before).
    void stop() {
        if (stopped_) return;
        stopped_ = true;
        common::LineLog() = saved_;
        common::SetLineLogClock(nullptr);
    }
    // What the log file holds.
    QString text() const {
        QFile f(path_);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QString path_;
    common::LineLogSettings saved_;
    bool stopped_ = false;
};

}  // namespace zindo::testing
