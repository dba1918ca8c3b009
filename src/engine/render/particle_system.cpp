/*
 * Simulates particles in world space and turns them into one camera-facing mesh per view. Each
 * update ages and moves the living particles, then walks the emission cycle, where bursts and the
 * rate call spawn(). Drawing only reads that state: collect() asks build_mesh() for sorted quads
 * and wraps them in a draw item. All random picks come from one generator, so their order is part
 * of what makes a run repeatable.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/node.h"
#include "engine/core/world.h"

namespace engine {

ParticleSystem::ParticleSystem() {
    set_draw_only();  // nothing reads the particles but the renderer
    set_shared_material(std::make_shared<Material>("Particle"));
}

void ParticleSystem::on_enable() {
    if (play_on_awake) play();
}

void ParticleSystem::on_update() {
    simulate(world().time().delta_time);
}

float ParticleSystem::random01() {
    // xorshift32: small, fast and the same on every platform.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly, so the result lies in [0, 1) and never rounds up to 1.
    return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

// Does nothing while already playing. Otherwise the cycle and the random sequence start over,
// while particles still alive stay.
void ParticleSystem::play() {
    if (playing_) return;
    playing_ = true;
    cycle_time_ = 0;
    rate_debt_ = 0;
    next_burst_ = 0;
    // Xorshift stays at zero forever once it holds zero, so a seed of 0 becomes 1.
    rng_ = random_seed ? random_seed : 1;
    seeded_ = true;
    // simulate() walks the bursts with an index that only moves forward, which needs them in time
    // order.
    std::stable_sort(bursts.begin(), bursts.end(),
                     [](const Burst& a, const Burst& b) { return a.time < b.time; });
}

void ParticleSystem::stop(bool clear_particles) {
    playing_ = false;
    if (clear_particles) particles_.clear();
}

void ParticleSystem::spawn() {
    // At the limit the particle is dropped, not postponed, and no random number is used up.
    if (static_cast<int>(particles_.size()) >= max_particles) return;
    const Node& n = node();
    // A scaled effect grows as a whole: size, speed and emission radius follow the node's
    // world scale (its largest axis).
    Vec3 ws = glm::abs(n.lossy_scale());
    float scale = std::max({ws.x, ws.y, ws.z});
    float angle = glm::radians(std::clamp(cone_angle, 0.0f, 180.0f)) * std::sqrt(random01());
    float around = 2 * std::numbers::pi_v<float> * random01();
    Vec3 local_dir{std::sin(angle) * std::cos(around), std::cos(angle),
                   std::sin(angle) * std::sin(around)};
    // The square root spreads particles evenly over the disc's area: a pick of 0.25 gives half the
    // radius, which encloses a quarter of the area. The angle `around` also set the direction, so
    // particles lean outwards from where they start.
    float r = shape_radius * scale * std::sqrt(random01());
    Vec3 local_pos{r * std::cos(around), 0, r * std::sin(around)};
    Particle p;
    p.position = n.transform_point(local_pos);
    p.velocity = n.transform_direction(local_dir) * pick(start_speed) * scale;
    // The lower bound keeps age / lifetime in build_mesh() from dividing by zero.
    p.lifetime = std::max(pick(start_lifetime), 1e-3f);
    p.size = pick(start_size) * scale;
    p.color = lerp(start_color, start_color_max, random01());
    particles_.push_back(p);
}

void ParticleSystem::emit(int count) {
    // Seeds only when nothing has yet, so later calls continue the sequence instead of repeating
    // the same particles.
    if (!seeded_) rng_ = random_seed ? random_seed : 1;
    seeded_ = true;
    for (int i = 0; i < count; ++i) spawn();
}

void ParticleSystem::simulate(float dt) {
    if (dt <= 0) return;
    // Age and move what lives.
    Vec3 g{0, -9.81f * gravity_modifier, 0};
    for (Particle& p : particles_) {
        p.age += dt;
        // Velocity changes before position, so the move already uses the new speed. Particles
        // emitted further down are not moved until the next call.
        p.velocity += g * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!playing_) return;

    float remaining = dt;
    // A step that crosses the end of a cycle is split there. With duration 5, cycle time 4.9 and
    // dt 0.3, the first pass covers about 0.1 s and, when looping, the second covers the other 0.2
    // s of a new cycle.
    while (remaining > 0 && playing_) {
        float cycle = std::max(duration, 1e-3f);
        float step = std::min(remaining, cycle - cycle_time_);
        float end = cycle_time_ + step;
        while (next_burst_ < bursts.size() && bursts[next_burst_].time <= end) {
            for (int i = 0; i < bursts[next_burst_].count; ++i) spawn();
            ++next_burst_;
        }
        // The fraction carries over between steps: rate 10 over 0.25 s owes 2.5, so two particles
        // spawn and 0.5 stays owed.
        rate_debt_ += std::max(rate_over_time, 0.0f) * step;
        while (rate_debt_ >= 1) {
            spawn();
            rate_debt_ -= 1;
        }
        cycle_time_ = end;
        remaining -= step;
        // The tolerance absorbs float rounding, which could leave the time just short of the end.
        if (cycle_time_ >= cycle - 1e-6f) {
            if (looping) {
                cycle_time_ = 0;
                next_burst_ = 0;
            } else {
                playing_ = false;
            }
        }
    }
}

Mesh ParticleSystem::build_mesh(const ViewInfo& view) const {
    Mesh m;
    if (particles_.empty()) return m;
    Vec3 right = view.right, up = view.up;
    // Far particles first, so blending looks right.
    std::vector<const Particle*> order;
    order.reserve(particles_.size());
    for (const Particle& p : particles_) order.push_back(&p);
    // Sorted by depth along the view direction, not by distance from the camera. Pointers are
    // sorted, so the particles themselves keep their order.
    std::sort(order.begin(), order.end(), [&](const Particle* a, const Particle* b) {
        return glm::dot(a->position - view.position, view.forward) >
               glm::dot(b->position - view.position, view.forward);
    });
    for (const Particle* p : order) {
        float t = p->age / p->lifetime;
        float h = 0.5f * p->size * size_over_lifetime.evaluate(t);
        Color over = color_over_lifetime.evaluate(t);
        Color c{p->color.r * over.r, p->color.g * over.g, p->color.b * over.b, p->color.a * over.a};
        uint32_t base = static_cast<uint32_t>(m.positions.size());
        Vec3 r = right * h, u = up * h;
        // Corners run bottom left, top left, top right, bottom right; the texture coordinates and
        // the two triangles below rely on this order.
        m.positions.insert(m.positions.end(), {p->position - r - u, p->position - r + u,
                                               p->position + r + u, p->position + r - u});
        m.normals.insert(m.normals.end(), 4, -view.forward);
        m.colors.insert(m.colors.end(), 4, c);
        m.uvs.insert(m.uvs.end(), {{0, 1}, {0, 0}, {1, 0}, {1, 1}});
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    m.dynamic = true;
    m.recalculate_bounds();
    return m;
}

void ParticleSystem::collect(const ViewInfo& view, std::vector<DrawItem>& out) {
    Mesh m = build_mesh(view);
    if (m.indices.empty()) return;
    DrawItem item = make_item(std::make_shared<Mesh>(std::move(m)));
    // The vertices are already in world space, so the node's own transform must not be applied
    // again.
    item.model = Mat4(1);
    out.push_back(std::move(item));
}

}  // namespace engine
