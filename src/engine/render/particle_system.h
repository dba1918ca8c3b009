#pragma once
// Particle systems: billboards emitted from the node by a rate and by bursts, each with a
// lifetime, a start speed, size and colour (each a random pick between two values), moved
// by gravity, sized and coloured over their life. Simulated on game time (the update hook)
// in world space. The random sequence comes from `random_seed`, so a run repeats exactly.
// Particles leave the node along its up axis (+Y), spread within `cone_angle`. The node's
// world scale (largest axis) multiplies start size, start speed and the emission radius.
#include <cstdint>

#include "engine/render/render_component.h"
#include "engine/render/ribbon.h"

namespace engine {

// A value picked between min and max at each emission.
struct FloatRange {
    float min = 1, max = 1;
};

class ParticleSystem : public RenderComponent {
  public:
    ParticleSystem();

    // Main ------------------------------------------------------------------------------
    float duration = 5;               // seconds of one emission cycle
    bool looping = true;              // restart the cycle when it ends
    bool play_on_awake = true;        // start playing when enabled
    FloatRange start_lifetime{1, 1};  // seconds
    FloatRange start_speed{5, 5};     // metres per second
    FloatRange start_size{1, 1};      // metres
    Color start_color = Color::white();
    Color start_color_max = Color::white();  // the random pick lies between the two
    float gravity_modifier = 0;              // multiples of 9.81 m/s^2 downwards
    int max_particles = 1000;
    uint32_t random_seed = 1;

    // Emission and shape -----------------------------------------------------------------
    float rate_over_time = 10;  // particles per second while playing
    struct Burst {
        float time = 0;  // seconds into the cycle
        int count = 10;
    };
    std::vector<Burst> bursts;
    float cone_angle = 25;   // degrees from the up axis
    float shape_radius = 0;  // metres: emission from a disc of this radius

    // Over lifetime (t = age / lifetime) -----------------------------------------------
    Curve size_over_lifetime;      // multiplies the start size
    Gradient color_over_lifetime;  // multiplies the start colour

    // Control ---------------------------------------------------------------------------
    void play();
    // Stops emitting; with `clear`, removes the living particles too.
    void stop(bool clear = false);
    void clear() { particles_.clear(); }
    // Emits `count` particles now, playing or not.
    void emit(int count);
    bool is_playing() const { return playing_; }
    // Playing, or particles still alive.
    bool is_alive() const { return playing_ || !particles_.empty(); }
    size_t particle_count() const { return particles_.size(); }
    // Advances the system by `dt` seconds (the update hook calls it with game time).
    void simulate(float dt);

    struct Particle {
        Vec3 position, velocity;
        float age = 0, lifetime = 1, size = 1;
        Color color;
    };
    const std::vector<Particle>& particles() const { return particles_; }

    Mesh build_mesh(const ViewInfo& view) const;
    void collect(const ViewInfo& view, std::vector<DrawItem>& out) override;

  protected:
    void on_enable() override;
    void on_update() override;

  private:
    float random01();
    float pick(const FloatRange& r) { return r.min + (r.max - r.min) * random01(); }
    void spawn();

    std::vector<Particle> particles_;
    bool playing_ = false;
    float cycle_time_ = 0;  // seconds into the current cycle
    float rate_debt_ = 0;   // fractional particles owed by the rate
    size_t next_burst_ = 0;
    uint32_t rng_ = 1;
    bool seeded_ = false;  // rng_ started from random_seed
};

}  // namespace engine
