// Recording stand-ins for what the screens reach outside the process: the windows of other
// programs (made-up windows found by title), program starts and the DirectOutput framework.
// Each records every call as a line of text and touches nothing outside; put them in with the
// driver context's desktop.useWindows / desktop.usePrograms and directOutput.useLink. Used by
// the screen tests and the custom command fuzzer. GUI thread only; the test owns the records.
#pragma once

#include <QHash>
#include <QRect>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/direct_output_link.h"
#include "platform/other_windows.h"
#include "platform/program_launch.h"

namespace zindo::testing {

// What the stand-ins recorded; outlives them (the context owns the stand-ins).
struct DesktopRecord {
    QStringList windowCalls;
    QStringList programStarts;
    QStringList directOutputCalls;
    // Init call-backs not answered yet (see AnswerDirectOutput).
    std::vector<std::function<void(bool)>> pendingInits;

    void clear() { *this = DesktopRecord(); }
};

// Windows numbered 1001, 1002, ... in the order of their titles (never the number of a window of
// our own, which the offscreen platform counts from 1); each starts at (0, 0), 100 x 100.
class RecordingWindows : public platform::OtherWindows {
public:
    RecordingWindows(DesktopRecord& record, QStringList titles) : record_(record), titles_(std::move(titles)) {}

    uint32_t findWindowByTitle(const QString& title) override {
        record_.windowCalls << QStringLiteral("find ") + title.left(64);
        return windowTitled(title);
    }
    // One search for them all, recorded as "find A | B | ...".
    QHash<QString, uint32_t> findWindowsByTitles(const QStringList& titles) override {
        QStringList shown;
        QHash<QString, uint32_t> found;
        for (const QString& title : titles) {
            shown << title.left(64);
            if (const uint32_t w = windowTitled(title)) found.insert(title, w);
        }
        record_.windowCalls << QStringLiteral("find ") + shown.join(QStringLiteral(" | "));
        return found;
    }
    QRect windowRect(uint32_t window) override {
        record_.windowCalls << QStringLiteral("rect %1").arg(window);
        return exists(window) ? rects_.value(window, QRect(0, 0, 100, 100)) : QRect();
    }
    bool moveResize(uint32_t window, const QRect& r) override {
        record_.windowCalls << QStringLiteral("move %1 to %2,%3 %4x%5").arg(window).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        if (!exists(window)) return false;
        rects_[window] = r;
        return true;
    }
    bool restack(uint32_t window, platform::StackPlace place) override {
        return note(QStringLiteral("restack %1 %2").arg(window).arg(static_cast<int>(place)), window);
    }
    bool setShown(uint32_t window, bool shown) override {
        return note(QStringLiteral("%1 %2").arg(shown ? QStringLiteral("show") : QStringLiteral("hide")).arg(window), window);
    }
    bool minimise(uint32_t window) override { return note(QStringLiteral("minimise %1").arg(window), window); }
    bool activate(uint32_t window) override { return note(QStringLiteral("activate %1").arg(window), window); }
    bool removeDecorations(uint32_t window) override { return note(QStringLiteral("undecorate %1").arg(window), window); }
    bool requestClose(uint32_t window) override { return note(QStringLiteral("close %1").arg(window), window); }

private:
    static constexpr uint32_t kFirstWindow = 1001;
    uint32_t windowTitled(const QString& title) const {
        const qsizetype i = titles_.indexOf(title);
        return i < 0 ? 0 : kFirstWindow + static_cast<uint32_t>(i);
    }
    bool exists(uint32_t window) const {
        return window >= kFirstWindow && window - kFirstWindow < static_cast<uint32_t>(titles_.size());
    }
    bool note(const QString& call, uint32_t window) {
        record_.windowCalls << call;
        return exists(window);
    }

    DesktopRecord& record_;
    QStringList titles_;
    QHash<uint32_t, QRect> rects_;
};

// Records each start as "program arg arg ... @ folder"; the browser is always found.
class RecordingPrograms : public platform::ProgramStarter {
public:
    explicit RecordingPrograms(DesktopRecord& record) : record_(record) {}

    bool start(const platform::ProgramCommand& command, const QStringList& arguments, const QString& workingDir,
               const QString&, QString*) override {
        record_.programStarts << (QStringList{command.program} + command.leadingArguments + arguments).join(u' ') +
                                     QStringLiteral(" @ ") + workingDir;
        return true;
    }
    QString findBrowser(const QString&) override { return QStringLiteral("/usr/bin/chromium"); }

private:
    DesktopRecord& record_;
};

// Records each call as "Method(arg,arg)"; an Init stays unanswered until AnswerDirectOutput.
class RecordingDirectOutput : public platform::DirectOutputLink {
public:
    explicit RecordingDirectOutput(DesktopRecord& record) : record_(record) {}

    void Init(const QString& n1, const QString& n2, const QString& n3, std::function<void(bool)> done) override {
        record_.directOutputCalls << QStringLiteral("Init(%1,%2,%3)").arg(n1, n2, n3);
        record_.pendingInits.push_back(std::move(done));
    }
    void Finish() override { record_.directOutputCalls << QStringLiteral("Finish()"); }
    void UpdateNamedTableElement(const QString& element, int value) override {
        record_.directOutputCalls << QStringLiteral("UpdateNamedTableElement(%1,%2)").arg(element).arg(value);
    }

private:
    DesktopRecord& record_;
};

// Answers every Init made so far (and those the answers make) with ok.
inline void AnswerDirectOutput(DesktopRecord& record, bool ok) {
    while (!record.pendingInits.empty()) {
        std::function<void(bool)> done = std::move(record.pendingInits.front());
        record.pendingInits.erase(record.pendingInits.begin());
        done(ok);
    }
}

}  // namespace zindo::testing
