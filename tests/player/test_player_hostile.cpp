// The automation server against hostile clients and a misbehaving driver, end to end on its
// own session bus: game names that leave the media folder, a stopped driver, clients that die
// while waiting, many clients waiting for a driver that never answers, releases by strangers,
// an activated server left alone.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <algorithm>
#include <cstring>
#include <iostream>

#include "player/pin_display_service.h"
#include "player/registration.h"
#include "player/server_window.h"
#include "player_test_support.h"

using namespace zindo;
using namespace zindo::player;
using namespace zindo::testing;

namespace {

// HostileClients adds nothing to ServerTest, so each test below works only with the fixture's bus_
// and the helpers it calls unqualified.
class HostileClients : public ServerTest {};

// Sets a variable for the programs the test's bus starts from now on.
void SetActivationEnvironment(const QString& assignment) {
    // Because ASSERT_EQ sits in a helper, a non-zero exit returns only from this function; the
    // calling test goes on, already marked failed, with the assignment printed.
    ASSERT_EQ(QProcess::execute("dbus-update-activation-environment", {assignment}), 0) << qPrintable(assignment);
}

// Each child object under kObjectsPath shows as one "<node name=" in the introspection XML, so one
// live client object gives 1; a failed call yields no argument, an empty string and so 0.
int ObjectCount(Bus& bus) {
    const QDBusMessage look = bus.call(kObjectsPath, "org.freedesktop.DBus.Introspectable", "Introspect");
    return static_cast<int>(look.arguments().value(0).toString().count("<node name="));
}

// The call does not block, so a test can have several in flight and poll isFinished; the 60 s
// timeout is longer than the waits these tests make.
QDBusPendingCall CallAsync(QDBusConnection& bus, const QString& path, const QString& method, const QVariantList& args) {
    QDBusMessage msg = QDBusMessage::createMethodCall(kBusName, path, kPinDisplayInterface, method);
    msg.setArguments(args);
    return bus.asyncCall(msg, 60000);
}

}  // namespace

