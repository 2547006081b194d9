// The driver's sound: the audio engine on the default device (which also carries the sound of
// videos), the effect sounds of the running game and their positions in a 7.1 cabinet. Every
// method runs on the GUI thread. The object owns its engines and the loaded sounds; the driver
// context holds the one instance and hands the default engine to the media players.
#pragma once

#include "sound/audio_engine.h"
#include "sound/sound_settings.h"
#include "sound/speaker_matrix.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zindo::common {
class Clock;
}

namespace zindo::sound {


struct SoundEntry {
    QString name;        // lower-case file name
    SourceId stream = 0;  // 0: the file could not be decoded; playing it does nothing
    int volume = 200;     // last volume asked for
    SpeakerGains matrix{};
};

// One effect sound as asked for: a positional sound (message type 402) or a trigger's sound,
// whose position is the record's "x,y,z" text.
struct EffectSoundRequest {
    bool trigger = false;
    QString name;
    int x = 0, y = 0, z = 0;  // positional sound
    int volume = 0;
    QString special;   // positional sound
    QString position;  // trigger's sound
};

struct SoundSystemOptions {
    QString program_folder;  // settings file and device log; ExePath() when empty
    common::Clock* clock = nullptr;  // time of the device log; the system clock when null
    // Without a device: the engine renders only through RenderOffline (tests, measurements).
    bool offline = false;
    int offline_speakers = 8;
    // Devices to log instead of asking the audio driver (tests).
    std::optional<std::vector<platform::AudioDeviceInfo>> devices;
    // Hears every effect sound asked for, as it was asked, before anything plays (tests).
    std::function<void(const EffectSoundRequest&)> heard;
};

class SoundSystem {
public:
    static constexpr float kMatrixRamp_s = 0.04f;  // ball-roll position glide

    explicit SoundSystem(SoundSystemOptions options = {});
    ~SoundSystem();

    // Once per process: reads the settings, writes the device log, opens the default device.
    void InitSoundSystem();
    // Loads every "*.wav" of `folder` (the game's "ZNDSOUNDS\" folder) as a paused source.
    void LoadGameSounds(const QString& folder);
    void FreeGameSounds();
    // Message type 402: "ns", "sX", "sY", "sZ", "vol", "sp".
    void PlayPositionalSound(const QString& ns, int sX, int sY, int sZ, int vol, const QString& sp);
    // A sound trigger: position is "x,y,z".
    void PlaySoundTrigger(const QString& name, const QString& position, int volume);
    void ShutdownSound();

    // The engine of the default device, for push streams; null before InitSoundSystem, after
    // ShutdownSound, or when no output could be opened.
    std::shared_ptr<AudioEngine> DefaultEngine() const { return default_engine_; }
    // The engine the effects play on (the configured device, or the default one).
    std::shared_ptr<AudioEngine> EffectsEngine() const { return effects_engine_; }

    bool audio_initialised() const { return audio_initialised_; }
    bool mixer_running() const { return mixer_running_; }
    bool sounds_loaded() const { return sounds_loaded_; }
    bool front_muted() const { return front_muted_; }
    const SoundSettings& settings() const { return settings_; }
    const SoundEntry* FindSound(const QString& name) const;  // by lower-case name
    const std::vector<SoundEntry>& sounds() const { return sounds_; }

private:
    void InitSoundMixer();
    std::shared_ptr<AudioEngine> OpenEngine(int device_number);
    QString ProgramFolder() const;
    void playPositional(const QString& ns, int sX, int sZ, int vol, const QString& sp);

    SoundSystemOptions options_;
    SoundSettings settings_;
    int default_device_ = -1;
    bool audio_initialised_ = false;
    bool mixer_running_ = false;
    bool sounds_loaded_ = false;
    bool front_muted_ = false;
    QString sound_folder_;
    std::shared_ptr<AudioEngine> default_engine_;
    std::shared_ptr<AudioEngine> effects_engine_;
    std::vector<SoundEntry> sounds_;
    std::array<int, 10> ball_roll_{};  // index into sounds_ + 1; 0 = empty slot
};

}  // namespace zindo::sound
