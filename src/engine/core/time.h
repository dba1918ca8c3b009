#pragma once
// The engine's three clocks. Every timer in the code says which one it uses.
#include <cstdint>

namespace engine {

struct Time {
    // Scaled game time: stops at time_scale 0 (the framework's pause).
    double time = 0;       // seconds of game time since start
    float delta_time = 0;  // game seconds of this frame (delta_unscaled * time_scale)
    float time_scale = 1;  // 0 pauses game time; 1 is normal speed
    // Real time since the program started, unaffected by the time scale.
    double unscaled_time = 0;
    float unscaled_delta_time = 0;
    // The fixed physics step. During fixed updates delta_time reads fixed_delta_time.
    static constexpr float fixed_delta_time = 0.02f;
    double fixed_time = 0;  // game time consumed by fixed steps so far
    bool in_fixed_step = false;
    uint64_t frame_count = 0;  // frames completed
    bool in_frame = false;     // inside World::frame (between frames: false)
};

}  // namespace engine