TEST_F(HostileClients, AClientDyingWhileItWaitsForTheDriverLeavesAnotherClientsSessionAlone) {
    // The 3 s delay gives the other client time to start, send its Init and be killed while the
    // driver is still silent.
    InstallFakeDriver("ZindoDisplay", "2.0.0", "sleep 3");  // announces itself 3 s after its start
    // This client starts the driver and waits for it.
    const QString mine = bus_.create();
    // This Init is the one that launches the driver, so it stays pending for about the 3 s delay.
    QDBusPendingCall init = CallAsync(bus_.connection(), mine, "Init", {2, QStringLiteral("Demo")});
    // A call made behind it waits its turn.
    QDBusPendingCall behind = CallAsync(bus_.connection(), mine, "playlistplay", {2, QStringLiteral("Attract")});
    // driver-args.txt appearing shows the driver was launched, so from here Init is waiting on it.
    ASSERT_TRUE(WaitFor([] { return QFile::exists(Home() + "driver-args.txt"); }));
    // Another client waits for the same driver and dies before it answers.
    QProcess other;
    other.start(ZINDO_BIN_DIR "/zindo-ctl", {"-"});
    ASSERT_TRUE(other.waitForStarted());
    // A count of 2 means this object plus the other client's, which must exist before the other
    // client sends Init.
    ASSERT_TRUE(WaitFor([&] { return ObjectCount(bus_) == 2; })) << "the other client has no object";
    other.write("Init 2 Demo\n");
    // A condition that never holds turns WaitFor into a plain 500 ms pause.
    WaitFor([] { return false; }, 500);  // its call reaches the server
    ::kill(static_cast<pid_t>(other.processId()), SIGKILL);
    other.waitForFinished();
    // If Init had already finished, the death happened after the wait and the test would prove
    // nothing.
    ASSERT_FALSE(init.isFinished()) << "the driver answered before the other client died";

    // 30 s covers the driver's 3 s delay with a wide margin.
    ASSERT_TRUE(WaitFor([&] { return init.isFinished(); }, 30000));
    EXPECT_FALSE(init.isError()) << qPrintable(init.error().message());
    ASSERT_TRUE(WaitFor([&] { return behind.isFinished(); }));
    EXPECT_FALSE(behind.isError());
    ASSERT_TRUE(driverGot(R"({"mt":21, "SN":2, "play":"Attract"})"));
    // Exactly four lines in this order: this client's start-up lines, then Attract; the dead
    // client's Init added none.
    EXPECT_EQ(driverLines(), QStringList({R"({"mt":1000, "SN":0, "TN":"", "RN":"Demo"})", "ZNDC", R"({"mt":1, "SN":2, "root": "Demo"})",
                                          R"({"mt":21, "SN":2, "play":"Attract"})"}));
    // The driver and the server go on for this client.
    EXPECT_TRUE(bus_.serverRuns());
    // The driver's endpoint outlives the dead client, so the driver was not closed on its account.
    EXPECT_TRUE(platform::EndpointExists("ZindoDisplayMain"));
    EXPECT_EQ(bus_.pin(mine, "playlistplay", {2, QStringLiteral("Later")}).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(driverGot(R"({"mt":21, "SN":2, "play":"Later"})"));
    // Back to one object: the killed client's object was removed with its connection.
    EXPECT_EQ(ObjectCount(bus_), 1);
    bus_.release(mine);
    // Releasing the only remaining object is what makes the driver receive "ZNDX".
    EXPECT_TRUE(driverGot("ZNDX"));
}

TEST_F(HostileClients, EachClientsWaitForADriverThatNeverAnswersEndsAtItsOwnLimit) {
    constexpr int kLimit_ms = 3000;  // the server's wait, shortened for this test
    constexpr int kClients = 12;
    // With 12 clients 400 ms apart, the last call starts about 4400 ms after the first, after the
    // first call's 3000 ms limit has ended, so the waits overlap and also begin after others have
    // ended.
    constexpr int kApart_ms = 400;
    InstallFakeDriver("ZindoDisplay", "2.0.0", "wait $pid; exit 0");
    SetActivationEnvironment(QStringLiteral("%1=%2").arg(kDriverWaitEnv).arg(kLimit_ms));
    std::vector<QDBusConnection> clients;
    std::vector<QString> objects;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client%1").arg(i)));
        QDBusMessage create = QDBusMessage::createMethodCall(kBusName, kFactoryPath, kFactoryInterface, "Create");
        objects.push_back(clients.back().call(create, QDBus::Block, 30000).arguments().value(0).value<QDBusObjectPath>().path());
        ASSERT_FALSE(objects.back().isEmpty());
    }
    QElapsedTimer clock;
    clock.start();
    std::vector<QDBusPendingCall> calls;
    std::vector<qint64> called_ms, returned_ms(kClients, -1);
    // Stamps each finished call once, with -1 meaning not seen yet; it returns true only when all
    // kClients entries are stamped, so it stays false while calls are still being issued.
    auto note = [&] {
        for (int i = 0; i < static_cast<int>(calls.size()); ++i)
            if (returned_ms[i] < 0 && calls[i].isFinished()) returned_ms[i] = clock.elapsed();
        return std::all_of(returned_ms.begin(), returned_ms.end(), [](qint64 t) { return t >= 0; });
    };
    for (int i = 0; i < kClients; ++i) {
        called_ms.push_back(clock.elapsed());
        calls.push_back(CallAsync(clients[i], objects[i], "Init", {2, QStringLiteral("Demo")}));
        // Pacing goes through note, so a call that ends during the 400 ms gap gets its true return
        // time.
        WaitFor([&] { note(); return false; }, kApart_ms);
    }
    // 23 s in all: the 3 s limit plus room for all twelve staggered calls.
    EXPECT_TRUE(WaitFor(note, kLimit_ms + 20000)) << "a call never returned";
    for (int i = 0; i < kClients; ++i) {
        // A call never seen to return keeps -1, giving a negative time that fails the lower bound
        // below.
        const qint64 took_ms = returned_ms[i] - called_ms[i];
        std::cout << "Init of client " << i << " called at " << called_ms[i] << " ms returned at " << returned_ms[i] << " ms, after "
                  << took_ms << " ms\n";
        EXPECT_FALSE(calls[i].isError()) << i << ": " << qPrintable(calls[i].error().message());
        // Each call waits its own limit: not less, and not until the later calls' waits end.
        EXPECT_GE(took_ms, kLimit_ms - 100) << i;
        // For this test's numbers each call must take from 2900 ms to just under 3800 ms; a wait
        // stretched by a later client's call breaks the upper bound.
        EXPECT_LT(took_ms, kLimit_ms + kApart_ms * 2) << i;
        if (i > 0) {
            // All calls have the same limit and were made in order, so they must end in that
            // order.
            EXPECT_GE(returned_ms[i], returned_ms[i - 1]) << i << " returned before an earlier call";
        }
    }
    // Empties the variable so servers the bus starts later get the default wait.
    SetActivationEnvironment(QStringLiteral("%1=").arg(kDriverWaitEnv));
    for (int i = 0; i < kClients; ++i) QDBusConnection::disconnectFromBus(QStringLiteral("client%1").arg(i));
    // The driver never answered, so nothing says goodbye to it: it is closed here.
    if (platform::EndpointExists("ZindoDisplayMain")) platform::EndpointClient("ZindoDisplayMain").postClose();
}

