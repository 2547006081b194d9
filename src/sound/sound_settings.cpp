/*
 * Reads the sound settings from the program's settings file, and formats and writes the device
 * list to a log file. The log shows each device with the setting value that selects it.
 * DefaultDeviceNumber and the settings use the same numbering, counted from 1.
 */
#include "sound/sound_settings.h"

#include "common/ini.h"
#include "common/paths.h"

#include <QFile>

namespace zindo::sound {

SoundSettings ReadSoundSettings(const QString& ini_path) {
    SoundSettings s;
    if (!common::FileExistsCI(ini_path)) return s;
    const common::IniFile ini(common::ResolvePath(ini_path));
    const QString section = QStringLiteral("SYSTEM");
    const int32_t index = ini.ReadInteger(section, QStringLiteral("SoundDeviceIndex64"), -1);
    // The stored value counts from 2 for the first device, so 1 is subtracted. For example, 3
    // selects device 2 and a missing key gives -2, the system default. INT32_MIN is kept as it is
    // because subtracting 1 would overflow.
    s.configured_device = index == INT32_MIN ? INT32_MIN : index - 1;
    // Only a value of exactly 1 mutes the front speakers.
    s.front_muted_setting = ini.ReadInteger(section, QStringLiteral("SSFFrontMuted"), 1) == 1;
    s.depth_adjust = ini.ReadInteger(section, QStringLiteral("SSFAdjustZPos"), 5);
    return s;
}

QString FormatDeviceLog(const std::vector<platform::AudioDeviceInfo>& devices, const QDateTime& now) {
    QString text = QStringLiteral("--- ZND/Bass.dll Device Enumeration Log ---\r\n");
    text += QStringLiteral("Time: ") + now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral("\r\n");
    for (size_t k = 0; k < devices.size(); ++k) {
        // Device k is written as k + 2. Read back, that value becomes k + 1, the number
        // DefaultDeviceNumber would give the same device.
        QString line = QStringLiteral("SoundDeviceIndex64=%1  ->  %2").arg(static_cast<int>(k) + 2).arg(devices[k].name);
        if (devices[k].enabled) line += QStringLiteral(" [Enabled]");
        if (devices[k].isDefault) line += QStringLiteral(" [DEFAULT DEVICE]");
        text += line + QStringLiteral("\r\n");
    }
    return text;
}

int DefaultDeviceNumber(const std::vector<platform::AudioDeviceInfo>& devices) {
    int number = -1;
    for (size_t k = 0; k < devices.size(); ++k) {
        // A later device flagged default replaces an earlier one.
        if (devices[k].isDefault) number = static_cast<int>(k) + 1;
    }
    return number;
}

void WriteDeviceLog(const QString& path, const QString& text) {
    QFile f(path);
    // Truncate replaces any earlier log; if the file cannot be opened, nothing is written.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    f.write(text.toUtf8());
}

}  // namespace zindo::sound
