// The driver's plain-text line log. Process-wide settings (file name, switch) set once at
// start by the driver; called on the driver's window thread only.
#pragma once

#include <QString>
#include <stdexcept>

namespace zindo::common {

class Clock;

// Raised when the log file cannot be opened for appending or written.
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LineLogSettings {
    QString LogFileName = QStringLiteral("ZINDO.LOG");  // relative to the current folder
    bool LogEnabled = false;
};

// The process-wide log settings.
LineLogSettings& LineLog();

// Uses this clock for time stamps (tests); the system clock when never set.
void SetLineLogClock(Clock* clock);

// Appends "YYYYMMDD HH:MM:SS text\r\n" when logging is enabled. Never creates the file:
// a missing or unwritable file raises EInOutError.
void LogLine(const QString& text);
// The same, whatever LogEnabled says (statistics lines).
void LogLineAlways(const QString& text);

}  // namespace zindo::common
