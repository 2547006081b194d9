// bench_triggers: MatchTriggers calls per second on a game of 2,000 trigger records where each
// switch is named by a few records, against a plain substring scan of every record in the
// same run, and on a game ten times larger. Prints "BENCH <name> <value> <unit>" lines.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "common/clock.h"
#include "context/driver_context.h"
#include "game/trigger_engine.h"
#include "../../tests/support/null_screen.h"
#include "../../tests/support/null_services.h"

using namespace zindo;
using namespace zindo::game;

namespace {

const char kLetters[] = {'D', 'E', 'G', 'L', 'M', 'S', 'W'};

// A screen that refuses every play quickly, so the figure is matching, not media.
using RefusingScreen = zindo::testing::NullScreen;

// The driver core as firing sees it, doing nothing.
using QuietServices = zindo::testing::NullServices;

struct SwitchRef {
    char letter;
    int number;
};

// Distinct for i below 7 x 2025 (7 and 2025 share no factor).
SwitchRef switchFor(int i) { return {kLetters[i % 7], (i * 7919) % 2025}; }

// records records of two conditions each over `switches` switches: about 4 records a switch
// when records = 2 x switches.
QByteArray triggersFile(int records, int switches) {
    QByteArray text = "Id,active,Des,Trigger,ScreenN,playlist,playfile,Volume,priority,Length,Counter,Rest,PlayType,useDefs\r\n";
    std::mt19937 rng(7);
    for (int r = 0; r < records; ++r) {
        const SwitchRef a = switchFor(int(rng() % unsigned(switches)));
        const SwitchRef b = switchFor(int(rng() % unsigned(switches)));
        text += QByteArray::number(r) + ",1,Rec" + QByteArray::number(r) + ",\"" + a.letter + QByteArray::number(a.number) +
                "=1," + b.letter + QByteArray::number(b.number) + "\",2,List" + QByteArray::number(r % 50) +
                ",,100,0,0,0,30,normal,0\r\n";
    }
    return text;
}

template <typename Fn>
double callsPerSecond(int calls, Fn&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) fn(i);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return calls / s;
}

struct GameFigures {
    int records = 0;
    double recordsPerSwitch = 0;
    double rate = 0;
    double scanRate = 0;
};

// Loads a game of the given size and measures the matcher on it; false when the index and the
// substring search disagree.
bool measure(int records, int switches, int calls, GameFigures& out) {
    QTemporaryDir dir;
    const QString root = dir.path() + "/ZNDVideos/Bench";
    QDir().mkpath(root);
    {
        QFile s(root + "/screens.znd");
        if (!s.open(QIODevice::WriteOnly)) return false;
        s.write("h\r\n2,DMD,,,0,Show\r\n");
        QFile t(root + "/triggers.znd");
        if (!t.open(QIODevice::WriteOnly)) return false;
        t.write(triggersFile(records, switches));
    }
    common::Clock& clock = common::SystemClock();
    definitions::TZndInterface defs(root, clock);
    context::DriverContext ctx(clock);
    definitions::SwitchTables& tables = ctx.switches;
    RefusingScreen screen;
    ctx.screens.set(2, &screen);
    long memoLines = 0;
    ctx.log.toMemo = [&memoLines](const QString&) { ++memoLines; };
    QuietServices services;
    game::TriggerEngine engine(ctx, services);

    // The sequence of reports: switches the game names, values flipping between 0 and 1.
    std::mt19937 rng(11);
    std::vector<SwitchRef> reports(4096);
    std::vector<uint8_t> values(reports.size());
    for (size_t i = 0; i < reports.size(); ++i) {
        reports[i] = switchFor(int(rng() % unsigned(switches)));
        values[i] = uint8_t(rng() % 2);
    }

    // The index must find what the substring search finds.
    size_t named = 0;
    const size_t checked = 1024;
    for (size_t r = 0; r < checked; ++r) {
        const SwitchRef& s = reports[r];
        const std::vector<definitions::TZndEvent*> viaIndex = defs.RecordsNaming(QChar(s.letter), s.number);
        std::vector<definitions::TZndEvent*> viaScan;
        const QString key = definitions::SwitchIndex::Key(QChar(s.letter), s.number);
        for (const auto& e : defs.tEvents)
            if (e->eSwitchALL.contains(key)) viaScan.push_back(e.get());
        if (viaIndex != viaScan) {
            std::fprintf(stderr, "index and substring search disagree on %c%d\n", s.letter, s.number);
            return false;
        }
        named += viaIndex.size();
    }

    auto indexed = [&](int i) {
        const SwitchRef& s = reports[size_t(i) & 4095];
        tables.Store(QChar(s.letter), s.number, values[size_t(i) & 4095]);
        engine.MatchTriggers(&defs, QChar(s.letter), s.number);
    };
    // The same work with the candidates found by searching every record's text.
    auto scanned = [&](int i) {
        const SwitchRef& s = reports[size_t(i) & 4095];
        tables.Store(QChar(s.letter), s.number, values[size_t(i) & 4095]);
        const QString key = definitions::SwitchIndex::Key(QChar(s.letter), s.number);
        for (const auto& e : defs.tEvents) {
            if (!e->eSwitchALL.contains(key) || !engine.ConditionsHold(*e)) continue;
            engine.FireEvent(*e, false);
            ctx.log.Memo(QStringLiteral("****Fired:   ") + e->Des);
        }
    };

    callsPerSecond(20000, indexed);  // warm-up
    out.records = int(defs.tEvents.size());
    out.recordsPerSwitch = double(named) / double(checked);
    out.scanRate = callsPerSecond(std::max(200, 10000000 / records), scanned);
    out.rate = callsPerSecond(calls, indexed);
    ctx.screens.set(2, nullptr);
    return true;
}

}  // namespace

int main() {
    GameFigures game, large;
    if (!measure(2000, 1000, 1000000, game)) return 1;
    if (!measure(20000, 10000, 1000000, large)) return 1;

    std::printf("BENCH triggers.records %d records\n", game.records);
    std::printf("BENCH triggers.records_per_switch %.2f records\n", game.recordsPerSwitch);
    std::printf("BENCH triggers.match_rate %.0f calls/s\n", game.rate);
    std::printf("BENCH triggers.match_rate_scan %.0f calls/s\n", game.scanRate);
    std::printf("BENCH triggers.match_rate_vs_scan %.1f x\n", game.rate / game.scanRate);
    // Ten times the records, the same few records a switch: the rate should hardly move.
    std::printf("BENCH triggers.match_rate_20000 %.0f calls/s\n", large.rate);
    std::printf("BENCH triggers.match_rate_20000_vs_2000 %.2f x\n", large.rate / game.rate);
    std::printf("BENCH triggers.match_rate_scan_20000 %.0f calls/s\n", large.scanRate);
    return 0;
}
