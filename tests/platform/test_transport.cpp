// Endpoints between processes: delivery, acknowledgement after the handler, time-outs,
// limits, stale endpoints, foreign peers and bursts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstring>
#include <future>
#include <iostream>
#include <tuple>
#include <thread>

#include "platform/endpoint.h"
#include "platform/runtime_dir.h"
#include "../support/wait_for.h"

using namespace zindo::platform;
using zindo::testing::WaitFor;

namespace {

class Transport : public ::testing::Test {
protected:
    // Each test gets a runtime folder that does not exist yet, inside its own temporary folder, so
    // its endpoints never meet those of other tests.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        qputenv("ZINDO_RUNTIME_DIR", dir_.path().toLocal8Bit() + "/rt");
    }
    QTemporaryDir dir_;
};

}  // namespace

TEST_F(Transport, CopyDataIsAcknowledgedOnlyAfterTheHandlerRan) {
    std::vector<ReceivedMessage> got;
    EndpointServer server("ZindoDisplayMain", [&](const ReceivedMessage& m) { got.push_back(m); });
    ASSERT_TRUE(server.listen());
    EXPECT_TRUE(EndpointExists("ZindoDisplayMain"));
    EXPECT_FALSE(EndpointExists("NoSuchCaption"));

    std::atomic<int> result{-1};
    // The client runs on its own thread because sendCopyData waits for the answer, and the server
    // on this thread must run its handler before that answer can come.
    std::thread client([&] {
        EndpointClient c("ZindoDisplayMain");
        // Channel 2 carries the UTF-8 bytes of "héllo", with a 5 s time-out.
        result = static_cast<int>(c.sendCopyData(2, QByteArray("h\xC3\xA9llo"), 5000));
    });
    ASSERT_TRUE(WaitFor([&] { return result.load() >= 0; }));
    client.join();
    EXPECT_EQ(result.load(), static_cast<int>(SendResult::Delivered));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, MessageKind::CopyData);
    EXPECT_EQ(got[0].channel, 2u);
    EXPECT_EQ(QString::fromUtf8(got[0].bytes), QString::fromUtf8("héllo"));
}

TEST_F(Transport, SlowReceiverTimesOutAndLateAnswersAreNotMistakenForNewOnes) {
    int handled = 0;
    // The handler sleeps 400 ms only for "slow", so a 50 ms send of it times out while the handler
    // is still running.
    EndpointServer server("slow", [&](const ReceivedMessage& m) {
        ++handled;
        if (m.bytes == "slow") QThread::msleep(400);
    });
    ASSERT_TRUE(server.listen());
    std::atomic<int> first{-1}, second{-1};
    std::thread client([&] {
        EndpointClient c("slow");
        first = static_cast<int>(c.sendCopyData(1, "slow", 50));
        second = static_cast<int>(c.sendCopyData(1, "fast", 5000));
    });
    ASSERT_TRUE(WaitFor([&] { return second.load() >= 0; }));
    client.join();
    // The late answer to "slow" must not be taken as the answer to "fast": the first send times
    // out and the second is delivered.
    EXPECT_EQ(first.load(), static_cast<int>(SendResult::Timeout));
    EXPECT_EQ(second.load(), static_cast<int>(SendResult::Delivered));
    // The message that timed out was still handled; only its answer came too late.
    EXPECT_EQ(handled, 2);
}

