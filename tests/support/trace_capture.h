// Captures the debug trace for a test: turns the trace switch on and sends standard error to a
// file of its own while it lives; lines() reads what was traced since (or since clear()).
// One at a time, on the test's thread.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

#include "common/debug_trace.h"

namespace zindo::testing {

class TraceCapture {
public:
    TraceCapture() {
        file_.open();
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
        common::SetDebugTraceEnabled(true);
    }
    ~TraceCapture() {
        common::SetDebugTraceEnabled(false);
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    QStringList lines() {
        std::fflush(stderr);
        QFile f(file_.fileName());
        if (!f.open(QIODevice::ReadOnly)) return {};
        f.seek(from_);
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    void clear() {
        std::fflush(stderr);
        from_ = QFile(file_.fileName()).size();
    }

private:
    QTemporaryFile file_;
    int saved_ = -1;
    qint64 from_ = 0;
};

}  // namespace zindo::testing
