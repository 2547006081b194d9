// The automation server's loopback bridge for Windows programs, from the network side: the
// secret guards every connection, calls give the driver the same texts as the session bus,
// bad calls get errors the caller can tell apart, a connection's end releases its object, and
// a thousand objects made and released leave the server's memory and descriptors flat.
#include <gtest/gtest.h>

#include <QDir>
#include <optional>

#include "bridge_test_client.h"

using namespace zindo;
using namespace zindo::player;
using namespace zindo::testing;
namespace bridge = zindo::platform::bridge;

namespace {

class PlayerBridge : public ServerTest {
protected:
    // Starts the server as automation starts it (it ends with its last object) and waits for
    // its bridge file.
    void StartServer(const QStringList& extraEnv = {}) {
        // Removing any earlier bridge file first means the wait below can only be satisfied by the
        // file this server writes, not by one left over from an earlier run.
        QFile::remove(BridgeFilePath());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Each entry is "NAME=value" and is split at its first '=': "A=b=c" sets A to "b=c",
        // because section('=', 1) runs to the last field.
        for (const QString& kv : extraEnv) env.insert(kv.section('=', 0, 0), kv.section('=', 1));
        server_.setProcessEnvironment(env);
        // The server's output goes straight to the test's own output.
        server_.setProcessChannelMode(QProcess::ForwardedChannels);
        server_.start(ZINDO_BIN_DIR "/ZindoPlayer", {"-Embedding"});
        ASSERT_TRUE(server_.waitForStarted());
        ASSERT_TRUE(WaitFor([] { return ReadBridge().has_value(); }, 20000)) << "no bridge file";
    }
    // The base checks run first: no server on the bus and no driver endpoint. Then the child must
    // have ended by itself within 15 s. It is killed only so the next test starts clean, and it is
    // reaped before the bridge file check.
    void TearDown() override {
        ServerTest::TearDown();
        EXPECT_TRUE(server_.state() == QProcess::NotRunning || server_.waitForFinished(15000)) << "the server did not end with its last object";
        if (server_.state() != QProcess::NotRunning) server_.kill();
        server_.waitForFinished();
        EXPECT_FALSE(QFile::exists(BridgeFilePath())) << "the ended server left its bridge file";
    }
    // Reads the VmRSS line of /proc/<pid>/status. For "VmRSS:\t   12345 kB", the fields after the
    // first, with empty ones skipped, give "12345 kB", and the first of those gives 12345. The
    // result is -1 when no such line is read.
    qint64 ServerRss_kB() {
        for (const QString& line : ReadLines(QStringLiteral("/proc/%1/status").arg(server_.processId())))
            if (line.startsWith("VmRSS:")) return line.section(' ', 1, -1, QString::SectionSkipEmpty).section(' ', 0, 0).toLongLong();
        return -1;
    }
    // Each entry of /proc/<pid>/fd is one open descriptor of the server; "." and ".." are left
    // out.
    qsizetype ServerDescriptors() { return QDir(QStringLiteral("/proc/%1/fd").arg(server_.processId())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(); }
    QProcess server_;
};

using bridge::CallKind;
using bridge::Value;

// One call of the session, written for both front ends: the bus method name with its QVariant
// arguments, and the bridge call kind and dispatch id with bridge values. Both halves must
// describe the same call, or the driver texts compared below differ.
struct Step {
    const char* method;  // the bus method
    CallKind kind;
    int dispId;
    QVariantList busArgs;
    std::vector<Value> bridgeArgs;
};

// A table script's session: the same calls through either front end.
const std::vector<Step> kSession = {
    {"B2SInit", CallKind::Method, 228, {"", "Demo"}, {std::string(""), std::string("Demo")}},
    {"Init", CallKind::Method, 201, {2, "Demo"}, {2, std::string("Demo")}},
    {"playlistadd", CallKind::Method, 202, {2, "Attract", 0, 0}, {2, std::string("Attract"), 0, 0}},
    {"playlistplayex", CallKind::Method, 204, {2, "Attract", "", 100, 1}, {2, std::string("Attract"), std::string(""), 100, 1}},
    {"LabelNew", CallKind::Method, 230, {2, "Score", "", 24, 255, 0, 1, 1, 0, 0, 1, 1},
     {2, std::string("Score"), std::string(""), 24, 255, 0, 1, 1, 0, 0, 1, 1}},
    {"LabelSet", CallKind::Method, 231, {2, "Score", "Ball 'one'", 1, "{'mt':2,'color':65280}"},
     {2, std::string("Score"), std::string("Ball 'one'"), 1, std::string("{'mt':2,'color':65280}")}},
    {"B2SData", CallKind::Method, 224, {"W25", 1}, {std::string("W25"), 1}},
    {"get_isPlaying", CallKind::Get, 215, {2}, {2}},
    {"SoundAdd", CallKind::Method, 237, {"boom", "boom.wav", 90, 1.5, -2.0, "p"}, {std::string("boom"), std::string("boom.wav"), 90, 1.5, -2, std::string("p")}},
};

}  // namespace

// The session runs first through the bridge, then through the bus, each against a fresh server and
// driver. The driver must receive identical lines both times.
TEST_F(PlayerBridge, ASessionGivesTheDriverTheSameTextsAsOnTheBus) {
    StartServer();
    {
        BridgeClient c;
        ASSERT_TRUE(c.open());
        for (const Step& s : kSession) {
            const bridge::Answer a = c.call(s.kind, s.dispId, s.bridgeArgs);
            EXPECT_EQ(a.status, bridge::AnswerStatus::Ok) << s.method << ": " << a.errorText;
            // The Get of dispatch id 215 for screen 2 answers the integer 0.
            if (s.kind == CallKind::Get) {
                EXPECT_EQ(std::get<int32_t>(a.value), 0) << s.method;
            }
        }
        // Dispatch id 245 takes no arguments and must answer a non-empty string.
        const bridge::Answer version = c.method(245);
        ASSERT_TRUE(std::holds_alternative<std::string>(version.value));
        EXPECT_FALSE(std::get<std::string>(version.value).empty());
        c.close();  // the end of the script: its object goes
    }
    ASSERT_TRUE(driverGot("ZNDX"));
    // Closing the only connection releases the only object, so the server started here must end.
    ASSERT_TRUE(WaitFor([&] { return server_.state() == QProcess::NotRunning; }, 15000)) << "the server did not end with its last object";
    const QStringList throughBridge = driverLines();
    EXPECT_EQ(throughBridge.value(0), R"({"mt":1000, "SN":0, "TN":"", "RN":"Demo"})");
    EXPECT_TRUE(throughBridge.contains(R"({"mt":202,"SN":2,"l":"Score","c":"Ball 'one'","vis":1,"sp":"{'mt':2,'color':65280}"})"));
    EXPECT_EQ(throughBridge.back(), "ZNDX");

    // The bus run must start from an empty record and with a new server and driver, so the old
    // driver file goes and the test waits until both earlier processes are gone.
    QFile::remove(Home() + "driver.txt");
    ASSERT_TRUE(WaitFor([&] { return !bus_.serverRuns() && !platform::EndpointExists("ZindoDisplayMain"); }, 15000));
    // Create on the factory activates a server through the registration made in
    // RunInsideOwnSessionBus.
    const QString o = bus_.create();
    for (const Step& s : kSession) {
        const QDBusMessage reply = bus_.pin(o, s.method, s.busArgs);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << s.method << ": " << qPrintable(reply.errorMessage());
    }
    bus_.release(o);
    ASSERT_TRUE(driverGot("ZNDX"));
    // The whole record must be equal, in order, not just the lines checked above.
    EXPECT_EQ(driverLines(), throughBridge);
    // The server the bus started writes its own bridge file and takes it away when it ends,
    // which comes a little after the last release.
    EXPECT_TRUE(WaitFor([] { return !QFile::exists(BridgeFilePath()); }, 15000)) << "the bus-started server left its bridge file";
}

TEST_F(PlayerBridge, OnlyAConnectionWithTheSecretIsServed) {
    StartServer();
    // The server ends with its last object, so without this open connection it could end between
    // the refused cases.
    BridgeClient keeper;  // holds the server while the others are refused
    ASSERT_TRUE(keeper.open());
    const QByteArray wrong(64, 'a');
    struct Case {
        const char* what;
        std::function<void(BridgeClient&)> send;
    };
    const std::vector<Case> cases = {
        {"a wrong secret", [&](BridgeClient& c) { c.sendRaw(QByteArray::fromStdString(std::string(bridge::kBridgeHello)) + wrong); }},
        {"the secret cut short", [&](BridgeClient& c) { c.sendRaw(QByteArray::fromStdString(std::string(bridge::kBridgeHello)) + "0123"); }},
        {"a call instead of the hello", [&](BridgeClient& c) { c.sendRaw(QByteArray::fromStdString(bridge::WriteRequest({CallKind::Method, 245, {}}))); }},
        {"a frame longer than any request", [&](BridgeClient& c) { c.sendRaw(QByteArray(bridge::kMaxRequestBytes + 1, 'x')); }},
        {"nothing at all", [](BridgeClient&) {}},
    };
    // Each refused connection is accepted at TCP level. It must then get no frame, either through
    // closure or through 5 s of silence, and be closed by the server. In the "nothing at all" case
    // the server has to close a client that never speaks.
    for (const Case& k : cases) {
        BridgeClient c;
        ASSERT_TRUE(c.connect()) << k.what;
        k.send(c);
        EXPECT_TRUE(c.readFrame().isEmpty()) << k.what;
        EXPECT_TRUE(c.closedByServer()) << k.what;
    }
    // The refusals must not disturb the connection that did say hello.
    EXPECT_EQ(keeper.method(245).status, bridge::AnswerStatus::Ok);
    keeper.close();
    EXPECT_TRUE(WaitFor([&] { return server_.state() == QProcess::NotRunning; }, 15000));
    // These are the group and other bits. The folder holding the bridge file must have none of
    // them, and it is checked after the server has ended.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(QFileInfo(BridgeFilePath()).path()).permissions() & others, 0) << "the runtime folder is open to others";
}

TEST_F(PlayerBridge, BadCallsGetErrorsAndTheObjectGoesOn) {
    StartServer();
    ASSERT_EQ(QFileInfo(BridgeFilePath()).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser), 0)
        << "the bridge file is open to others";
    BridgeClient c;
    ASSERT_TRUE(c.open());
    struct Bad {
        CallKind kind;
        int dispId;
        std::vector<Value> args;
        bridge::BridgeError error;
    };
    // Each case pairs a call with the error kind it must produce. 204 gets two arguments where the
    // session passes five. 215 gets no argument, then a string where the session passes a number.
    // 224 gets a number where the session passes a string.
    const std::vector<Bad> bad = {
        {CallKind::Method, 999, {}, bridge::BridgeError::UnknownMember},
        {CallKind::Put, 245, {std::string("x")}, bridge::BridgeError::UnknownMember},  // GetVersion has no put
        {CallKind::Method, 204, {2, std::string("Attract")}, bridge::BridgeError::BadArgCount},
        {CallKind::Get, 215, {}, bridge::BridgeError::BadArgCount},
        {CallKind::Get, 215, {std::string("five")}, bridge::BridgeError::BadArgType},
        {CallKind::Method, 224, {1, 1}, bridge::BridgeError::BadArgType},
        {CallKind::Method, 244, {-1, 3, std::string("x")}, bridge::BridgeError::Failed},
    };
    // call() skips Working answers and returns the first final one, so each case is checked
    // against its final status.
    for (const Bad& b : bad) {
        const bridge::Answer a = c.call(b.kind, b.dispId, b.args);
        EXPECT_EQ(a.status, bridge::AnswerStatus::Error) << b.dispId;
        EXPECT_EQ(a.error, b.error) << b.dispId << ": " << a.errorText;
    }
    // A frame that is not a request gets a Malformed error answer, not a closed connection. The
    // calls after it on the same connection show that the object is still served.
    c.sendRaw("\x01garbage");
    const auto malformed = bridge::ReadAnswer(c.readFrame().toStdString());
    ASSERT_TRUE(malformed);
    EXPECT_EQ(malformed->error, bridge::BridgeError::Malformed);
    // Screen 30 is not in the game's screens.znd, which lists 0 and 2, and the answer is -1 rather
    // than the 0 given for screen 2.
    const bridge::Answer isPlaying = c.call(CallKind::Get, 215, {30});
    EXPECT_EQ(std::get<int32_t>(isPlaying.value), -1);
    // Even for a window name that matches nothing, dispatch id 246 must answer a list of exactly
    // four numbers.
    const bridge::Answer grab = c.method(246, {2, 2, std::string("no such window")});
    ASSERT_TRUE(std::holds_alternative<std::vector<uint32_t>>(grab.value));
    EXPECT_EQ(std::get<std::vector<uint32_t>>(grab.value).size(), 4u);
    c.close();
}

