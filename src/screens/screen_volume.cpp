#include "screens/screen_volume.h"

#include <QFileInfo>

#include "screens/screen_table.h"
#include "screens/screen_window.h"

namespace zindo::screens {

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

DuckFadeStep StepDuckFade(int current, int target, int step) {
    const bool up = target >= current;
    const int next = up ? current + step : current - step;
    if ((up && next >= target) || (!up && next <= target)) return {target, true};
    return {next, false};
}

namespace {

template <typename F>
void ForEachScreen(ScreenTable& screens, F&& f) {
    for (int n = 0; n < kScreenSlots; ++n)
        if (auto* form = dynamic_cast<TVLCForm*>(screens.at(n))) f(n, *form);
}

}  // namespace

void DuckAllScreens(ScreenTable& screens, int dVol, int screen) {
    if (dVol != -1) {
        bool masterExists = false;
        ForEachScreen(screens, [&](int, TVLCForm& form) { masterExists = masterExists || form.Fader().IsDuckMaster; });
        if (masterExists) return;
    }
    ForEachScreen(screens, [&](int n, TVLCForm& form) {
        if (n == screen)
            form.Fader().IsDuckMaster = true;
        else
            form.SetVolumeDuck(dVol);
    });
}

void SetVolumeAllScreens(ScreenTable& screens, int Vol) {
    ForEachScreen(screens, [&](int, TVLCForm& form) { form.SetVolume(Vol); });
}

}  // namespace zindo::screens
