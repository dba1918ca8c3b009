#pragma once
// Puts an audio device into a world: sets it as the world's AudioDevice service and ticks it
// with the real clock at the start of every frame (Phase::Input), before anything plays.
// The owner of the device keeps this object alive exactly as long as the device is in use,
// and destroys the world's nodes before it (components may hold channels).
#include "engine/audio/audio_device.h"
#include "engine/core/world.h"

namespace engine {

class AudioHookup {
  public:
    AudioHookup(World& world, AudioDevice& device);
    ~AudioHookup();
    AudioHookup(const AudioHookup&) = delete;
    AudioHookup& operator=(const AudioHookup&) = delete;

  private:
    World& world_;
    World::SystemId system_;
};

}  // namespace engine