TEST_F(HostileClients, GameNamesThatLeaveTheMediaFolderAreRefused) {
    const QString o = bus_.create();
    ASSERT_FALSE(o.isEmpty());
    // cleanPath resolves the "..", giving the folders beside Home() where an escaping name would
    // land.
    const QString outside = QDir::cleanPath(Home() + "../outside");
    const QString absolute = QDir::cleanPath(Home() + "../absolute");
    // The same escape written with forward slashes, with backslashes, and as an absolute path.
    for (const QString& name : {QStringLiteral("../../outside"), QStringLiteral("..\\..\\outside"), absolute}) {
        // The call still gets a normal reply; the refusal shows only in what is not created.
        EXPECT_EQ(bus_.pin(o, "B2SInit", {QString(), name}).type(), QDBusMessage::ReplyMessage) << qPrintable(name);
        EXPECT_EQ(bus_.pin(o, "Init", {2, name}).type(), QDBusMessage::ReplyMessage) << qPrintable(name);
    }
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(absolute));
    // No driver-args.txt means none of these calls launched a driver.
    EXPECT_FALSE(QFileInfo::exists(Home() + "driver-args.txt"));  // no driver was started for them

    // Other unknown names get their folder, as before.
    EXPECT_EQ(bus_.pin(o, "B2SInit", {QString(), QStringLiteral("q\"uo\"te")}).type(), QDBusMessage::ReplyMessage);
    // A name with quotes but no escape is kept as written and gets its folder under ZNDVideos.
    EXPECT_TRUE(QFileInfo(Home() + "ZNDVideos/q\"uo\"te").isDir());
    // That initialisation started the stand-in driver, which no game keeps: it is closed here.
    ASSERT_TRUE(WaitFor([] { return platform::EndpointExists("ZindoDisplayMain"); }));
    platform::EndpointClient("ZindoDisplayMain").postClose();
    bus_.release(o);
}

TEST_F(HostileClients, AStoppedDriverWithAFullQueueDoesNotStallTheServer) {
    const QString o = bus_.create();
    ASSERT_EQ(bus_.pin(o, "B2SInit", {QString(), QStringLiteral("Demo")}).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(driverGot("ZNDC"));
    const pid_t driver = static_cast<pid_t>(ReadLines(Home() + "driver.pid").value(0).toInt());
    ASSERT_GT(driver, 0);
    // SIGSTOP freezes the driver, so it accepts no connections and reads nothing while the server
    // keeps talking to it.
    ASSERT_EQ(::kill(driver, SIGSTOP), 0);
    // Its queue filled, as by many clients' calls.
    const QByteArray path = platform::EndpointPath("ZindoDisplayMain").toLocal8Bit();
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // addr was zeroed and the copy stops one byte short, so sun_path always ends in a zero byte.
    std::strncpy(addr.sun_path, path.constData(), sizeof(addr.sun_path) - 1);
    std::vector<int> queued;
    // A non-blocking connect fails instead of waiting once the stopped driver's backlog is full,
    // which ends the loop; the sockets stay open to keep it full.
    for (int i = 0; i < 1000; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
            ::close(fd);
            break;
        }
        queued.push_back(fd);
    }
    qint64 longest_ms = 0;
    int answered = 0;
    // Twenty rounds, each call limited to 20 s; a round counts only if both calls get a reply.
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        const QDBusMessage init = bus_.call(o, kPinDisplayInterface, "Init", {2, QStringLiteral("Demo")}, 20000);
        const QDBusMessage playing = bus_.call(o, kPinDisplayInterface, "get_isPlaying", {2}, 20000);
        longest_ms = std::max(longest_ms, t.elapsed());
        // The bool adds 1 or 0.
        answered += init.type() == QDBusMessage::ReplyMessage && playing.type() == QDBusMessage::ReplyMessage;
    }
    ::kill(driver, SIGCONT);
    for (int fd : queued) ::close(fd);
    EXPECT_EQ(answered, 20) << "the server stopped answering";
    std::cout << "longest Init + get_isPlaying with the driver stopped: " << longest_ms << " ms\n";
    bus_.release(o);
}

