// Game start and trigger data through the real driver: the time to initialise a game of 10
// screens, 200 playlists and 2,000 triggers (the type-1000 message is acknowledged once the
// whole initialisation ran), and trigger reports against the same number of type-99 commands
// in the same run (matching and firing included; plays are held back by rest intervals).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/endpoint.h"

using namespace zindo;
using Clock = std::chrono::steady_clock;

namespace {

// Makes the parent folders first, so paths such as PL12/clip.mp4 can be written. A file that
// cannot be opened is skipped without notice, so a failed write only shows later as a missing
// definition.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// Writes ten screens numbered 0 to 9 and 200 playlists, playlist p on screen p mod 10. Each
// playlist gets its own folder, and the folder holds one clip.
void makeGame(const QString& game) {
    QByteArray screens = "Number,Des,playlist,playfile,isTrans,active,VolumeMax,custom\r\n";
    for (int s = 0; s < 10; ++s) screens += QByteArray::number(s) + ",\"Screen\",,,0,Show,100,\r\n";
    QByteArray playlists = "ScreenN,Folder,Des,Sort,Rest,Volume,priority\r\n";
    for (int p = 0; p < 200; ++p) {
        playlists += QByteArray::number(p % 10) + ",PL" + QByteArray::number(p) + ",d,0,0,100,0\r\n";
        // The clip is an empty file; it only gives each playlist a folder that exists and holds a
        // file.
        writeFile(game + "/PL" + QString::number(p) + "/clip.mp4", "");
    }
    // Each switch W0..W499 is named by four records; a long cool-down holds plays back.
    QByteArray triggers = "Id,active,Des,Trigger,ScreenN,playlist,playfile,Volume,priority,Length,Counter,Rest,PlayType,useDefs\r\n";
    for (int t = 0; t < 2000; ++t) {
        // Taking t mod 500 names each of the 500 switches in exactly four records: W7, for
        // example, is in records 7, 507, 1007 and 1507.
        const int sw = t % 500;
        // The trigger column is quoted because it holds two conditions split by a comma. Record 12
        // becomes "W12,D5=0" on screen 2 with playlist PL12, volume 100, priority 1 and a rest of
        // 3600.
        triggers += QByteArray::number(t) + ",1,T" + QByteArray::number(t) + ",\"W" + QByteArray::number(sw) + ",D" +
                    QByteArray::number(t % 7) + "=0\"," + QByteArray::number(t % 10) + ",PL" + QByteArray::number(t % 200) +
                    ",,100,1,0,0,3600,normal,0\r\n";
    }
    writeFile(game + "/screens.znd", screens);
    writeFile(game + "/playlists.znd", playlists);
    writeFile(game + "/triggers.znd", triggers);
}

// Each message waits up to 10 s to be delivered. The function returns the elapsed milliseconds, or
// -1 as soon as one message is not delivered.
double sendAll(platform::EndpointClient& c, const std::vector<QByteArray>& texts) {
    const auto t0 = Clock::now();
    for (const QByteArray& t : texts)
        if (c.sendCopyData(1, t, 10000) != platform::SendResult::Delivered) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    // QProcess starts the driver with this process's environment by default, so the driver
    // inherits these paths into the temporary home. The platform variable is set only when the
    // caller left it unset.
    qputenv("ZINDO_HOME", home.path().toLocal8Bit());
    qputenv("ZINDO_RUNTIME_DIR", home.path().toLocal8Bit() + "/rt");
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The game folder's name is the "TN" value that the type-1000 message below sends.
    makeGame(home.path() + "/ZNDVideos/BenchGame");

    QProcess driver;
    driver.setProcessChannelMode(QProcess::ForwardedChannels);
    driver.start(QStringLiteral(ZINDO_BIN_DIR "/ZindoDisplay"), {});
    // Polls 500 times at 20 ms, about 10 s in all. If the endpoint never appears, the first send
    // below fails and main returns 1.
    for (int i = 0; i < 500 && !platform::EndpointExists("ZindoDisplayMain"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    platform::EndpointClient c("ZindoDisplayMain");

    // Only the synchronous delivery of the type-1000 message is timed, with a 60 s limit.
    const auto t0 = Clock::now();
    if (c.sendCopyData(1, R"({"mt":1000, "SN":0, "TN":"BenchGame", "RN":""})", 60000) != platform::SendResult::Delivered) return 1;
    const double initMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();

    constexpr int kCount = 20000;
    std::vector<QByteArray> triggers, noops;
    for (int i = 0; i < kCount; ++i) {
        // Because 500 is even, i mod 2 equals the switch number mod 2. So each switch always gets
        // the same value: W1 always reports 1 and W2 always reports 0.
        triggers.push_back("*W" + QByteArray::number(i % 500) + "=" + QByteArray::number(i % 2));
        noops.push_back(R"({"mt":99,"SN":0})");
    }
    sendAll(c, noops);  // warm up
    // No-op and trigger passes alternate within each of the three rounds, so both see the machine
    // in the same state. The fastest pass of each kind is kept.
    double bestTrig = 1e18, bestNoop = 1e18;
    for (int round = 0; round < 3; ++round) {
        bestNoop = std::min(bestNoop, sendAll(c, noops));
        bestTrig = std::min(bestTrig, sendAll(c, triggers));
    }
    std::printf("BENCH game.init_ms %.1f ms\n", initMs);
    // The rate is messages divided by seconds: 20,000 messages in 400 ms gives 50,000 msg/s.
    std::printf("BENCH triggers.driver.rate %.0f msg/s\n", kCount / (bestTrig / 1000.0));
    std::printf("BENCH triggers.noop.rate %.0f msg/s\n", kCount / (bestNoop / 1000.0));
    std::printf("BENCH triggers.vs_noop %.3f ratio\n", bestTrig / bestNoop);
    std::fflush(stdout);
    // "ZNDX" is sent before waiting up to 10 s for the driver to exit.
    c.sendCopyData(1, "ZNDX", 5000);
    driver.waitForFinished(10000);
    return 0;
}
