// Custom screen commands through the real driver process: the rate of type-301 commands
// (FN 11, a volume change on screen 0) against type-99 messages that do nothing, in the same
// run; and the longest round trip while FN 200 to 202 face a DirectOutput service that never
// answers (on a bus of the benchmark's own), against the longest without DirectOutput.
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/endpoint.h"
#include "../../tests/support/direct_output_standin.h"
#include "../support/driver_round_trips.h"

using namespace zindo;

namespace {

// The driver's endpoint name, used both to wait for it and to send every message.
constexpr const char* kDriver = "ZindoDisplayMain";

int runHungService(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::DirectOutputStandIn service(QString::fromLocal8Bit(argv[2]), testing::DirectOutputStandIn::Answer::Never);
    if (!service.registered()) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

// The longest round trip, in ms, of the texts sent over duration_ms (text(i) the i-th).
double LongestTrip_ms(int duration_ms, const std::function<QByteArray(int)>& text) {
    // Messages go one at a time, each timed on its own; any message not delivered within the 3000
    // ms time-out makes the result -1.
    platform::EndpointClient client(QString::fromLatin1(kDriver));
    double longest_ms = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(duration_ms);
    // The loop runs until the deadline, so how many messages go out depends on how fast the driver
    // answers.
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (client.sendCopyData(1, text(i), 3000) != platform::SendResult::Delivered) return -1;
        longest_ms = std::max(longest_ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return longest_ms;
}

// A DirectOutput start, updates behind it, a finish, and no-op messages between them.
QByteArray DirectOutputMix(int i) {
    // A cycle of 50: i%50 == 0 starts DirectOutput (FN 200), 49 finishes it (FN 201), odd i
    // between are no-op type-99 messages, and even i are FN 202 updates on element "S" plus i%64,
    // e.g. i = 10 sends "S10".
    switch (i % 50) {
        case 0: return QByteArrayLiteral(R"({"mt":301,"SN":0,"FN":200,"N1":"Bench","N2":"bench.vpx","N3":"rom"})");
        case 49: return QByteArrayLiteral(R"({"mt":301,"SN":0,"FN":201})");
        default:
            return i % 2 ? QByteArrayLiteral(R"({"mt":99,"SN":0})")
                         : QByteArray(R"({"mt":301,"SN":0,"FN":202,"EL":"S)") + QByteArray::number(i % 64) + R"(","EV":1})";
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--hung-service") return runHungService(argc, argv);

    QCoreApplication app(argc, argv);
    // A throwaway home and runtime folder keep the driver away from real settings; the offscreen
    // platform is set only when none is chosen.
    QTemporaryDir home;
    qputenv("ZINDO_HOME", home.path().toLocal8Bit());
    qputenv("ZINDO_RUNTIME_DIR", home.path().toLocal8Bit() + "/rt");
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QFile ini(home.path() + "/ZindoPlayer.ini");
    if (ini.open(QIODevice::WriteOnly)) ini.write("[INFO]\n");
    ini.close();

    // A bus of the benchmark's own, so the never-answering service does not stand in for anyone on
    // the session bus.
    testing::PrivateBus bus;
    if (bus.address().isEmpty()) {
        std::fprintf(stderr, "dbus-daemon did not start\n");
        return 1;
    }
    QProcess hung;
    hung.start(QCoreApplication::applicationFilePath(), {"--hung-service", bus.address()});
    // Up to 10 s for the child's "ready" line.
    if (!hung.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the stand-in service did not start\n");
        return 1;
    }
    QProcess driver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    driver.setProcessEnvironment(env);
    driver.setProcessChannelMode(QProcess::ForwardedChannels);
    driver.start(QStringLiteral(ZINDO_BIN_DIR "/ZindoDisplay"), {});
    if (!bench::WaitForEndpoint(QString::fromLatin1(kDriver))) {
        std::fprintf(stderr, "the driver did not start\n");
        return 1;
    }
    // A type-1 message with root "Bench" for screen 0 before measuring; its result is not checked.
    platform::EndpointClient(QString::fromLatin1(kDriver)).sendCopyData(1, R"({"mt":1,"SN":0,"root":"Bench"})", 3000);

    constexpr int kCount = 20000;
    constexpr int kRounds = 3;
    bench::RoundTrips noop, custom;
    // Each round measures both kinds back to back and keeps the best rate of each, so a slow
    // moment on the machine affects one round rather than the result.
    for (int round = 0; round < kRounds; ++round) {
        const auto n = bench::MeasureRoundTrips(kDriver, kCount, [](int) { return QByteArrayLiteral(R"({"mt":99,"SN":0})"); });
        const auto c = bench::MeasureRoundTrips(kDriver, kCount, [](int i) {
            // Alternating 40 and 60 makes every command a different volume from the one before.
            return i % 2 ? QByteArrayLiteral(R"({"mt":301,"SN":0,"FN":11,"VL":40})")
                         : QByteArrayLiteral(R"({"mt":301,"SN":0,"FN":11,"VL":60})");
        });
        noop.rate_per_s = std::max(noop.rate_per_s, n.rate_per_s);
        custom.rate_per_s = std::max(custom.rate_per_s, c.rate_per_s);
    }
    constexpr int kStallRun_ms = 3500;  // covers three unanswered starts and their time-outs
    // The baseline runs first, with only no-op messages.
    const double baseline_ms = LongestTrip_ms(kStallRun_ms, [](int) { return QByteArrayLiteral(R"({"mt":99,"SN":0})"); });
    const double hung_ms = LongestTrip_ms(kStallRun_ms, DirectOutputMix);

    std::printf("round trips of %d messages, best of %d rounds; longest trip over %d ms\n", kCount, kRounds, kStallRun_ms);
    std::printf("BENCH custom.rate %.0f msg/s\n", custom.rate_per_s);
    std::printf("BENCH custom.noop.rate %.0f msg/s\n", noop.rate_per_s);
    // The max with 1.0 keeps the ratio finite if the no-op rate came out as zero.
    std::printf("BENCH custom.rate.vs_noop %.3f ratio\n", custom.rate_per_s / std::max(1.0, noop.rate_per_s));
    std::printf("BENCH custom.noop.stall_ms %.2f ms\n", baseline_ms);
    std::printf("BENCH custom.dof_hung.stall_ms %.2f ms\n", hung_ms);
    std::fflush(stdout);

    // "ZNDX" asks the driver to end, which is given up to 5 s.
    platform::EndpointClient(QString::fromLatin1(kDriver)).sendCopyData(1, "ZNDX", 3000);
    driver.waitForFinished(5000);
    hung.kill();
    hung.waitForFinished(5000);
    return 0;
}