TEST_F(PlayerBridge, AClientGoneMidCallReleasesItsObject) {
    // A driver slow to answer keeps B2SInit waiting; the client ends meanwhile.
    InstallFakeDriver("ZindoDisplay", "2.0.0", "sleep 3");
    StartServer();
    {
        BridgeClient c;
        ASSERT_TRUE(c.open());
        c.sendRaw(QByteArray::fromStdString(bridge::WriteRequest({CallKind::Method, 228, {std::string(""), std::string("Demo")}})));
        // readFrame is used directly because call() would skip the Working answer that this test
        // wants to see.
        const auto working = bridge::ReadAnswer(c.readFrame().toStdString());
        ASSERT_TRUE(working);
        EXPECT_EQ(working->status, bridge::AnswerStatus::Working);
        c.close();
    }
    // 20 s leaves room for the 3 s sleep. The server can only end if it dropped the object of the
    // closed connection.
    EXPECT_TRUE(WaitFor([&] { return server_.state() == QProcess::NotRunning; }, 20000)) << "the server kept the object of a closed connection";
}

TEST_F(PlayerBridge, AThousandObjectsLeaveMemoryAndDescriptorsFlat) {
    // No quarantine of freed memory, so the resident size shows what the server keeps.
    StartServer({"ASAN_OPTIONS=" + qEnvironmentVariable("ASAN_OPTIONS") + ":quarantine_size_mb=0"});
    BridgeClient keeper;
    ASSERT_TRUE(keeper.open());
    // Each round opens a connection, and with it a new object, then makes two calls and closes it.
    const auto cycle = [&](int n) {
        for (int i = 0; i < n; ++i) {
            BridgeClient c;
            ASSERT_TRUE(c.open());
            ASSERT_EQ(c.method(245).status, bridge::AnswerStatus::Ok);
            ASSERT_EQ(c.call(CallKind::Get, 215, {2}).status, bridge::AnswerStatus::Ok);
            c.close();
        }
    };
    cycle(200);  // warm-up: the allocator's and Qt's first growth
    ASSERT_EQ(keeper.method(245).status, bridge::AnswerStatus::Ok);
    // The keeper's call just before this reading makes sure the server has handled the warm-up
    // closes before the baseline is taken.
    const qint64 rssBefore = ServerRss_kB();
    const qsizetype fdsBefore = ServerDescriptors();
    cycle(1000);
    ASSERT_EQ(keeper.method(245).status, bridge::AnswerStatus::Ok);
    // Descriptors of the last closed connections may take a moment to go, so the count is polled
    // for up to 5 s until it is back at the baseline.
    EXPECT_TRUE(WaitFor([&] { return ServerDescriptors() <= fdsBefore; }, 5000)) << ServerDescriptors() << " descriptors, " << fdsBefore << " before";
    // 2048 kB over 1000 objects allows about 2 kB of growth per object on average.
    EXPECT_LT(ServerRss_kB() - rssBefore, 2048) << "kB grown over 1000 objects";
    keeper.close();
    // Closing the keeper releases the last object, so the server must end.
    EXPECT_TRUE(WaitFor([&] { return server_.state() == QProcess::NotRunning; }, 15000));
}

// RunServerTests first re-runs this binary under its own session bus, then runs the tests.
int main(int argc, char** argv) { return RunServerTests(argc, argv); }