TEST_F(Transport, LimitsOfEachKind) {
    std::vector<ReceivedMessage> got;
    EndpointServer server("limits", [&](const ReceivedMessage& m) { got.push_back(m); });
    ASSERT_TRUE(server.listen());
    std::atomic<bool> done{false};
    SendResult big = SendResult::Failed, exact = SendResult::Failed, empty = SendResult::Failed;
    std::thread client([&] {
        EndpointClient c("limits");
        // Copy-data allows at most 8192 bytes: 8193 is refused without sending, while exactly 8192
        // and an empty message both go through.
        big = c.sendCopyData(1, QByteArray(8193, 'a'), 2000);
        exact = c.sendCopyData(1, QByteArray(8192, 'b'), 2000);
        empty = c.sendCopyData(1, QByteArray(), 2000);
        // 304 characters are cut to 255.
        c.postPipeMsg(QString(300, u'x') + QStringLiteral("tail"));
        // 254 characters plus a two-unit surrogate pair make 256; a cut at 255 would split the
        // pair, so both units are dropped and 254 remain.
        c.postPipeMsg(QString(254, u'y') + QString::fromUtf8("😀"));  // a pair at the cut is dropped whole
        c.postClose();
        done = true;
    });
    // Five messages reach the handler, because the refused 8193-byte one never does: the 8192
    // bytes, the empty one, the two pipe messages and the close.
    ASSERT_TRUE(WaitFor([&] { return done.load() && got.size() == 5; }));
    client.join();
    EXPECT_EQ(big, SendResult::TooLarge);
    EXPECT_EQ(exact, SendResult::Delivered);
    EXPECT_EQ(empty, SendResult::Delivered);
    EXPECT_EQ(got[0].bytes.size(), 8192);
    EXPECT_TRUE(got[1].bytes.isEmpty());
    EXPECT_EQ(QString::fromUtf8(got[2].bytes), QString(255, u'x'));
    EXPECT_EQ(QString::fromUtf8(got[3].bytes), QString(254, u'y'));
    EXPECT_EQ(got[4].kind, MessageKind::Close);
}

