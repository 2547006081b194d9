/*
 * Works out the duck level a media file name asks for, steps a duck fade toward its target, and
 * sends duck, restore or volume changes to each screen the given table visits, through the
 * screens' peer interface.
 */
#include "screens/screen_volume.h"

#include <QFileInfo>

#include "context/screen_table.h"

namespace zindo::screens {

// The cheap contains test skips the file-name split for most paths. Examples: ".../-30song.mp4"
// gives 30, "-00x.mp4" gives 1, "-ab.mp4" gives duckDefault, "song.mp4" gives -1.
int DuckLevelFromPath(const QString& path, int duckDefault) {
    if (!path.contains(u'-')) return -1;
    const QString name = QFileInfo(path).fileName();
    if (!name.startsWith(u'-')) return -1;
    const QString digits = name.mid(1, 2);
    if (digits == QLatin1String("00")) return 1;
    bool ok = false;
    const int level = digits.toInt(&ok);
    return ok ? level : duckDefault;
}

// Equal values count as rising. Example: current 100, target 30, step 50 gives 50 (not done), then
// 0 passes 30, so 30 is returned with done set.
DuckFadeStep StepDuckFade(int current, int target, int step) {
    const bool up = target >= current;
    const int next = up ? current + step : current - step;
    if ((up && next >= target) || (!up && next <= target)) return {target, true};
    return {next, false};
}

// Only a duck checks for an existing master. A restore (-1) always reaches every peer the table
// visits.
void DuckAllScreens(const context::ScreenTable& screens, int dVol, int screen) {
    if (dVol != -1) {
        bool masterExists = false;
        screens.forEach([&](int, context::ScreenWindowApi& peer) { masterExists = masterExists || peer.IsDuckMaster(); });
        if (masterExists) return;
    }
    screens.forEach([&](int n, context::ScreenWindowApi& peer) {
        if (n == screen)
            peer.SetDuckMaster(true);
        else
            peer.SetVolumeDuck(dVol);
    });
}

void SetVolumeAllScreens(const context::ScreenTable& screens, int Vol) {
    screens.forEach([&](int, context::ScreenWindowApi& peer) { peer.SetVolume(Vol); });
}

}  // namespace zindo::screens