TEST_F(HostileClients, OnlyTheCreatorReleasesItsObject) {
    const QString mine = bus_.create();
    // The object is made with CreateNamed and the name "table"; its path comes from the first
    // reply argument.
    const QString named = bus_.call(kFactoryPath, kFactoryInterface, "CreateNamed", {QStringLiteral("table")})
                              .arguments().value(0).value<QDBusObjectPath>().path();
    {
        // A connection of its own, so the bus sees a different sender from the one that made both
        // objects.
        QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stranger"));
        ASSERT_TRUE(other.isConnected());
        QDBusMessage release = QDBusMessage::createMethodCall(kBusName, kFactoryPath, kFactoryInterface, "Release");
        release.setArguments({QVariant::fromValue(QDBusObjectPath(mine))});
        const QDBusMessage refused = other.call(release, QDBus::Block, 30000);
        // Releasing an object made by Create is refused to any other sender, with AccessDenied.
        EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(refused.errorName(), "org.freedesktop.DBus.Error.AccessDenied");
        // A named object is anybody's to release.
        release.setArguments({QVariant::fromValue(QDBusObjectPath(named))});
        EXPECT_EQ(other.call(release, QDBus::Block, 30000).type(), QDBusMessage::ReplyMessage);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("stranger"));
    // The refused release left the object in place; it still answers.
    EXPECT_EQ(bus_.pin(mine, "GetVersion").type(), QDBusMessage::ReplyMessage);  // still there
    EXPECT_EQ(bus_.release(mine).type(), QDBusMessage::ReplyMessage);
}

