/*
 * The constructor publishes the device and registers a system that captures it by reference; the
 * destructor removes that system before clearing the service.
 */
#include "engine/audio/audio_hookup.h"
#include "engine/core/system_order.h"

namespace engine {

AudioHookup::AudioHookup(World& world, AudioDevice& device) : world_(world) {
    world.set_service<AudioDevice>(&device);
    system_ = world.add_system(
        Phase::Input, [&world, &device] { device.update(world.time().unscaled_delta_time); },
        system_order::kAudioDevice);
}

AudioHookup::~AudioHookup() {
    world_.remove_system(system_);
    world_.set_service<AudioDevice>(nullptr);
}

}  // namespace engine