TEST_F(Transport, StaleEndpointIsReplacedAndALiveOneIsNot) {
    const QString path = EndpointPath("stale");
    {
        // A socket file left behind by a process that died.
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.toLocal8Bit().constData(), sizeof(addr.sun_path) - 1);
        // The socket is bound, which leaves a file at the endpoint's path, but it never listens
        // and is closed, so nobody answers there.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        ::close(fd);
    }
    // A socket file that nobody answers does not count as an existing endpoint, and the first
    // server replaces it.
    EXPECT_FALSE(EndpointExists("stale"));
    EndpointServer first("stale", [](const ReceivedMessage&) {});
    ASSERT_TRUE(first.listen());
    EndpointServer second("stale", [](const ReceivedMessage&) {});
    QString error;
    // A live endpoint is not taken over; the second server fails and explains why.
    EXPECT_FALSE(second.listen(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(EndpointExists("stale"));
    // The runtime folder is private.
    EXPECT_EQ(QFile::permissions(RuntimeDir()) & 0x0077, 0);
}

TEST_F(Transport, GarbageFramesAndForeignPeersAreIgnored) {
    std::vector<QByteArray> got;
    EndpointServer server("guard", [&](const ReceivedMessage& m) { got.push_back(m.bytes); });
    ASSERT_TRUE(server.listen());
    const QByteArray path = EndpointPath("guard").toLocal8Bit();

    const pid_t pid = ::fork();
    if (pid == 0) {
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.constData(), sizeof(addr.sun_path) - 1);
        // Frames that are not ours: too short, an unknown kind, an oversized copy-data.
        int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        // Exit code 2 would show that the child could not connect; the parent expects 0.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) _exit(2);
        ::send(fd, "abc", 3, 0);
        char unknown[16] = {9};
        ::send(fd, unknown, sizeof(unknown), 0);
        std::vector<char> huge(12 + 100000, 'z');
        huge[0] = 1;
        ::send(fd, huge.data(), huge.size(), 0);
        ::close(fd);  // and gone before any answer
        // Only a process running as root can switch to another user, so otherwise this part is
        // skipped.
        if (::geteuid() == 0) {
            // A peer of another user is refused.
            if (::setuid(65534) != 0) _exit(3);
            fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
            char frame[16] = {2};
            std::memcpy(frame + 12, "evil", 4);
            ::send(fd, frame, sizeof(frame), MSG_NOSIGNAL);
            ::close(fd);
        }
        // _exit skips the destructors of the child's copies of the server and the temporary
        // folder, which would otherwise act on resources the parent still uses.
        _exit(0);
    }
    int status = 0;
    // WNOHANG keeps each check from blocking, so WaitFor decides how long to wait.
    ASSERT_TRUE(WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "status " << status;
    // The endpoint still works, and nothing of the above reached the handler.
    std::atomic<int> r{-1};
    std::thread client([&] { r = static_cast<int>(EndpointClient("guard").sendCopyData(1, "ok", 5000)); });
    ASSERT_TRUE(WaitFor([&] { return r.load() >= 0; }));
    client.join();
    // Only the later "ok" reached the handler, and the endpoint still answered it.
    EXPECT_EQ(got, (std::vector<QByteArray>{"ok"}));
}

TEST_F(Transport, BurstFromAnotherProcessArrivesCompleteAndInOrder) {
    constexpr int kCount = 100000;
    std::vector<int> seen;
    seen.reserve(kCount);
    EndpointServer server("burst", [&](const ReceivedMessage& m) { seen.push_back(m.bytes.toInt()); });
    ASSERT_TRUE(server.listen());
    const pid_t pid = ::fork();
    if (pid == 0) {
        EndpointClient c("burst");
        for (int i = 0; i < kCount; ++i) {
            const QString text = QString::number(i);
            // Every tenth number goes as copy-data, which waits for its answer, and the rest as
            // pipe messages; order must hold across both kinds.
            const SendResult r = (i % 10 == 0) ? c.sendCopyData(1, text.toUtf8(), 10000) : c.postPipeMsg(text, 10000);
            if (r != SendResult::Delivered) _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    // Waits until all 100000 numbers have arrived and the child has exited, for up to 120 s.
    ASSERT_TRUE(WaitFor([&] { return static_cast<int>(seen.size()) == kCount && ::waitpid(pid, &status, WNOHANG) == pid; }, 120000));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    bool ordered = true;
    // One combined result, so that a break in order gives one failure instead of up to 100000.
    for (int i = 0; i < kCount; ++i) ordered = ordered && seen[static_cast<size_t>(i)] == i;
    EXPECT_TRUE(ordered);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

TEST_F(Transport, AFullQueueNeverHoldsACallerPastItsTimeOut) {
    // A listener that never accepts, its queue filled: a driver stopped with SIGSTOP looks so.
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, EndpointPath("Stalled").toLocal8Bit().constData(), sizeof(addr.sun_path) - 1);
    const int listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    // A listener that never accepts, with a backlog of 0, so its queue fills after a few
    // connections.
    ASSERT_EQ(::listen(listener, 0), 0);
    std::vector<int> queued;
    while (queued.size() < 64) {
        // Non-blocking, so a connection to a full queue fails at once instead of waiting; that
        // failure ends the filling.
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
            ::close(fd);
            break;
        }
        queued.push_back(fd);
    }
    ASSERT_LT(queued.size(), 64u) << "the queue never filled";

    // The calls run aside, so one that hangs fails the test instead of blocking it.
    auto calls = std::async(std::launch::async, [] {
        EndpointClient client("Stalled");
        // Each call has its own time-out: 300 ms for the post and the copy-data, and 0 for the
        // close.
        return std::tuple{EndpointExists("Stalled"), client.postPipeMsg("x", 300), client.sendCopyData(1, "x", 300), client.postClose(0)};
    });
    QProcess send;
    // The command-line tool gets the same stalled endpoint in a separate process, with a 500 ms
    // time-out.
    send.start(ZINDO_BIN_DIR "/zindo-msg", {"send", "--timeout", "500", "Stalled", "x"});
    const bool sendEnded = send.waitForFinished(20000);
    const bool callsEnded = calls.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    ::close(listener);  // frees callers still waiting, whatever the outcome
    // The cleanup comes before any ASSERT, because an ASSERT that returns early would leave the
    // future's destructor waiting on a call that may still be blocked.
    for (int fd : queued) ::close(fd);
    // Killing the process and waiting for it does no harm if it has already finished.
    send.kill();
    send.waitForFinished();
    ASSERT_TRUE(callsEnded) << "a call waited past its time-out";
    const auto [exists, post, copy, close] = calls.get();
    EXPECT_TRUE(exists);  // a stopped owner still owns its endpoint
    EXPECT_EQ(post, SendResult::Timeout);
    EXPECT_EQ(copy, SendResult::Timeout);
    EXPECT_EQ(close, SendResult::Timeout);
    ASSERT_TRUE(sendEnded) << "zindo-msg send --timeout 500 did not return";
    EXPECT_EQ(send.exitCode(), 2);  // timed out
}

namespace {

// CPU time this thread has used, in milliseconds.
double ThreadCpuMs() {
    timespec ts {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // For example, 1 s and 500,000 ns give 1000.5 ms.
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Opens a connection to an endpoint without waiting; -1 when it cannot.
int RawConnect(const QString& caption) {
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, EndpointPath(caption).toLocal8Bit().constData(), sizeof(addr.sun_path) - 1);
    // Non-blocking, so connect fails at once on a full queue instead of waiting for a slot.
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TEST_F(Transport, AConnectionFloodIsBoundedAndRunningOutOfDescriptorsDoesNotSpin) {
    std::vector<QByteArray> got;
    EndpointServer server("Flooded", [&](const ReceivedMessage& m) { got.push_back(m.bytes); });
    ASSERT_TRUE(server.listen());

    // Many idle connections from one peer: the server keeps a few and still serves a sender.
    std::vector<int> flood;
    // 300 connections from one peer; events are run every 50 attempts so the server accepts, and
    // sheds, connections as they come.
    for (int i = 0; i < 300; ++i) {
        if (const int fd = RawConnect("Flooded"); fd >= 0) flood.push_back(fd);
        if (i % 50 == 0) QCoreApplication::processEvents();
    }
    // The condition is never true, so this only lets events run for 300 ms.
    WaitFor([&] { return false; }, 300);
    // At most 16 of the idle connections are kept open by the server.
    EXPECT_LE(server.connectionCount(), 16);
    std::atomic<int> result {-1};
    std::thread sender([&] { result = static_cast<int>(EndpointClient("Flooded").sendCopyData(1, "after the flood", 5000)); });
    WaitFor([&] { return result.load() >= 0; }, 10000);
    sender.join();
    EXPECT_EQ(result.load(), static_cast<int>(SendResult::Delivered));
    for (int fd : flood) ::close(fd);
    flood.clear();

    // The process out of descriptors with connections waiting: the server sheds them instead of
    // being woken for them again and again.
    // The loop below waits for events, so only a notifier that keeps firing costs time; a
    // ticking timer ends each wait. Both are made before the descriptors run out (the sanitizer
    // checks a first call to an object's methods with help from files).
    QTimer tick;
    tick.start(50);
    QElapsedTimer idle;
    idle.start();
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    // A limit of 256 descriptors, so this process can run out of them quickly.
    low.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // Fills the listening queue first, so that connections are waiting when the descriptors run
    // out.
    for (int fd = RawConnect("Flooded"); fd >= 0; fd = RawConnect("Flooded")) flood.push_back(fd);  // until the queue is full
    // Then takes every descriptor left, so the server cannot accept the waiting connections.
    for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY)) flood.push_back(fd);  // until no descriptor is left
    const double cpuBefore = ThreadCpuMs();
    // The idle timer is restarted here, so the second of waiting starts only once the descriptors
    // are gone.
    idle.start();
    while (idle.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double cpuMs = ThreadCpuMs() - cpuBefore;
    // Every descriptor is closed and the limit restored before the check, so a failure leaves the
    // process as it was.
    for (int fd : flood) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    std::cout << "event loop CPU while out of descriptors: " << cpuMs << " ms in 1000 ms\n";
    // Under half of one second's CPU means the loop was not woken for the same waiting connections
    // again and again.
    EXPECT_LT(cpuMs, 500.0) << "the event loop spun while out of descriptors";

    got.clear();
    result = -1;
    // After the descriptors come back, a new sender must be served again.
    std::thread again([&] { result = static_cast<int>(EndpointClient("Flooded").sendCopyData(1, "afterwards", 5000)); });
    WaitFor([&] { return result.load() >= 0; }, 10000);
    again.join();
    EXPECT_EQ(result.load(), static_cast<int>(SendResult::Delivered));
    ASSERT_EQ(got.size(), 1u);
}
