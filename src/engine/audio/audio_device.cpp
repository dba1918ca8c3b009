/*
 * Keeps the channel reservations shared by the audio backends and picks the backend to use.
 */
#include "engine/audio/audio_device.h"

#include "engine/audio/headless_audio.h"
#include "engine/audio/sdl_audio.h"
#include "engine/core/log.h"

namespace engine {

float clamp_gain(float gain) {
    // Every comparison with NaN is false, so the negated test catches it where `gain <= 0` would
    // let it through.
    if (!(gain > 0)) return 0;  // also NaN
    return gain > 1 ? 1 : gain;
}

int AudioDevice::acquire_channel() {
    for (size_t i = 0; i < reserved_.size(); ++i) {
        if (!reserved_[i]) {
            reserved_[i] = true;
            return static_cast<int>(i);
        }
    }
    return -1;
}

void AudioDevice::release_channel(int channel) {
    if (!valid_channel(channel) || !reserved_[channel]) return;
    // Stopped before the mark is cleared, so a channel is handed out again only after its old
    // sound was told to end.
    stop(channel, 0);
    reserved_[channel] = false;
}

int AudioDevice::free_channel_count() const {
    int n = 0;
    for (bool r : reserved_) n += r ? 0 : 1;
    return n;
}

std::unique_ptr<AudioDevice> make_audio_device(bool headless, int channels) {
    if (!headless) {
        if (auto device = SdlAudioDevice::open(channels)) return device;
        log_warning("Audio: no audio device could be opened, sounds stay silent");
    }
    return std::make_unique<HeadlessAudioDevice>(channels);
}

}  // namespace engine
