// The real ZindoDisplay process driven over the real endpoints: greeting, connection
// counting, orderly end, the log, and bad input that must not harm anything.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <iostream>
#include <thread>

#include "platform/endpoint.h"
#include "../support/wait_for.h"

using namespace zindo;
using zindo::testing::WaitFor;

namespace {

class DriverProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        qputenv("ZINDO_RUNTIME_DIR", home_.path().toLocal8Bit() + "/rt");
        qputenv("ZINDO_HOME", home_.path().toLocal8Bit());
        server_ = std::make_unique<platform::EndpointServer>("ZNDMainForm", [this](const platform::ReceivedMessage& m) {
            answers_.append(QString::fromUtf8(m.bytes));
        });
        ASSERT_TRUE(server_->listen());
    }
    void TearDown() override {
        if (driver_.state() != QProcess::NotRunning) {
            driver_.kill();
            driver_.waitForFinished(5000);
        }
    }
    void marker(const char* name) {
        QFile f(home_.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    void start(const QStringList& args = {}) {
        driver_.setProcessChannelMode(QProcess::ForwardedChannels);
        driver_.start(QStringLiteral(ZINDO_BIN_DIR "/ZindoDisplay"), args);
        ASSERT_TRUE(driver_.waitForStarted(10000));
        ASSERT_TRUE(WaitFor([&] { return answers_.size() >= 1; })) << "no greeting from the driver";
    }
    // Sends from another thread while this one keeps answering as "ZNDMainForm".
    platform::SendResult send(const QString& text, bool legacy = false) {
        platform::SendResult r = platform::SendResult::Failed;
        bool done = false;
        std::thread t([&] {
            platform::EndpointClient c("ZindoDisplayMain");
            r = legacy ? c.postPipeMsg(text) : c.sendCopyData(1, text.toUtf8(), 10000);
            done = true;
        });
        WaitFor([&] { return done; });
        t.join();
        return r;
    }
    bool running() { return !driver_.waitForFinished(300) && driver_.state() == QProcess::Running; }
    // True once the driver has ended, whether or not its end was already seen while events
    // were handled (waitForFinished alone answers false for a process that has ended).
    bool ended(int limit_ms = 20000) {
        return driver_.state() == QProcess::NotRunning || driver_.waitForFinished(limit_ms);
    }

    QTemporaryDir home_;
    std::unique_ptr<platform::EndpointServer> server_;
    QStringList answers_;
    QProcess driver_;
};

}  // namespace

