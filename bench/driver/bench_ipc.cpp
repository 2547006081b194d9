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

using namespace zindo;

namespace {

struct Result {
    double rate_per_s = 0;
    double p50_us = 0;
    double p99_us = 0;
};

bool waitForEndpoint(const QString& caption) {
    for (int i = 0; i < 500; ++i) {
        if (platform::EndpointExists(caption)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

Result measure(const QString& caption, int count) {
    platform::EndpointClient client(caption);
    const QByteArray text = QByteArrayLiteral("{\"mt\":99,\"SN\":0}");
    for (int i = 0; i < 200; ++i) client.sendCopyData(1, text, 3000);  // warm up
    std::vector<double> lat_us;
    lat_us.reserve(static_cast<size_t>(count));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (client.sendCopyData(1, text, 3000) != platform::SendResult::Delivered) {
            std::fprintf(stderr, "delivery to %s failed\n", qPrintable(caption));
            return {};
        }
        lat_us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::sort(lat_us.begin(), lat_us.end());
    Result r;
    r.rate_per_s = count / secs;
    r.p50_us = lat_us[lat_us.size() / 2];
    r.p99_us = lat_us[lat_us.size() * 99 / 100];
    return r;
}

int runNoopServer(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    platform::EndpointServer server(QString::fromLocal8Bit(argv[2]), [](const platform::ReceivedMessage&) {});
    if (!server.listen()) return 1;
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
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
    noop.start(QCoreApplication::applicationFilePath(), {"--noop-server", "NoopReceiver"});
    if (!waitForEndpoint("ZindoDisplayMain") || !waitForEndpoint("NoopReceiver")) {
        std::fprintf(stderr, "receivers did not start\n");
        return 1;
    }
    constexpr int kCount = 20000;
    constexpr int kRounds = 3;
    Result bestDriver, bestNoop;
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
    std::printf("BENCH ipc.driver.vs_noop %.3f ratio\n", bestDriver.rate_per_s / std::max(1.0, bestNoop.rate_per_s));
    std::fflush(stdout);

    platform::EndpointClient("ZindoDisplayMain").sendCopyData(1, "ZNDX", 3000);
    driver.waitForFinished(5000);
    noop.kill();
    noop.waitForFinished(5000);
    return 0;
}
