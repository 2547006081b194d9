// The sound keys of the settings file and the device log the driver writes for the user.
// GUI thread; pure apart from reading and writing the two files.
#pragma once

#include "platform/audio_output.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace zindo::sound {

struct SoundSettings {
    int configured_device = -1;  // "SoundDeviceIndex64" - 1; negative: the system default
    bool front_muted_setting = true;  // "SSFFrontMuted" = 1
    int depth_adjust = 5;        // "SSFAdjustZPos"
};

// Reads section "SYSTEM" of `ini_path` when the file exists; defaults otherwise.
SoundSettings ReadSoundSettings(const QString& ini_path);

// The text of "zndSoundIndex.txt" (CRLF line ends). Device k of the list (0-based) is written
// with the setting value k + 2, the value that selects it.
QString FormatDeviceLog(const std::vector<platform::AudioDeviceInfo>& devices, const QDateTime& now);

// Index of the device flagged default (the last one wins), or -1. Device numbers count from 1.
int DefaultDeviceNumber(const std::vector<platform::AudioDeviceInfo>& devices);

// Writes the log; failure is ignored.
void WriteDeviceLog(const QString& path, const QString& text);

}  // namespace zindo::sound
