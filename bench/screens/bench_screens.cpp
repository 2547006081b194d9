// bench_screens: scanning a playlist folder of 20,000 files (addPlayList's work: listing,
// extension test, sort or shuffle), against a plain listing of the same folder's names in
// the same run. Prints "BENCH <name> <value> <unit>" lines.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "screens/playlist.h"

namespace {

// Runs work the given number of rounds and returns the middle of the sorted times, so one slow
// round does not move the figure. With 7 rounds this is ms[3]; rounds must be at least 1.
double MedianMs(int rounds, const std::function<void()>& work) {
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // A real user locale, so the sort goes through the collator as it does on a cabinet.
    if (qgetenv("LC_ALL").isEmpty()) qputenv("LC_ALL", "en_US.UTF-8");
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    const QString game = root.path() + QStringLiteral("/ZNDVideos/Game/");
    const QString folder = game + QStringLiteral("Attract");
    QDir().mkpath(folder);
    const char* exts[] = {"mp4", "MP4", "png", "txt", "Mkv", "jpg", "wav", "doc"};
    constexpr int kFiles = 20000;
    // Names mix lower- and upper-case starts and eight extensions, and the number part is not in
    // creation order. For i = 13, 13 * 7919 % 100003 = 2944, 13 % 3 picks 'B' and 13 % 8 picks
    // "jpg", giving "BClip_2944.jpg".
    for (int i = 0; i < kFiles; ++i) {
        const QString name = QStringLiteral("%1Clip_%2.%3")
                                 .arg(QChar(i % 3 == 0 ? u'a' : u'B'))
                                 .arg((i * 7919) % 100003)
                                 .arg(QLatin1String(exts[i % 8]));
        QFile f(folder + u'/' + name);
        // Opening for writing creates an empty file, which is all the scan looks at.
        f.open(QIODevice::WriteOnly);
    }
    const QDateTime now = QDateTime::currentDateTime();
    // One default-seeded engine is shared across rounds, so each shuffle round starts from a
    // different state.
    std::mt19937 shuffle;
    constexpr int kRounds = 7;

    size_t listed = 0;
    // The baseline gathers names only, through std::filesystem, with no filtering or sorting.
    const double listMs = MedianMs(kRounds, [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(QFile::encodeName(folder).toStdString()))
            names.push_back(e.path().filename().string());
        listed = names.size();
    });
    int accepted = 0;
    const double scanMs = MedianMs(kRounds, [&] {
        auto pl = zindo::screens::ScanPlayListFolder(game, QStringLiteral("attract"), 0, 2, 100, now, shuffle);
        // -1 marks a scan that returned no playlist.
        accepted = pl ? pl->MediaCount : -1;
    });
    const double shuffleMs = MedianMs(kRounds, [&] {
        auto pl = zindo::screens::ScanPlayListFolder(game, QStringLiteral("attract"), 1, 2, 100, now, shuffle);
    });

    std::printf("folder of %zu files, %d accepted, locale %s, median of %d rounds\n", listed, accepted,
                qPrintable(QLocale::system().name()), kRounds);
    std::printf("BENCH playlist.scan20k_ms %.1f ms\n", scanMs);
    std::printf("BENCH playlist.scan20k_shuffle_ms %.1f ms\n", shuffleMs);
    std::printf("BENCH playlist.list20k_ms %.1f ms\n", listMs);
    // The divisor is kept at 0.001 ms or more, so a zero listing time cannot divide by zero.
    std::printf("BENCH playlist.scan20k.vs_list %.2f ratio\n", scanMs / std::max(0.001, listMs));
    std::fflush(stdout);
    return 0;
}
