/*
 * Runs the driver's effect sounds. InitSoundSystem reads the settings, writes the device log and
 * opens the default engine. InitSoundMixer then chooses the engine the effects play on.
 * LoadGameSounds runs both initialisers itself, decodes every WAV into a mixer source and records
 * which entries are the ball-roll sounds. Positional and trigger requests both reach
 * playPositional, which computes the speaker gains and sends one update to the mixer. Flags make
 * repeated initialisation do nothing, and ShutdownSound clears all the state.
 */
#include "sound/sound_system.h"

#include "common/clock.h"
#include "common/ini.h"
#include "common/paths.h"
#include "common/rounding.h"
#include "sound/sound_decoder.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <cstdlib>

namespace zindo::sound {

namespace {

bool IsBallRoll(const QString& lower_name) { return lower_name.startsWith(QStringLiteral("ballroll")); }

// Positions above 19 in size are given in tenths.
int64_t ScalePosition(int value) {
    int64_t v = value;
    // For example, 55 becomes 5 and -150 becomes -15, while 19 stays 19. The division truncates
    // toward zero, so 25 becomes 2.
    if (std::llabs(v) > 19) v /= 10;
    return v;
}

}  // namespace

SoundSystem::SoundSystem(SoundSystemOptions options) : options_(std::move(options)) {}

SoundSystem::~SoundSystem() { ShutdownSound(); }

QString SoundSystem::ProgramFolder() const {
    // A trailing slash is added so file names can be appended directly.
    return options_.program_folder.isEmpty() ? common::ExePath() : common::WithTrailingSlash(options_.program_folder);
}

std::shared_ptr<AudioEngine> SoundSystem::OpenEngine(int device_number) {
    if (options_.offline) return AudioEngine::Offline(options_.offline_speakers);
    // Device numbers count from 1 in the order the driver lists them; -1 is the system default.
    return AudioEngine::Open(device_number >= 1 ? device_number - 1 : -1);
}

void SoundSystem::InitSoundSystem() {
    if (audio_initialised_) return;
    settings_ = ReadSoundSettings(ProgramFolder() + QStringLiteral("ZindoPlayer.ini"));
    const std::vector<platform::AudioDeviceInfo> devices =
        options_.devices ? *options_.devices : (options_.offline ? std::vector<platform::AudioDeviceInfo>{} : platform::ListAudioOutputDevices());
    default_device_ = DefaultDeviceNumber(devices);
    common::Clock& clock = options_.clock ? *options_.clock : common::SystemClock();
    WriteDeviceLog(ProgramFolder() + QStringLiteral("zndSoundIndex.txt"), FormatDeviceLog(devices, clock.localNow()));

    // With no device configured, the system default is opened; otherwise the device flagged
    // default is. A configured non-default device is opened later, only for effects.
    default_engine_ = OpenEngine(settings_.configured_device < 0 ? -1 : default_device_);
    if (!default_engine_) qWarning("sound: no audio output; everything plays silently");
    audio_initialised_ = true;
}

void SoundSystem::InitSoundMixer() {
    if (mixer_running_) return;
    const int configured = settings_.configured_device;
    // The effects share the default engine when no device is configured or the configured device
    // is the default. A value of 0 leaves no effects engine, so the mixer never runs.
    if (configured < 0 || configured == default_device_) {
        effects_engine_ = default_engine_;
    } else if (configured == 0) {
        qInfo("sound: effects go to the no-sound device");
    } else {
        effects_engine_ = OpenEngine(configured);
        if (!effects_engine_) {
            qInfo("sound: device %d cannot be opened; effects use the default output", configured);
            effects_engine_ = default_engine_;
        }
    }
    // Without an engine, mixer_running_ stays false and every play request returns early.
    if (!effects_engine_) return;
    // The front speakers are muted only when the setting asks for it and the device has more than
    // five speakers.
    front_muted_ = settings_.front_muted_setting && effects_engine_->speaker_count() > 5;
    mixer_running_ = true;
    ball_roll_.fill(0);
}

void SoundSystem::LoadGameSounds(const QString& folder) {
    // Once sounds are loaded, later calls do nothing until FreeGameSounds.
    if (sounds_loaded_ || !common::DirExistsCI(folder)) return;
    sound_folder_ = common::ResolvePath(folder);
    FreeGameSounds();

    QDir dir(sound_folder_);
    dir.setNameFilters({QStringLiteral("*.wav")});
    dir.setFilter(QDir::Files | QDir::Hidden);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    const QFileInfoList files = dir.entryInfoList();
    // An empty folder leaves sounds_loaded_ false, so a later call tries again.
    if (files.isEmpty()) return;

    sounds_loaded_ = true;
    InitSoundSystem();
    InitSoundMixer();
    // When the mixer is not running, entries are still recorded, each with stream 0.
    Mixer* mixer = mixer_running_ ? &effects_engine_->mixer() : nullptr;
    for (const QFileInfo& file : files) {
        SoundEntry entry;
        entry.name = file.fileName().toLower();
        const bool ball_roll = IsBallRoll(entry.name);
        if (mixer) {
            if (auto buffer = DecodeSoundFile(file.filePath())) {
                entry.stream = mixer->AddSampleSource(std::move(buffer), ball_roll);
            } else {
                qInfo("sound: %s is not a sound FFmpeg can decode", qUtf8Printable(file.fileName()));
            }
        }
        sounds_.push_back(entry);
        for (int k = 0; k < 10; ++k) {
            // The slot stores the entry's index + 1. For example, if the third file is
            // ballroll2.wav, then ball_roll_[2] = 3.
            if (entry.name == QStringLiteral("ballroll%1.wav").arg(k)) ball_roll_[static_cast<size_t>(k)] = static_cast<int>(sounds_.size());
        }
    }
}

void SoundSystem::FreeGameSounds() {
    if (effects_engine_) {
        // Sources are removed from the effects mixer before their ids are forgotten.
        for (const SoundEntry& e : sounds_) effects_engine_->mixer().Remove(e.stream);
    }
    sounds_.clear();
    ball_roll_.fill(0);
    sounds_loaded_ = false;
}

const SoundEntry* SoundSystem::FindSound(const QString& name) const {
    const QString lower = name.toLower();
    for (const SoundEntry& e : sounds_) {
        if (e.name == lower) return &e;
    }
    return nullptr;
}

void SoundSystem::PlayPositionalSound(const QString& ns, int sX, int sY, int sZ, int vol, const QString& sp) {
    // The hook receives every request, even when nothing can play.
    if (options_.heard) options_.heard({false, ns, sX, sY, sZ, vol, sp, QString()});
    playPositional(ns, sX, sZ, vol, sp);
}

void SoundSystem::playPositional(const QString& ns, int sX, int sZ, int vol, const QString& sp) {
    const int64_t x = ScalePosition(sX);
    // For example, sZ 0 with a depth adjust of 5 gives z = -5, halfway back.
    const int64_t z = ScalePosition(sZ) - settings_.depth_adjust;
    if (!mixer_running_ || !effects_engine_) return;
    Mixer& mixer = effects_engine_->mixer();
    const QString name = ns.toLower();
    const auto fx = static_cast<float>(x);
    const auto fz = static_cast<float>(z);
    const auto fvol = static_cast<float>(vol);

    if (IsBallRoll(name)) {
        const QChar digit = name.size() > 8 ? name.at(8) : QChar();
        // The digit after "ballroll" picks the slot. For example, "ballroll3.wav" uses slot 3; no
        // ASCII digit there means slot 0.
        const int k = digit.isDigit() && digit.unicode() < 128 ? digit.unicode() - '0' : 0;
        bool ok = false;
        double speed = sp.trimmed().toDouble(&ok);
        // A speed that is not a number, or not finite, counts as 0, which pauses the sound.
        if (!ok || !std::isfinite(speed)) speed = 0;
        const int slot = ball_roll_[static_cast<size_t>(k)];
        if (slot == 0) return;
        SoundEntry& e = sounds_[static_cast<size_t>(slot - 1)];
        if (e.stream == 0) return;
        SourceUpdate u;
        if (speed != 0) {
            e.matrix = SpeakerMatrix(fx, fz, static_cast<float>(speed), fvol, front_muted_);
            e.volume = vol;
            u.set_matrix = true;
            std::copy(e.matrix.begin(), e.matrix.end(), u.matrix);
            u.ramp_s = kMatrixRamp_s;
            u.set_rate = true;
            // For example, speed 100 gives 44100 Hz, and speed 50 gives 27562.5, which rounds
            // half-even to 27562.
            u.rate_hz = static_cast<float>(common::RoundHalfEven(44100.0 * (std::fabs(speed) / 100.0 * 0.75 + 0.25)));
            // A sound that is already rolling continues without restarting; only a paused one
            // starts again from the beginning.
            u.rewind = mixer.IsPaused(e.stream);
            u.set_paused = true;
            u.paused = false;
        } else {
            u.set_paused = true;
            u.paused = true;
        }
        mixer.Apply(e.stream, u);
        return;
    }

    // Only the first entry with this name is played. It restarts from the beginning each time,
    // with a fixed LFE value of 100.
    for (SoundEntry& e : sounds_) {
        if (e.name != name) continue;
        if (e.stream == 0) return;
        e.matrix = SpeakerMatrix(fx, fz, 100.0f, fvol, front_muted_);
        e.volume = vol;
        SourceUpdate u;
        u.rewind = true;
        u.set_matrix = true;
        std::copy(e.matrix.begin(), e.matrix.end(), u.matrix);
        u.set_paused = true;
        u.paused = false;
        mixer.Apply(e.stream, u);
        return;
    }
}

void SoundSystem::PlaySoundTrigger(const QString& name, const QString& position, int volume) {
    if (options_.heard) options_.heard({true, name, 0, 0, 0, volume, QString(), position});
    if (!mixer_running_ || !effects_engine_) return;  // nothing would play
    const QStringList parts = position.split(u',');
    // The position is "x,y,z"; y is not used, and a part that cannot be parsed counts as 0.
    if (parts.size() < 3) return;
    auto number = [](const QString& s) { return common::ParseIniInteger(s).value_or(0); };
    playPositional(name, number(parts[0]), number(parts[2]), volume, QString());
}

void SoundSystem::ShutdownSound() {
    // Sounds are freed while the effects engine still exists, so their sources can be removed from
    // its mixer.
    FreeGameSounds();
    effects_engine_.reset();
    default_engine_.reset();
    mixer_running_ = false;
    audio_initialised_ = false;
}

}  // namespace zindo::sound
