// The process's audio output devices through SDL's audio subsystem. Enumeration and opening run
// on the GUI thread; the renderer given to Open is called on SDL's audio thread and owns
// nothing here. An AudioOutput owns one open device and stops it before it is destroyed.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace zindo::platform {

struct AudioDeviceInfo {
    QString name;
    bool enabled = true;     // SDL lists only devices that can be opened
    bool isDefault = false;  // the system's default output, when the driver can tell
};

// Starts SDL's audio subsystem once per process (falling back to the "dummy" driver when the
// machine has no usable output) and lists the output devices in SDL's order.
std::vector<AudioDeviceInfo> ListAudioOutputDevices();

// Name of the SDL audio driver in use ("dummy", "disk", "pulseaudio", ...), empty when none.
QString CurrentAudioDriverName();

// Fills the device's buffer. Called on the audio thread: must not block, allocate or take a
// lock that another thread can hold for long.
class AudioRenderer {
public:
    virtual ~AudioRenderer() = default;
    // out: frames x channels interleaved float samples in the device's channel order
    // (SDL order: FL FR FC LFE BL BR SL SR for 8 channels).
    virtual void RenderAudio(float* out, int frames, int channels) = 0;
};

class AudioOutput {
public:
    // Opens device `sdl_index` (0-based position in ListAudioOutputDevices(); -1 for the
    // system default) asking for float samples at rate_hz and `channels` channels with a
    // period of period_frames; SDL converts the rate, the channel count may come back lower.
    // Returns null when no device can be opened. The device stays silent until Start().
    static std::unique_ptr<AudioOutput> Open(int sdl_index, int rate_hz, int channels,
                                             int period_frames, AudioRenderer* renderer);
    ~AudioOutput();

    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    int rate_hz() const { return rate_hz_; }
    int channels() const { return channels_; }
    int period_frames() const { return period_frames_; }
    const QString& device_name() const { return device_name_; }

    // Starts the callbacks.
    void Start();
    // Stops the callbacks; after it returns the renderer is no longer called.
    void Close();

private:
    AudioOutput() = default;
    static void Callback(void* self, uint8_t* stream, int len);

    uint32_t device_ = 0;
    int rate_hz_ = 0;
    int channels_ = 0;
    int period_frames_ = 0;
    QString device_name_;
    AudioRenderer* renderer_ = nullptr;
};

}  // namespace zindo::platform
