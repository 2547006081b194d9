// Feeds arbitrary bytes, read as the driver reads the table's trigger data ("*W25=1", one text
// per message), to the trigger data reader; a report it accepts is stored in the switch tables,
// must read back as stored, and is looked up in the demo game's trigger records.
#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "common/clock.h"
#include "definitions/game_definitions.h"
#include "definitions/switch_tables.h"
#include "fuzz_support.h"
#include "protocol/command.h"

namespace {

// The demo game's triggers, loaded once.
std::unique_ptr<zindo::definitions::TZndInterface> demoGame(const QString& folder, const zindo::common::Clock& clock) {
    QDir().mkpath(folder);
    const std::pair<const char*, const char*> files[] = {
        {"screens.znd", "Number,Description,Playlist,PlayFile,Trans,Mode,VolumeMax,Location\r\n0,\"Topper\",,,0,Show,100,\r\n"},
        {"triggers.znd",
         "Id,Active,Description,Trigger,Screen,Playlist,File,Volume,Priority,Length,Counter,Rest,PlayType,UseDefs\r\n"
         "1,1,\"splash on 0\",W25,0,Attract,,100,1,0,0,0,normal,0\r\n"
         "3,1,\"delayed on 1\",\"W40,S12=0,L2024=255\",1,Delayed,,100,1,0,0,-2,normal,0\r\n"}};
    for (const auto& [name, text] : files) zindo::fuzz::WriteWholeFile(folder + u'/' + QString::fromLatin1(name), text);
    return std::make_unique<zindo::definitions::TZndInterface>(folder, clock);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zindo;
    static common::ManualClock clock;
    static const std::unique_ptr<definitions::TZndInterface> defs = demoGame(zindo::fuzz::ScratchDir() + QStringLiteral("/game"), clock);
    static definitions::SwitchTables tables;

    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<protocol::SwitchReport> report = protocol::ReadSwitchReport(text);
    if (!report) return 0;
    if (report->number < 0 || report->number > 2024) std::abort();
    if (tables.Store(report->letter, report->number, report->value) && tables.Value(report->letter, report->number) != report->value)
        std::abort();
    for (definitions::TZndEvent* rec : defs->RecordsNaming(report->letter, report->number))
        if (rec->eNumChecks < 1 || rec->eNumChecks > definitions::TZndEvent::kMaxChecks) std::abort();
    return 0;
}
