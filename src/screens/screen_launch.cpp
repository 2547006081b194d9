/*
 * Builds the argument lists for the recording scripts and runs DesktopWait, a polling wait driven
 * by a clock timer. The start and stop lists share the quoted file name and the "DISPLAY" + number
 * name. DesktopWait starts its timer in the constructor. Each tick calls look() until it succeeds
 * or the limit passes, then stops the timer and reports once through done.
 */
#include "screens/screen_launch.h"

#include "common/clock.h"

namespace zindo::screens {

namespace {

// Rounded down to an even number, as video encoders want even sizes.
int EvenDown(int v) { return v - v % 2; }

QString DisplayName(int screenNumber) { return QStringLiteral("DISPLAY") + QString::number(screenNumber); }

}  // namespace

QString QuotedRecordingFile(const QString& file) {
    QString inner = file;
    // For example, the file a"b.mp4 becomes "a""b.mp4".
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

QStringList RecordStartArguments(const ScreenRect& setup, int recAudio, const QString& file, int screenNumber,
                                 int rotation_deg) {
    // Only the size is made even: a 1281 x 721 setup gives 1280 and 720, while left and top pass
    // unchanged.
    return {QString::number(setup.Left),       QString::number(setup.Top),
            QString::number(EvenDown(setup.Width())), QString::number(EvenDown(setup.Height())),
            QString::number(recAudio),         QuotedRecordingFile(file),
            QString::number(screenNumber),     DisplayName(screenNumber),
            QString::number(rotation_deg)};
}

QStringList RecordStopArguments(const QString& file, int screenNumber, int rotation_deg) {
    return {QuotedRecordingFile(file), QString::number(screenNumber), DisplayName(screenNumber),
            QString::number(rotation_deg)};
}

DesktopWait::DesktopWait(common::Clock& clock, int limit_s, std::function<bool()> look,
                         std::function<void(bool found)> done)
    : clock_(clock), start_ms_(clock.monotonicMs()), limit_s_(limit_s), look_(std::move(look)), done_(std::move(done)) {
    timer_ = clock_.createTimer([this] { tick(); });
    timer_->start(kLook_ms);
}

DesktopWait::~DesktopWait() = default;

void DesktopWait::tick() {
    // A tick that arrives after the timer was stopped, or after done ran, does nothing.
    if (finished_ || !timer_->isActive()) return;
    const bool found = look_();
    const int64_t elapsed_s = (clock_.monotonicMs() - start_ms_) / 1000;
    // Elapsed time is truncated to whole seconds. With limit 2, a look at 2999 ms still counts as
    // 2 s and looking goes on until 3000 ms.
    if (!found && elapsed_s <= limit_s_) return;
    timer_->stop();
    done_(found);
    // Marked only now: an owner that drops finished waits while done_ starts another one
    // keeps this one until done_ has returned.
    finished_ = true;
}

}  // namespace zindo::screens
