// Feeds arbitrary bytes as one of a game's three definition files (the first byte picks
// screens, playlists or triggers; the other two are the demo game's), loaded from a game folder
// the way the driver loads a game: byte-order mark or Windows-1252, CRLF/LF/CR lines, header
// skipped. Everything the driver asks of the loaded records afterwards must be safe.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>

#include "common/clock.h"
#include "definitions/game_definitions.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kFiles[3] = {"screens.znd", "playlists.znd", "triggers.znd"};
constexpr const char* kDemo[3] = {
    "Number,Description,Playlist,PlayFile,Trans,Mode,VolumeMax,Location\r\n"
    "0,\"Topper\",Attract,,0,Show,100,\r\n1,\"DMD\",,,1,ForceOn,80,\"10,10,320,80\"\r\n",
    "Screen,Folder,Description,Sort,Rest,Volume,Priority\r\n"
    "0,Attract,\"attract loop\",0,0,100,0\r\n2,Interrupt,wins,1,5,90,3\r\n",
    "Id,Active,Description,Trigger,Screen,Playlist,File,Volume,Priority,Length,Counter,Rest,PlayType,UseDefs\r\n"
    "1,1,\"splash on 0\",W25,0,Attract,,100,1,0,0,0,normal,0\r\n"
    "3,1,\"delayed on 1\",\"W40,S12=0\",1,Delayed,,100,1,0,0,-2,normal,0\r\n"
    "4,1,\"-10,0,-5\",W50,0,Attract,boom.wav,100,0,0,0,0,PlaySSF,0\r\n"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString& scratch = zindo::fuzz::ScratchDir();
    if (size < 1 || scratch.isEmpty()) return 0;
    const int chosen = data[0] % 3;
    const QString game = scratch + QStringLiteral("/game");
    QDir(game).removeRecursively();  // playlist folders made by the previous input
    QDir().mkpath(game);
    for (int i = 0; i < 3; ++i) {
        const QByteArray bytes = i == chosen ? QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1))
                                             : QByteArray(kDemo[i]);
        zindo::fuzz::WriteWholeFile(game + u'/' + QString::fromLatin1(kFiles[i]), bytes);
    }
    zindo::common::ManualClock clock;
    zindo::definitions::TZndInterface defs(game, clock);
    (void)defs.getScreensInfo();
    (void)defs.getFilterSt();  // a second run must not disturb the prepared conditions
    for (const auto& rec : defs.tEvents)
        for (int i = 0; i < rec->eNumChecks; ++i) (void)defs.RecordsNaming(rec->eType[i], rec->eSwitch[i]);
    for (const char16_t letter : {u'W', u'S', u'L', u'\0'})
        for (int n : {-1, 0, 25, 2024, 2025}) (void)defs.RecordsNaming(QChar(letter), n);
    return 0;
}
