// The driver's log section: lines for the line log file (its settings are process-wide and set
// once at start) and for the debug view of the main window, which shows them only while the
// "ZNDDEBUG.TXT" marker switched it on (DebugMemo; callers test it before composing lines that
// only the view would read). A section of the driver context; window thread only.
#pragma once

#include <QString>
#include <functional>

namespace zindo::context {

class DriverLog {
public:
    // A line for the line log (written only while the log is switched on).
    void Line(const QString& text) const;
    // A line for the debug view (the view drops it while it is off).
    void Memo(const QString& text) const {
        if (toMemo) toMemo(text);
    }

    bool DebugMemo = false;  // the debug view is on
    // The main window attaches its view here (and detaches it before it goes).
    std::function<void(const QString& text)> toMemo;
};

}  // namespace zindo::context
