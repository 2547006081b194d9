// The automation server measured from a client on a private session bus:
// - dbus.call_to_driver: a playlistplayex call until the driver receives its text (a receiver
//   in this process stands in for the driver), p50/p99 over 10,000 calls;
// - com.call_to_driver: the same call through the loopback bridge that the COM server of
//   Windows programs speaks (from a client of the same wire protocol in this process), p50/p99,
//   and com.vs_dbus, its p50 over the bus's p50 in the same run;
// - dbus.calls.vs_noop: calls per second against the server, as a share of calls per second
//   against a do-nothing bus method of the same signature, in the same run;
// - server.cold_start_ms: with nothing running, Create plus the first B2SInit (the bus starts
//   the server, the server starts the real driver and waits for "DriverStartedX").
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/endpoint.h"
#include "../../tests/player/bridge_test_client.h"

using namespace zindo;
using namespace zindo::player;
using namespace zindo::testing;
using Steady = std::chrono::steady_clock;

namespace {

constexpr int kCalls = 10000;
constexpr int kColdStarts = 8;
constexpr auto kArrival = std::chrono::seconds(1);  // a text later than this counts as lost
const char* kNoopName = "org.zindo.BenchNoop";

class NoopObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.zindo.ZindoPlayer.IPinDisplay")
public slots:
    void playlistplayex(int, const QString&, const QString&, int, int) {}
};

int runNoopServer(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    NoopObject noop;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject("/noop", &noop, QDBusConnection::ExportAllSlots) || !bus.registerService(kNoopName)) return 1;
    return app.exec();
}

// The driver's stand-in: answers "HI" with "DriverStartedX" and stamps every command text (the
// copy-data route); posted texts and close requests are not counted.
struct Receiver {
    std::atomic<int64_t> count{0};
    std::atomic<int64_t> last_ns{0};
    QThread thread;
    QObject* context = nullptr;
    platform::EndpointServer* server = nullptr;

