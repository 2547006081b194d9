// Process-level stand-ins: the single-instance lock (a named mutex on Windows), the end of the
// user's log-on as SIGTERM/SIGHUP delivered on the GUI thread, and the shell "open" of a batch
// file. GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;

namespace zindo::platform {

// An exclusive lock on a file named after a fixed id in the runtime folder, held until the
// process ends or release() is called.
class SingleInstanceLock {
public:
    enum class Result { Acquired, AlreadyRunning, Error };
    SingleInstanceLock() = default;
    ~SingleInstanceLock() { release(); }
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    Result acquire(const QString& id, QString* error = nullptr);
    void release();

private:
    int fd_ = -1;
};

// Turns SIGTERM and SIGHUP into a Qt signal on the thread that created the object.
// One instance per process.
class SessionEndSignals : public QObject {
    Q_OBJECT
public:
    explicit SessionEndSignals(QObject* parent = nullptr);
    ~SessionEndSignals() override;

signals:
    void queryEndSession();  // SIGTERM: the log-on ends, asked first
    void endSession();       // SIGHUP: the log-on ended

private:
    void onReadable();
    QSocketNotifier* notifier_ = nullptr;
};

// The shell "open" of a batch file: "X.bat" runs as "X.sh" through /bin/sh with the given
// working folder, detached. Returns false (and says why) when there is no .sh to run.
bool OpenBatchFile(const QString& batchPath, const QString& workingDir, QString* why = nullptr);

}  // namespace zindo::platform
