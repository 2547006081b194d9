// Round trips of synchronous copy-data messages from this process through the real driver
// (each a type-99 command that goes through intake and the dispatcher) and through a receiver
// that does nothing, measured in the same run so the driver's own cost shows as a ratio.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/endpoint.h"
#include "../support/driver_round_trips.h"

using namespace zindo;

namespace {

using Result = bench::RoundTrips;

// Every message is the same type-99 text, so the index that MeasureRoundTrips passes to the lambda
// is ignored. Callers pass the endpoint's name as the caption.
Result measure(const QString& caption, int count) {
    const QByteArray text = QByteArrayLiteral("{\"mt\":99,\"SN\":0}");
    return bench::MeasureRoundTrips(caption, count, [&](int) { return text; });
}

// This program, run with --noop-server and a name, listens under that name and drops every
// message, so its figures give the cost of the transport alone. It returns 1 when listening fails.
int runNoopServer(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    platform::EndpointServer server(QString::fromLocal8Bit(argv[2]), [](const platform::ReceivedMessage&) {});
    if (!server.listen()) return 1;
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    // Only exactly three arguments, with "--noop-server" first, select server mode; any other
    // command line runs the benchmark.
    if (argc == 3 && std::string(argv[1]) == "--noop-server") return runNoopServer(argc, argv);

    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("ZINDO_HOME", home.path().toLocal8Bit());
    qputenv("ZINDO_RUNTIME_DIR", home.path().toLocal8Bit() + "/rt");
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");

    QProcess driver;
    driver.setProcessChannelMode(QProcess::ForwardedChannels);
    driver.start(QStringLiteral(ZINDO_BIN_DIR "/ZindoDisplay"), {});
    QProcess noop;
    // The no-op receiver is this same executable, started again in server mode.
    noop.start(QCoreApplication::applicationFilePath(), {"--noop-server", "NoopReceiver"});
    if (!bench::WaitForEndpoint("ZindoDisplayMain") || !bench::WaitForEndpoint("NoopReceiver")) {
        std::fprintf(stderr, "receivers did not start\n");
        return 1;
    }
    constexpr int kCount = 20000;
    constexpr int kRounds = 3;
    Result bestDriver, bestNoop;
    // Each round measures the no-op receiver and then the driver back to back. The round with the
    // best rate is kept whole for each receiver, so its p50 and p99 come from that same round.
    for (int round = 0; round < kRounds; ++round) {
        const Result n = measure("NoopReceiver", kCount);
        const Result d = measure("ZindoDisplayMain", kCount);
        if (n.rate_per_s > bestNoop.rate_per_s) bestNoop = n;
        if (d.rate_per_s > bestDriver.rate_per_s) bestDriver = d;
    }
    std::printf("round trips of %d messages, best of %d rounds\n", kCount, kRounds);
    std::printf("BENCH ipc.driver.rate %.0f msg/s\n", bestDriver.rate_per_s);
    std::printf("BENCH ipc.driver.p50_us %.1f us\n", bestDriver.p50_us);
    std::printf("BENCH ipc.driver.p99_us %.1f us\n", bestDriver.p99_us);
    std::printf("BENCH ipc.noop.rate %.0f msg/s\n", bestNoop.rate_per_s);
    std::printf("BENCH ipc.noop.p50_us %.1f us\n", bestNoop.p50_us);
    std::printf("BENCH ipc.noop.p99_us %.1f us\n", bestNoop.p99_us);
    // If the no-op rate stays at 0, the divisor becomes 1 rather than zero.
    std::printf("BENCH ipc.driver.vs_noop %.3f ratio\n", bestDriver.rate_per_s / std::max(1.0, bestNoop.rate_per_s));
    std::fflush(stdout);

    // The driver gets "ZNDX" and up to 5 s to exit. The no-op server handles no such message, so
    // it is killed.
    platform::EndpointClient("ZindoDisplayMain").sendCopyData(1, "ZNDX", 3000);
    driver.waitForFinished(5000);
    noop.kill();
    noop.waitForFinished(5000);
    return 0;
}