    bool start() {
        thread.start();
        context = new QObject;
        context->moveToThread(&thread);
        bool ok = false;
        QMetaObject::invokeMethod(context, [&] {
            server = new platform::EndpointServer("ZindoDisplayMain", [this](const platform::ReceivedMessage& m) {
                if (m.bytes == "HI") {
                    platform::EndpointClient("ZNDMainForm").postPipeMsg("DriverStartedX");
                    return;
                }
                if (m.kind != platform::MessageKind::CopyData) return;
                last_ns.store(Steady::now().time_since_epoch().count());
                count.fetch_add(1);
            });
            ok = server->listen();
        }, Qt::BlockingQueuedConnection);
        return ok;
    }
    void stop() {
        QMetaObject::invokeMethod(context, [&] { delete server; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
        delete context;
    }
};

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

double callRate(Bus& bus, const QString& service, const QString& path) {
    QDBusMessage msg = QDBusMessage::createMethodCall(service, path, kPinDisplayInterface, "playlistplayex");
    msg.setArguments({2, QStringLiteral("Attract"), QString(), 100, 5});
    const auto start = Steady::now();
    for (int i = 0; i < kCalls; ++i) bus.connection().call(msg, QDBus::Block, 10000);
    return kCalls / std::chrono::duration<double>(Steady::now() - start).count();
}

// Until server and driver have ended: the bus name goes first, the server's endpoint last (an
// ending server still says goodbye to whatever listens as the driver).
bool waitGone(Bus& bus) {
    return WaitFor([&] {
        return !bus.serverRuns() && !platform::EndpointExists("ZindoDisplayMain") && !platform::EndpointExists("ZNDMainForm");
    }, 20000);
}

}  // namespace

int main(int argc, char** argv) {
    const int outer = RunInsideOwnSessionBus(argc, argv);
    if (outer >= 0) return outer;
    if (argc == 2 && std::string(argv[1]) == "--noop-server") return runNoopServer(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    InstallGame("Demo");
    Bus bus;

    // Cold starts: server by the bus, the real driver by the server.
    std::vector<double> cold_ms;
    for (int i = 0; i < kColdStarts; ++i) {
        const auto t0 = Steady::now();
        const QString o = bus.create();
        const QDBusMessage r = bus.pin(o, "B2SInit", {QString(), QStringLiteral("Demo")});
        cold_ms.push_back(std::chrono::duration<double, std::milli>(Steady::now() - t0).count());
        if (r.type() != QDBusMessage::ReplyMessage || !platform::EndpointExists("ZindoDisplayMain")) {
            std::fprintf(stderr, "cold start failed: %s\n", qPrintable(r.errorMessage()));
            return 1;
        }
        bus.release(o);
        if (!waitGone(bus)) {
            std::fprintf(stderr, "server or driver did not end\n");
            return 1;
        }
    }

    // Latency and rate against a running server whose driver is the receiver above.
    Receiver receiver;
    if (!receiver.start()) return 1;
    const QString o = bus.create();
    const QDBusMessage init = bus.pin(o, "B2SInit", {QString(), QStringLiteral("Demo")});
    if (init.type() != QDBusMessage::ReplyMessage) {
        std::fprintf(stderr, "B2SInit against the stand-in driver failed: %s\n", qPrintable(init.errorMessage()));
        return 1;
    }
    if (!WaitFor([&] { return receiver.count.load() >= 2; }, 20000)) {  // type 1000 and "ZNDC"
        std::fprintf(stderr, "the server did not reach the stand-in driver\n");
        return 1;
    }
    QDBusMessage play = QDBusMessage::createMethodCall(kBusName, o, kPinDisplayInterface, "playlistplayex");
    play.setArguments({2, QStringLiteral("Attract"), QString(), 100, 5});
    std::vector<double> lat_ms;
    lat_ms.reserve(kCalls);
    int lost = 0;  // calls that failed, and texts that did not arrive within kArrival
    for (int i = 0; i < kCalls; ++i) {
        const int64_t before = receiver.count.load();
        const auto t0 = Steady::now();
        const QDBusMessage reply = bus.connection().call(play, QDBus::Block, 10000);
        bool arrived = false;
        while (!(arrived = receiver.count.load() != before) && Steady::now() - t0 < kArrival) std::this_thread::yield();
        if (reply.type() != QDBusMessage::ReplyMessage || !arrived) {
            std::fprintf(stderr, "call %d: %s\n", i,
                         reply.type() != QDBusMessage::ReplyMessage ? qPrintable(reply.errorMessage()) : "the text did not reach the driver within 1 s");
            ++lost;
            continue;
        }
        const Steady::time_point t1{Steady::duration(receiver.last_ns.load())};
        lat_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }

    // The same call through the loopback bridge, on an object of its own.
    std::vector<double> com_ms;
    com_ms.reserve(kCalls);
    int comLost = 0;
    BridgeClient com;
    const int64_t beforeInit = receiver.count.load();
    if (!com.open() || com.method(228, {std::string(), std::string("Demo")}).status != bridge::AnswerStatus::Ok ||
        !WaitFor([&] { return receiver.count.load() >= beforeInit + 2; }, 20000)) {
        std::fprintf(stderr, "B2SInit through the bridge did not reach the stand-in driver\n");
        return 1;
    }
    const std::vector<bridge::Value> playArgs = {2, std::string("Attract"), std::string(), 100, 5};
    for (int i = 0; i < kCalls; ++i) {
        const int64_t before = receiver.count.load();
        const auto t0 = Steady::now();
        const bridge::Answer a = com.method(204, playArgs);
        bool arrived = false;
        while (!(arrived = receiver.count.load() != before) && Steady::now() - t0 < kArrival) std::this_thread::yield();
        if (a.status != bridge::AnswerStatus::Ok || !arrived) {
            std::fprintf(stderr, "bridge call %d: %s\n", i, a.status != bridge::AnswerStatus::Ok ? a.errorText.c_str() : "the text did not reach the driver within 1 s");
            ++comLost;
            continue;
        }
        const Steady::time_point t1{Steady::duration(receiver.last_ns.load())};
        com_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    com.close();

    QProcess noop;
    noop.start(QCoreApplication::applicationFilePath(), {"--noop-server"});
    if (!WaitFor([&] { return bus.connection().interface()->isServiceRegistered(kNoopName).value(); }, 20000)) return 1;
    double serverRate = 0, noopRate = 0;
    for (int round = 0; round < 3; ++round) {  // best of three, interleaved
        noopRate = std::max(noopRate, callRate(bus, kNoopName, "/noop"));
        serverRate = std::max(serverRate, callRate(bus, kBusName, o));
    }
    noop.kill();
    noop.waitForFinished(5000);
    bus.release(o);
    waitGone(bus);
    receiver.stop();

    std::printf("BENCH dbus.call_to_driver.p50_ms %.3f ms\n", percentile(lat_ms, 0.50));
    std::printf("BENCH dbus.call_to_driver.p99_ms %.3f ms\n", percentile(lat_ms, 0.99));
    std::printf("BENCH dbus.lost %d texts\n", lost);
    std::printf("BENCH com.call_to_driver.p50_ms %.3f ms\n", percentile(com_ms, 0.50));
    std::printf("BENCH com.call_to_driver.p99_ms %.3f ms\n", percentile(com_ms, 0.99));
    std::printf("BENCH com.lost %d texts\n", comLost);
    std::printf("BENCH com.vs_dbus %.3f ratio\n", percentile(com_ms, 0.50) / std::max(1e-9, percentile(lat_ms, 0.50)));
    std::printf("BENCH dbus.calls.server_rate %.0f calls/s\n", serverRate);
    std::printf("BENCH dbus.calls.noop_rate %.0f calls/s\n", noopRate);
    std::printf("BENCH dbus.calls.vs_noop %.3f ratio\n", serverRate / std::max(1.0, noopRate));
    std::printf("BENCH server.cold_start.p50_ms %.1f ms\n", percentile(cold_ms, 0.50));
    std::printf("BENCH server.cold_start_ms %.1f ms\n", percentile(cold_ms, 0.99));
    std::fflush(stdout);
    return 0;
}

#include "bench_player.moc"
