// Feeds arbitrary bytes as "ZindoPlayer.ini": every screen reads its section the way a screen
// window does, every section and key is listed and read, then a screen's section is written
// back and a written value must read back as written.
#include <QByteArray>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/ini.h"
#include "fuzz_support.h"
#include "screens/screen_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString& scratch = zindo::fuzz::ScratchDir();
    if (scratch.isEmpty()) return 0;
    const QString path = scratch + QStringLiteral("/ZindoPlayer.ini");
    if (!zindo::fuzz::WriteWholeFile(path, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))))
        return 0;
    using namespace zindo;
    common::IniFile ini(path);
    for (int screen : {0, 1, 2, 3, 12}) {
        screens::ScreenSettings s;
        screens::SettingsProcessKeys keys;
        screens::ReadScreenSettings(ini, screen, s, keys);
        if (s.SetupPosition.Width() < 0 || s.SetupPosition.Height() < 0) std::abort();
    }
    for (const QString& section : ini.ReadSections())
        for (const QString& key : ini.ReadSection(section)) {
            (void)ini.ReadString(section, key, QString());
            (void)ini.ReadInteger(section, key, -1);
            (void)ini.ReadFloat(section, key, 0.5);
            (void)ini.ReadBool(section, key, false);
        }
    screens::ScreenSettings s;
    if (!screens::WriteScreenSettings(ini, 3, QRect(10, 20, 300, 200), 77, s)) return 0;
    common::IniFile again(path);
    if (again.ReadInteger(QStringLiteral("INFO3"), QStringLiteral("volume"), -1) != 77) std::abort();
    return 0;
}