TEST_F(HostileClients, AServerStartedByALookAloneEndsWhenNoObjectComes) {
    QElapsedTimer t;
    t.start();
    // Introspecting the factory creates no object, and it is the only call this test makes.
    const QDBusMessage look = bus_.call(kFactoryPath, "org.freedesktop.DBus.Introspectable", "Introspect");
    ASSERT_EQ(look.type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(bus_.serverRuns());
    // The test allows three times kIdleExit_ms before it counts the server as never ending.
    EXPECT_TRUE(WaitFor([&] { return !bus_.serverRuns(); }, 3 * kIdleExit_ms)) << "the idle server never ended";
    std::cout << "the idle server ended after " << t.elapsed() << " ms\n";
}

// A session bus of the test's own, ended by the test.
class DoomedBus {
public:
    DoomedBus() {
        // --print-address=1 makes the daemon write its address on standard output, which the
        // constructor reads.
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        // A daemon that never starts leaves address_ empty, which is what the tests check.
        if (!daemon_.waitForStarted(5000)) return;
        // Waits for the address line, or for the daemon's exit, for at most 10 s.
        WaitFor([&] { return daemon_.canReadLine() || daemon_.state() == QProcess::NotRunning; }, 10000);
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    // Also runs after an early ASSERT return, so no daemon outlives the test.
    ~DoomedBus() { kill(); }
    QString address() const { return address_; }
    // Returns at once if the daemon has already ended, so calling kill and then the destructor is
    // harmless.
    void kill() {
        if (daemon_.state() == QProcess::NotRunning) return;
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }

private:
    QProcess daemon_;
    QString address_;
};

// The process ids of a process's children.
QList<pid_t> ChildrenOf(qint64 pid) {
    QList<pid_t> out;
    // The children file exists per thread, so every thread's list is read and merged.
    for (const QFileInfo& task : QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(task.filePath() + "/children");
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& id : f.readAll().split(' '))
            if (const int n = id.trimmed().toInt(); n > 0) out.append(n);
    }
    return out;
}

// Running, and not merely waiting to be reaped.
bool ProcessAlive(pid_t pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray stat = f.readAll();
    // The command name in parentheses may hold spaces or ')', so the last ')' is used; in "1234
    // (sleep) S ..." it sits at index 11 and the state letter at 13 is 'S'.
    const qsizetype close = stat.lastIndexOf(')');
    // 'Z' (zombie) and 'X' (dead) count as not running; a short or unreadable stat counts as not
    // running too.
    return close > 0 && stat.size() > close + 2 && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

// The session ends under a running table: its bus goes, with the objects' owners. The server
// releases every object, the real driver it started hears "ZNDX" and both end.
TEST(BusLost, TheServerReleasesItsObjectsAndEndsWithTheDriverItStarted) {
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    QFile::remove(Home() + "ZindoDisplay");  // the real driver, from the server's own folder
    InstallGame("Demo");
    const QString log = Home() + "ZINDODebug.LOG";
    WriteFile(log, "");
    DoomedBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the server gets the doomed bus; the test process connects to it by its address.
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    server.setProcessEnvironment(env);
    server.setProcessChannelMode(QProcess::ForwardedChannels);
    server.start(ZINDO_BIN_DIR "/ZindoPlayer", {"-Embedding"});
    ASSERT_TRUE(server.waitForStarted(10000));
    pid_t driver = 0;
    {
        QDBusConnection client = QDBusConnection::connectToBus(bus.address(), "doomed");
        ASSERT_TRUE(client.isConnected());
        // The server is ready once kBusName is registered on the doomed bus.
        ASSERT_TRUE(WaitFor([&] { return client.interface()->isServiceRegistered(kBusName).value(); }, 30000));
        QDBusMessage create = QDBusMessage::createMethodCall(kBusName, kFactoryPath, kFactoryInterface, "Create");
        // All three objects belong to this one connection, which dies with the bus.
        for (int i = 0; i < 3; ++i)
            ASSERT_FALSE(client.call(create, QDBus::Block, 30000).arguments().value(0).value<QDBusObjectPath>().path().isEmpty());
        // The test expects the first object made on this fresh server at kObjectsPath/1.
        const QString first = QString(kObjectsPath) + "/1";
        QDBusMessage init = QDBusMessage::createMethodCall(kBusName, first, kPinDisplayInterface, "Init");
        init.setArguments({2, QStringLiteral("Demo")});
        const QDBusMessage answer = client.call(init, QDBus::Block, 60000);
        ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << qPrintable(answer.errorMessage());
        ASSERT_TRUE(WaitFor([] { return platform::EndpointExists("ZindoDisplayMain"); }, 30000)) << "no driver";
        // With exactly one child, that child is taken as the driver the server started.
        const QList<pid_t> children = ChildrenOf(server.processId());
        ASSERT_EQ(children.size(), 1) << "the driver is the server's only child";
        driver = children.front();
        ASSERT_TRUE(ProcessAlive(driver));

        QElapsedTimer t;
        t.start();
        // Killing the daemon drops every connection at once, including the server's and the
        // objects' owner.
        bus.kill();
        const bool serverEnded = server.waitForFinished(10000);
        EXPECT_TRUE(serverEnded) << "the server outlived its bus";
        if (serverEnded) std::cout << "the server ended " << t.elapsed() << " ms after its bus\n";
        EXPECT_TRUE(WaitFor([&] { return !ProcessAlive(driver); }, 10000)) << "the driver outlived the server's bus";
        std::cout << "the driver ended " << t.elapsed() << " ms after the bus\n";
        EXPECT_FALSE(platform::EndpointExists("ZindoDisplayMain"));
    }
    QDBusConnection::disconnectFromBus("doomed");
    const QByteArray driverLog = [&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The driver's own log must show the disconnect line; the last 2000 bytes are printed on
    // failure.
    EXPECT_TRUE(driverLog.contains("ZND Disconnect")) << driverLog.right(2000).constData();
    // Cleanup that runs even after failed checks, so no server or driver is left behind.
    if (server.state() != QProcess::NotRunning) server.kill();
    if (driver > 0 && ProcessAlive(driver)) ::kill(driver, SIGKILL);
    server.waitForFinished(5000);
    QFile::remove(log);
}

TEST(Registration, FollowsTheXdgRulesAndRefusesPathsTheBusCannotRead) {
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    // A null value unsets the variable instead of setting it empty.
    const auto setEnv = [](const char* name, const char* value) {
        if (value) qputenv(name, value);
        else qunsetenv(name);
    };
    const QString file = QStringLiteral("/dbus-1/services/org.zindo.ZindoPlayer.service");
    struct Case {
        const char* dataHome;
        const char* home;
        QString path;  // empty: no place for the file
    } cases[] = {
        {"/x/data", "/h", "/x/data" + file},
        {"rel/data", "/h", "/h/.local/share" + file},  // a relative value is ignored
        {nullptr, "/h", "/h/.local/share" + file},
        {"rel/data", nullptr, QString()},
        {nullptr, "rel", QString()},
        {nullptr, nullptr, QString()},
    };
    // The cases expect an absolute XDG_DATA_HOME to be used, a relative one to fall back to
    // HOME/.local/share, and no usable home to give an empty path.
    for (const Case& c : cases) {
        setEnv("XDG_DATA_HOME", c.dataHome);
        setEnv("HOME", c.home);
        EXPECT_EQ(ActivationFilePath(), c.path) << (c.dataHome ? c.dataHome : "-") << " " << (c.home ? c.home : "-");
    }
    QString error;
    // The last case left both variables unset, so no home folder remains.
    EXPECT_FALSE(RegisterServer("/opt/ZindoPlayer", &error));  // no home at all
    EXPECT_TRUE(error.contains("no home folder")) << error.toStdString();

    QTemporaryDir data;
    setEnv("XDG_DATA_HOME", data.path().toLocal8Bit().constData());
    // Each path holds a quote, newline, backslash or $; each must be refused without writing the
    // file.
    for (const char* bad : {"/opt/a\"b/ZindoPlayer", "/opt/new\nline/ZindoPlayer", "/opt/back\\slash/ZindoPlayer", "/opt/$HOME/ZindoPlayer"}) {
        EXPECT_FALSE(RegisterServer(bad, &error)) << bad;
        EXPECT_FALSE(QFileInfo::exists(data.path() + file)) << bad;
    }
    ASSERT_TRUE(RegisterServer("/opt/with space/ZindoPlayer", &error)) << error.toStdString();
    QFile written(data.path() + file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("\nExec=\"/opt/with space/ZindoPlayer\" -Embedding\n"));

    // The program itself fails without a home folder, and writes nothing where it runs.
    QTemporaryDir cwd;
    QProcess reg;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without HOME or XDG_DATA_HOME, and run in an empty folder, the program must fail and leave
    // that folder empty.
    env.remove("HOME");
    env.remove("XDG_DATA_HOME");
    reg.setProcessEnvironment(env);
    reg.setWorkingDirectory(cwd.path());
    reg.start(ZINDO_BIN_DIR "/ZindoPlayer", {"/regserver"});
    ASSERT_TRUE(reg.waitForFinished(30000));
    EXPECT_NE(reg.exitCode(), 0);
    EXPECT_TRUE(QDir(cwd.path()).isEmpty());
    setEnv("HOME", savedHome.isNull() ? nullptr : savedHome.constData());
    setEnv("XDG_DATA_HOME", savedData.isNull() ? nullptr : savedData.constData());
}

int main(int argc, char** argv) {
    // A non-negative result is returned as the exit code at once; only a negative one lets this
    // process go on to run the tests.
    const int outer = RunInsideOwnSessionBus(argc, argv);
    if (outer >= 0) return outer;
    // The offscreen platform lets QApplication start without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