TEST_F(DriverProcess, GreetsCountsConnectionsAndEndsAfterTheLastDisconnect) {
    marker("ZINDODebug.LOG");
    start();
    EXPECT_EQ(answers_, QStringList{"DriverStartedX"});
    EXPECT_EQ(send("HI"), platform::SendResult::Delivered);
    EXPECT_EQ(send("HI", true), platform::SendResult::Delivered);
    ASSERT_TRUE(WaitFor([&] { return answers_.size() == 3; }));
    EXPECT_EQ(answers_, (QStringList{"DriverStartedX", "DriverStartedX", "DriverStartedX"}));

    EXPECT_EQ(send("ZNDC"), platform::SendResult::Delivered);
    EXPECT_EQ(send("ZNDC", true), platform::SendResult::Delivered);
    EXPECT_EQ(send("ZNDX"), platform::SendResult::Delivered);
    EXPECT_TRUE(running());
    // A second instance ends at once and leaves the first alone.
    EXPECT_EQ(QProcess::execute(QStringLiteral(ZINDO_BIN_DIR "/ZindoDisplay"), {}), 0);
    EXPECT_TRUE(running());

    send("ZNDX");
    ASSERT_TRUE(ended());
    EXPECT_EQ(driver_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(driver_.exitCode(), 0);
    EXPECT_FALSE(platform::EndpointExists("ZindoDisplayMain"));

    QFile log(home_.path() + "/ZINDODebug.LOG");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    for (const char* line : {"Display Driver Startup", "ZND Connection Increased", "ZND Disconnect",
                             "No Connections... closing Display", "Close All Display Handler"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line;
}

TEST_F(DriverProcess, BadInputHarmsNothing) {
    start();
    // Texts that must be ignored: malformed JSON, 0, 1 and many bytes, invalid UTF-8.
    EXPECT_EQ(send("{\"mt\":"), platform::SendResult::Delivered);
    EXPECT_EQ(send(""), platform::SendResult::Delivered);
    EXPECT_EQ(send("*"), platform::SendResult::Delivered);
    EXPECT_EQ(send("{"), platform::SendResult::Delivered);
    EXPECT_EQ(send(QString(100000, u'x'), true), platform::SendResult::Delivered);  // cut to 255 characters
    EXPECT_EQ(send(QString(100000, u'{')), platform::SendResult::TooLarge);
    EXPECT_EQ(send(QString(8000, u'[')), platform::SendResult::Delivered);
    {
        bool done = false;
        platform::SendResult r = platform::SendResult::Failed;
        std::thread t([&] {
            r = platform::EndpointClient("ZindoDisplayMain").sendCopyData(1, QByteArray("\xFF\xFE{\"mt\":\xC3", 9), 10000);
            done = true;
        });
        WaitFor([&] { return done; });
        t.join();
        EXPECT_EQ(r, platform::SendResult::Delivered);
    }
    // A sender that goes away without waiting for its answer.
    {
        const QByteArray path = platform::EndpointPath("ZindoDisplayMain").toLocal8Bit();
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.constData(), sizeof(addr.sun_path) - 1);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        char frame[12 + 4] = {1};
        std::memcpy(frame + 12, "HI!!", 4);
        ::send(fd, frame, 7, MSG_NOSIGNAL);  // a cut-off frame
        ::close(fd);
    }
    // A burst of commands; the driver answers the greeting after it.
    bool done = false;
    int delivered = 0;
    std::thread t([&] {
        platform::EndpointClient c("ZindoDisplayMain");
        for (int i = 0; i < 100000; ++i)
            if (c.postPipeMsg(QStringLiteral("{\"mt\":99,\"SN\":0,\"i\":%1}").arg(i), 10000) == platform::SendResult::Delivered) ++delivered;
        done = true;
    });
    WaitFor([&] { return done; }, 120000);
    t.join();
    EXPECT_EQ(delivered, 100000);
    answers_.clear();
    EXPECT_EQ(send("HI"), platform::SendResult::Delivered);
    ASSERT_TRUE(WaitFor([&] { return !answers_.isEmpty(); }));
    EXPECT_TRUE(running());
    EXPECT_FALSE(QFile::exists(home_.path() + "/ZindoDisplayError.log"));
}

TEST_F(DriverProcess, EndsWithoutAnyConnectionOnZndxAndOnTermination) {
    start();
    send("ZNDX");  // -1 connections: close everything and end
    ASSERT_TRUE(ended());
    EXPECT_EQ(driver_.exitCode(), 0);

    answers_.clear();
    start();
    driver_.terminate();  // the end of the log-on
    ASSERT_TRUE(ended());
    EXPECT_EQ(driver_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(driver_.exitCode(), 0);
}

TEST_F(DriverProcess, AnUncaughtErrorEndsInTheErrorFile) {
    // Logging on, then the log file removed: the next log line fails, nothing catches it.
    marker("ZINDODebug.LOG");
    start();
    ASSERT_TRUE(QFile::remove(home_.path() + "/ZINDODebug.LOG"));
    send("ZNDC");
    ASSERT_TRUE(ended());
    EXPECT_EQ(driver_.exitCode(), 0);
    QFile err(home_.path() + "/ZindoDisplayError.log");
    ASSERT_TRUE(err.open(QIODevice::ReadOnly));
    const QString line = QString::fromUtf8(err.readAll());
    EXPECT_TRUE(QRegularExpression(R"(^\d{8} \d\d:\d\d:\d\d I/O error.*\r\n$)").match(line).hasMatch()) << line.toStdString();
    EXPECT_FALSE(QFile::exists(home_.path() + "/ZINDODebug.LOG"));  // the log is never re-created
}

TEST_F(DriverProcess, AConnectionFloodUnderALowDescriptorLimitLeavesItAnswering) {
    // A low descriptor limit for the driver, then far more idle connections than it allows.
    driver_.setChildProcessModifier([] {
        rlimit low {128, 128};
        ::setrlimit(RLIMIT_NOFILE, &low);
    });
    start();
    const QByteArray path = platform::EndpointPath("ZindoDisplayMain").toLocal8Bit();
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.constData(), sizeof(addr.sun_path) - 1);
    std::vector<int> flood;
    for (int i = 0; i < 1000; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) flood.push_back(fd);
        else ::close(fd);
        if (i % 100 == 0) WaitFor([] { return false; }, 20);
    }
    // Still flooded, it answers a greeting and takes its close request.
    answers_.clear();
    QElapsedTimer answer;
    answer.start();
    EXPECT_EQ(send("HI"), platform::SendResult::Delivered);
    EXPECT_TRUE(WaitFor([&] { return !answers_.isEmpty(); }, 10000)) << "no answer while flooded";
    std::cout << "flooded driver answered in " << answer.elapsed() << " ms\n";
    EXPECT_EQ(send("ZNDX"), platform::SendResult::Delivered);
    EXPECT_TRUE(ended(10000));
    for (int fd : flood) ::close(fd);
}

TEST_F(DriverProcess, ZindoMsgTellsAWaitCutShortByTheDriversEndFromOtherFailures) {
    start();
    // The driver stops answering, a send waits for it, then the driver dies.
    ASSERT_EQ(::kill(static_cast<pid_t>(driver_.processId()), SIGSTOP), 0);
    QProcess msg;
    msg.setProcessChannelMode(QProcess::ForwardedChannels);
    msg.start(QStringLiteral(ZINDO_BIN_DIR "/zindo-msg"), {"send", "--timeout", "20000", "ZindoDisplayMain", "HI"});
    ASSERT_TRUE(msg.waitForStarted(10000));
    EXPECT_FALSE(msg.waitForFinished(500));  // waiting for the answer
    driver_.kill();
    ASSERT_TRUE(driver_.waitForFinished(10000));
    ASSERT_TRUE(msg.waitForFinished(10000));
    EXPECT_EQ(msg.exitCode(), 3);
    // Nobody owns the endpoint now; a wrong command line is a usage error.
    EXPECT_EQ(QProcess::execute(QStringLiteral(ZINDO_BIN_DIR "/zindo-msg"), {"send", "ZindoDisplayMain", "HI"}), 1);
    EXPECT_EQ(QProcess::execute(QStringLiteral(ZINDO_BIN_DIR "/zindo-msg"), {"send", "ZindoDisplayMain"}), 64);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
