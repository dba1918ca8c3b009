// Lines, particles, trails, 3D text and sprites on the headless backend: the geometry they
// hand the renderer and the state they keep from frame to frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/assets.h"
#include "engine/core/templates.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/text_mesh.h"
#include "engine/render/trail_renderer.h"

namespace engine {
namespace {

// The fixed step of every simulated frame, so that times in the tests turn into exact frame
// counts.
constexpr double kFrame = 1.0 / 60;
// Mesh colours are kept in bytes: a channel is within half a step of 1/255 of its value.
constexpr float kByteStep = 0.5f / 255 + 1e-5f;

// Shared base of the tests below. The world is declared before the renderer because the renderer
// is constructed from it, and members are destroyed in reverse, so the renderer also goes first.
struct Effects : ::testing::Test {
    World world;
    Renderer renderer{world, std::make_unique<HeadlessBackend>()};

    template <class T>
    T& add(const char* name, Vec3 pos = {0, 0, 0}) {
        // The node is placed before the component is added, so whatever the component does on
        // being added already sees the final position.
        Node& n = world.create_node(name);
        n.set_position(pos);
        return n.add_component<T>();
    }
    void run(double seconds) {
        // Adding 0.5 before the cast rounds to the nearest frame. Without it a quotient such as
        // 5.9999 for 0.1 s would lose a frame; with it 0.1 s is 6 frames and 0.25 s is 15.
        for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5); i < n; ++i)
            world.frame(kFrame);
    }
    // Builds a view by hand, so a mesh can be checked without a camera in the world. The forward
    // vector is normalised here, which lets callers pass directions such as (0, -1, 1).
    static ViewInfo eye_at(Vec3 position, Vec3 forward, bool ortho = false) {
        ViewInfo v;
        v.position = position;
        v.forward = glm::normalize(forward);
        v.orthographic = ortho;
        return v;
    }
};

// Lines ----------------------------------------------------------------------------------

TEST_F(Effects, LineWidensAcrossTheViewWhateverTheCamera) {
    LineRenderer& line = add<LineRenderer>("Line");
    line.positions = {{0, 0, 5}, {2, 0, 5}, {4, 0, 5}};
    line.start_width = 0.2f;
    line.end_width = 0.6f;
    const struct {
        const char* name;
        ViewInfo view;
    } views[] = {
        {"from the front", eye_at({2, 0, 0}, {0, 0, 1})},
        {"from above", eye_at({2, 10, 5}, {0, -1, 0})},
        {"orthographic, oblique", eye_at({2, 5, 0}, {0, -1, 1}, true)},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.name);
        Mesh m = line.build_mesh(v.view);
        ASSERT_EQ(m.vertex_count(), 8u);  // two straight segments: no joint fan
        for (size_t i = 0; i < m.vertex_count(); ++i) {
            const Vec3& p = m.positions[i];
            // The line runs along x and its width is laid at right angles to it, so dropping a
            // vertex's y and z offsets gives the point of the line it belongs to.
            Vec3 on_line{p.x, 0, 5};
            Vec3 offset = p - on_line;
            // An orthographic view looks the same way everywhere, so the direction to the eye is
            // the reversed forward vector. In perspective it differs from vertex to vertex and has
            // to be taken from the point on the line.
            Vec3 to_eye = v.view.orthographic ? -v.view.forward : v.view.position - on_line;
            // Across the line and across the view: the ribbon shows its full width.
            EXPECT_NEAR(glm::dot(offset, glm::normalize(to_eye)), 0, 1e-4f);
            // The width blends from 0.2 to 0.6 over the 4 m length. At x = 2 it is 0.4, so each
            // edge stands 0.2 from the line.
            EXPECT_NEAR(glm::length(offset), 0.5f * (0.2f + 0.4f * p.x / 4), 1e-4f);
        }
    }
}

TEST_F(Effects, LineTextureStretchesOnceOrTilesEveryMetre) {
    LineRenderer& line = add<LineRenderer>("Line");
    line.positions = {{0, 0, 5}, {1, 0, 5}, {3, 0, 5}};
    const struct {
        LineTextureMode mode;
        // The middle point is 1 m along a 3 m line. Stretch divides the distance by the length and
        // gives 1/3 and 1; Tile uses the metres themselves and gives 1 and 3.
        float u_at_middle, u_at_end;
    } cases[] = {{LineTextureMode::Stretch, 1.0f / 3, 1}, {LineTextureMode::Tile, 1, 3}};
    for (const auto& c : cases) {
        line.texture_mode = c.mode;
        Mesh m = line.build_mesh(eye_at({0, 0, 0}, {0, 0, 1}));
        for (size_t i = 0; i < m.vertex_count(); ++i) {
            float x = m.positions[i].x;
            // Vertices exist only at x = 0, 1 and 3, so the thresholds 0.5 and 2 tell the three
            // points apart without comparing floats exactly.
            float expected = x < 0.5f ? 0 : x < 2 ? c.u_at_middle : c.u_at_end;
            EXPECT_NEAR(m.uvs[i].x, expected, 1e-4f) << "vertex at x " << x;
        }
    }
    // A tiled line's texture must repeat on the GPU.
    auto tex = std::make_shared<Texture>(4, 4);
    // The loop ends with the Tile case, so the line is still tiled when the frame is drawn. The
    // texture's repeat flag is looked at only after that frame.
    line.material().set_main_texture(tex);
    Camera& cam = add<Camera>("Camera");
    (void)cam;
    world.frame(kFrame);
    EXPECT_TRUE(tex->repeat);
}

TEST_F(Effects, LineCornerVerticesRoundOnlyTheOuterSideOfABend) {
    LineRenderer& line = add<LineRenderer>("Line");
    // The points are spaced so that both segments are 1 m long and the turn is a right angle,
    // which puts the quads' edges at the joint exactly on the x and y axes around it.
    line.positions = {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}};  // right, then up: a left turn
    line.start_width = line.end_width = 0.2f;
    const Vec3 joint{1, 0, 5};
    for (int corners : {0, 1, 4}) {
        SCOPED_TRACE(corners);
        line.corner_vertices = corners;
        Mesh m = line.build_mesh(eye_at({0.5f, 0.5f, 0}, {0, 0, 1}, true));
        // Two quads, the joint's centre and corners + 1 vertices around its outer side.
        ASSERT_EQ(m.vertex_count(), 8u + 1 + static_cast<size_t>(corners) + 1);
        size_t fan = 0;
        for (size_t i = 0; i < m.vertex_count(); ++i) {
            Vec3 d = m.positions[i] - joint;
            // Leaves the fan's centre out (distance 0) as well as the far ends of both quads. What
            // remains sits at half the line's width, 0.1, from the joint.
            if (glm::length(d) < 1e-5f || std::abs(glm::length(d) - 0.1f) > 1e-4f) continue;
            // Every vertex at the joint lies on the outer (lower right) side or on an edge.
            EXPECT_TRUE(d.x >= -1e-4f || d.y <= 1e-4f) << d.x << ", " << d.y;
            // The quads' own corners at the joint lie on the axes, where d.x or d.y is 0, so the
            // strict test counts only vertices added to round the bend. A vertex rounding the
            // inner side would have a negative d.x and a positive d.y and fail the check above.
            if (d.x > 1e-3f && d.y < -1e-3f) ++fan;  // strictly inside the rounded corner
        }
        EXPECT_EQ(fan, static_cast<size_t>(corners));
        // Two quads are 4 triangles and the fan adds corners + 1. With 4 corner vertices that
        // makes 9 triangles; with 0 a single triangle still closes the gap on the outer side.
        EXPECT_EQ(m.triangle_count(), 4u + static_cast<size_t>(corners) + 1);
    }
}

TEST_F(Effects, LineColourAndAlphaKeysBlendAlongItsLength) {
    LineRenderer& line = add<LineRenderer>("Line");
    line.positions = {{0, 0, 5}, {1, 0, 5}, {2, 0, 5}, {4, 0, 5}};
    line.color.color_keys = {{Color(1, 0, 0), 0}, {Color(0, 0, 1), 1}};
    // Each key is a value followed by its time. The alpha holds at 1 up to the middle and then
    // falls to 0, which is 2 - 2t in the second half.
    line.color.alpha_keys = {{1, 0}, {1, 0.5f}, {0, 1}};
    Mesh m = line.build_mesh(eye_at({0, 0, 0}, {0, 0, 1}));
    for (size_t i = 0; i < m.vertex_count(); ++i) {
        // The keys are placed by distance along the line, not by point index: the third of the
        // four points is at x = 2, so its t is 0.5.
        float t = m.positions[i].x / 4;
        const Color c = m.colors[i];
        EXPECT_NEAR(c.r, 1 - t, kByteStep);
        EXPECT_NEAR(c.b, t, kByteStep);
        EXPECT_NEAR(c.a, t <= 0.5f ? 1 : 2 - 2 * t, kByteStep) << "t " << t;
    }
}

TEST_F(Effects, LocalSpaceLineFollowsItsNode) {
    LineRenderer& line = add<LineRenderer>("Line", {10, 0, 0});
    line.use_world_space = false;
    line.positions = {{0, 0, 5}, {1, 0, 5}};
    Mesh m = line.build_mesh(eye_at({0, 0, 0}, {0, 0, 1}));
    // The node's x of 10 is added to the local points. The line runs along x, so its width does
    // not enlarge the bounds on this axis.
    EXPECT_NEAR(m.bounds.min.x, 10, 1e-4f);
    EXPECT_NEAR(m.bounds.max.x, 11, 1e-4f);
}

// Particles ------------------------------------------------------------------------------

struct Particles : Effects {
    ParticleSystem& ps = add<ParticleSystem>("Sparks");
    Particles() {
        // A system starts playing by itself when it is added, so it is stopped and cleared before
        // it is configured. The 10 s lifetime keeps particles from dying in the middle of a count;
        // tests about ageing set a shorter one.
        ps.stop(true);
        ps.rate_over_time = 0;
        ps.start_lifetime = {10, 10};
        ps.looping = false;
        ps.duration = 1;
    }
};

TEST_F(Particles, BurstsFireAtTheirTimesAndRepeatEachLoop) {
    ps.bursts = {{0.5f, 7}, {0, 5}};  // any order
    ps.play();
    run(0.1);
    EXPECT_EQ(ps.particle_count(), 5u);
    run(0.5);
    EXPECT_EQ(ps.particle_count(), 12u);
    // The total is now 1.6 s, past the 1 s duration, so the system has stopped by itself. Its
    // particles live for 10 s and are all still there.
    run(1);
    EXPECT_FALSE(ps.is_playing());  // one cycle without looping
    EXPECT_EQ(ps.particle_count(), 12u);

    // Clearing sets the count back to 0, and playing again starts a fresh cycle whose burst at
    // time 0 fires once more.
    ps.stop(true);
    ps.looping = true;
    ps.play();
    run(2.1);  // cycles starting at 0, 1 and 2
    // In 2.1 s the bursts at 0, 0.5, 1, 1.5 and 2 fire, giving 29 particles; the one due at 2.5
    // has not come yet.
    EXPECT_EQ(ps.particle_count(), 5u + 7 + 5 + 7 + 5);
}

TEST_F(Particles, RateEmitsPerSecondOfGameTimeUpToTheLimit) {
    ps.rate_over_time = 30;
    ps.looping = true;
    ps.play();
    run(1);
    EXPECT_NEAR(static_cast<double>(ps.particle_count()), 30, 1);
    // Frames keep running at a time scale of 0, but game time stands still, so the emission
    // depends on scaled time and not on the number of frames.
    world.time().time_scale = 0;
    run(1);  // paused game: nothing moves, nothing is born
    EXPECT_NEAR(static_cast<double>(ps.particle_count()), 30, 1);
    world.time().time_scale = 1;
    // Another second at 30 per second would bring the count to about 60. No particle is old enough
    // to die, so only the limit can hold it at 40.
    ps.max_particles = 40;
    run(1);
    EXPECT_EQ(ps.particle_count(), 40u);
}

TEST_F(Particles, ParticlesDieAtTheEndOfTheirLifetime) {
    ps.start_lifetime = {0.5f, 1.0f};
    ps.emit(50);
    // Lifetimes are drawn between 0.5 and 1 s. At 0.49 s nobody may have died, at 0.79 s the group
    // must be split, and at 1.04 s even the longest life is over.
    ps.simulate(0.49f);
    EXPECT_EQ(ps.particle_count(), 50u);
    ps.simulate(0.3f);  // past 0.79 s some of them are gone, none of the young
    EXPECT_GT(ps.particle_count(), 0u);
    EXPECT_LT(ps.particle_count(), 50u);
    for (const auto& p : ps.particles()) EXPECT_GT(p.lifetime, p.age);
    ps.simulate(0.25f);
    EXPECT_EQ(ps.particle_count(), 0u);
    EXPECT_FALSE(ps.is_alive());
}

TEST_F(Particles, SizeAndColourFollowTheirCurvesOverLife) {
    ps.start_lifetime = {1, 1};
    ps.start_size = {2, 2};
    ps.start_speed = {0, 0};
    ps.start_color = ps.start_color_max = Color(1, 0.5f, 0, 1);
    ps.size_over_lifetime.keys = {{0, 1}, {1, 0}};
    ps.color_over_lifetime.alpha_keys = {{1, 0}, {0, 1}};
    ps.emit(1);
    ps.simulate(0.25f);
    ViewInfo view = eye_at({0, 0, -10}, {0, 0, 1});
    Mesh m = ps.build_mesh(view);
    ASSERT_EQ(m.vertex_count(), 4u);
    // At a quarter of its life the size curve is at 0.75, so the start size of 2 becomes 1.5. A
    // single particle makes the mesh bounds equal to its quad.
    EXPECT_NEAR(m.bounds.size().x, 2 * 0.75f, 1e-4f);
    EXPECT_NEAR(m.bounds.size().y, 2 * 0.75f, 1e-4f);
    EXPECT_NEAR(Color(m.colors[0]).a, 0.75f, kByteStep);
    EXPECT_NEAR(Color(m.colors[0]).g, 0.5f, kByteStep);
    // A scaled effect is bigger as a whole.
    ps.clear();
    ps.node().set_local_scale({3, 3, 3});
    // The size is read straight after emitting, with no simulation between, so the node's scale
    // must already be in the particle at birth: 2 times 3 is 6. The earlier clear makes the new
    // particle the first in the list.
    ps.emit(1);
    EXPECT_NEAR(ps.particles()[0].size, 6, 1e-4f);
}

TEST_F(Particles, StopEndsEmissionAndLetsTheLivingFinish) {
    ps.rate_over_time = 20;
    ps.looping = true;
    ps.start_lifetime = {0.5f, 0.5f};
    ps.play();
    run(0.5);
    // At 20 a second with a life of half a second about 10 particles are alive, enough for the
    // next 0.1 s to show a drop.
    size_t alive = ps.particle_count();
    ASSERT_GT(alive, 5u);
    ps.stop();
    EXPECT_FALSE(ps.is_playing());
    EXPECT_TRUE(ps.is_alive());
    run(0.1);
    EXPECT_LT(ps.particle_count(), alive);  // nothing new, the oldest went
    // Together with the 0.1 s before, this passes the 0.5 s lifetime, so even the particle born
    // last before the stop is gone.
    run(0.5);
    EXPECT_FALSE(ps.is_alive());

    ps.play();
    run(0.2);
    ps.stop(true);  // and clear
    EXPECT_EQ(ps.particle_count(), 0u);
}

TEST_F(Particles, SortingOrderDecidesWhichSystemDrawsOnTop) {
    Camera& cam = add<Camera>("Camera");
    (void)cam;
    ParticleSystem& front = add<ParticleSystem>("Front", {0, 0, 3});
    // The fixture quiets only its own system. This one would emit as well, so it is stopped and
    // cleared before both get the same 3 particles.
    front.stop(true);
    ps.node().set_position({0, 0, 8});
    for (ParticleSystem* p : {&ps, &front}) {
        p->start_speed = {0, 0};
        p->emit(3);
    }
    // By distance alone the system at z = 8 would be drawn before the one at z = 3, as blending
    // needs the farther one first. The lower sorting order overrides that.
    front.sorting_order = -1;  // drawn first although it is nearer
    world.frame(kFrame);
    const auto& drawn = renderer.last_frame().camera("Camera")->drawn;
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], &front.node());
    EXPECT_EQ(drawn[1], &ps.node());
}

// Trails ---------------------------------------------------------------------------------

TEST_F(Effects, TrailStopsGrowingWhenEmissionIsOffAndItsPointsAgeAway) {
    TrailRenderer& trail = add<TrailRenderer>("Wheel");
    trail.time = 0.5f;
    trail.min_vertex_distance = 0.05f;
    Node& n = trail.node();
    auto drive = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5); ++i) {
            // The node moves before the frame, so the trail sees the new position in that same
            // frame. A step of 0.1 m is above the minimum vertex distance of 0.05, so every frame
            // lays a point.
            n.set_position(n.position() + Vec3(0, 0, 0.1f));
            world.frame(kFrame);
        }
    };
    drive(1);
    // Half a second of points at one a frame.
    EXPECT_NEAR(static_cast<double>(trail.points().size()), 30, 1);
    ViewInfo view = eye_at({0, 10, 0}, {0, -1, 0});
    EXPECT_FALSE(trail.build_mesh(view).indices.empty());

    trail.emitting = false;
    size_t before = trail.points().size();
    drive(0.25);
    EXPECT_LT(trail.points().size(), before);
    // Emission ended after 60 frames at z = 6. A point beyond that would have been laid while the
    // trail was off.
    for (const auto& p : trail.points())  // no point was laid after emission stopped
        EXPECT_LT(p.position.z, 0.1f * 60 + 1e-3f);
    // This makes 0.55 s since emission ended, more than the 0.5 s a point lives, so the trail must
    // be empty.
    drive(0.3);
    EXPECT_TRUE(trail.points().empty());
    EXPECT_TRUE(trail.build_mesh(view).indices.empty());

    trail.emitting = true;
    drive(0.1);
    EXPECT_FALSE(trail.points().empty());
    // The node had covered 93 frames, to z = 9.3, when emission came back on. A front point beyond
    // z = 8 shows that the trail starts again where the node is and does not bridge the gap from z
    // = 6.
    EXPECT_GT(trail.points().front().position.z, 0.1f * 80);
}

TEST_F(Effects, TrailWidthAndColourRunFromHeadToTail) {
    TrailRenderer& trail = add<TrailRenderer>("Wheel");
    trail.start_width = 0.4f;
    trail.end_width = 0;
    trail.color.alpha_keys = {{1, 0}, {0, 1}};
    for (int i = 0; i <= 10; ++i) {
        trail.node().set_position({0, 0, 0.1f * i});
        // The trail is stepped by hand with a time that grows by 0.01 a call, so no world frame is
        // needed and the points end up evenly spaced from z = 0 to 1.
        trail.step(0.01 * i);
    }
    Mesh m = trail.build_mesh(eye_at({0, 10, 0.5f}, {0, -1, 0}, true));
    ASSERT_FALSE(m.indices.empty());
    for (size_t i = 0; i < m.vertex_count(); ++i) {
        float t = 1 - m.positions[i].z;  // the head is at z = 1
        // The width falls from 0.4 at the head to 0 at the tail. At z = 0.25, t is 0.75 and each
        // edge is 0.05 from the centre. Seen from above, the width lies along x.
        EXPECT_NEAR(std::abs(m.positions[i].x), 0.2f * (1 - t), 1e-4f);
        EXPECT_NEAR(Color(m.colors[i]).a, 1 - t, kByteStep);
    }
}

TEST_F(Effects, AutodestructTrailGoesOnceEmptyAndNotEmitting) {
    TrailRenderer& trail = add<TrailRenderer>("Skid");
    trail.time = 0.2f;
    trail.autodestruct = true;
    // The trail is expected to destroy its own node, after which the component reference must not
    // be used. The node reference is taken beforehand because it can still be asked whether the
    // node exists.
    NodeRef node = trail.node().ref();
    trail.node().set_position({0, 0, 1});
    world.frame(kFrame);
    // Both conditions have to be met: emission is off from here, and the 0.5 s that follows
    // outlasts the 0.2 s a point lives.
    trail.emitting = false;
    run(0.5);
    EXPECT_TRUE(node.expired());
}

// 3D text --------------------------------------------------------------------------------

TEST_F(Effects, TextAnchorPlacesTheBlockAroundTheNode) {
    TextMesh& label = add<TextMesh>("Label");
    label.text = "CHECK\nPOINT";
    label.size = 0.5f;
    const struct {
        TextAnchor anchor;
        float left_of, below;  // fractions of the block's width and height from the origin
    } cases[] = {
        {TextAnchor::UpperLeft, 0, 1},     {TextAnchor::MiddleCenter, 0.5f, 0.5f},
        {TextAnchor::LowerRight, 1, 0},    {TextAnchor::UpperCenter, 0.5f, 1},
        {TextAnchor::MiddleLeft, 0, 0.5f},
    };
    for (const auto& c : cases) {
        label.anchor = c.anchor;
        // The mesh is built without fonts, yet it still has bounds to place. That keeps the anchor
        // test independent of whether fonts are in the build.
        Mesh m = label.build_mesh(nullptr);
        Vec3 s = m.bounds.size();
        EXPECT_NEAR(s.y, 1, 1e-4f);  // two lines of 0.5 m
        // With UpperLeft the block hangs right and down from the node, so min is (0, -height).
        // With LowerRight it ends at the node and stands on it, so min is (-width, 0).
        EXPECT_NEAR(m.bounds.min.x, -c.left_of * s.x, 1e-4f) << static_cast<int>(c.anchor);
        EXPECT_NEAR(m.bounds.min.y, -c.below * s.y, 1e-4f) << static_cast<int>(c.anchor);
    }
}

TEST_F(Effects, TextDrawsAGlyphQuadPerVisibleCharacterChineseIncluded) {
    // Glyph quads need real fonts, so a build without them skips the test and does not fail it.
    if (!renderer.fonts().has_fonts()) GTEST_SKIP() << "no fonts in the build";
    TextMesh& label = add<TextMesh>("Label", {0, 0, 5});
    label.text = "Go 开车";  // characters of the shipped (cut) CJK font
    label.color = Color(1, 0.8f, 0);
    Mesh m = label.build_mesh(&renderer.fonts());
    EXPECT_EQ(m.vertex_count(), 4u * 4);  // the space has no quad
    for (const Rgba8& c : m.colors) EXPECT_EQ(c, Rgba8(label.color));
    for (const Vec2& uv : m.uvs) {
        EXPECT_GE(uv.x, 0);
        EXPECT_LE(uv.x, 1);
    }
    // Right alignment: the shorter line ends where the longer one does.
    label.text = "FINISH\nGO";
    label.alignment = TextAlignment::Right;
    m = label.build_mesh(&renderer.fonts());
    float right_of_short = -1e9f, right_of_long = -1e9f;
    // The block's centre splits the vertices into the upper line, FINISH, and the lower one, GO.
    // The condition appears twice: once to pick the maximum to update and once to read its old
    // value.
    for (const Vec3& p : m.positions)
        (p.y < m.bounds.center().y ? right_of_short : right_of_long) =
            std::max(p.y < m.bounds.center().y ? right_of_short : right_of_long, p.x);
    EXPECT_NEAR(right_of_short, right_of_long, label.size * 0.15f);

    Camera& cam = add<Camera>("Camera");
    (void)cam;
    world.frame(kFrame);
    const auto& passes = renderer.last_frame_data().cameras;
    ASSERT_EQ(passes.size(), 1u);
    // The whole label is a single transparent draw that uses the font texture, Latin and Chinese
    // characters together.
    ASSERT_EQ(passes[0].transparent.size(), 1u);
    EXPECT_EQ(passes[0].transparent[0].texture, renderer.fonts().texture());
}

// Sprites --------------------------------------------------------------------------------

TEST_F(Effects, SpriteRectPivotAndFlipShapeTheQuad) {
    SpriteRenderer& s = add<SpriteRenderer>("Arrow");
    s.sprite = std::make_shared<Sprite>();
    s.sprite->texture = std::make_shared<Texture>(256, 128);
    s.sprite->rect = {64, 0, 128, 64};  // the top middle of the texture
    s.sprite->pivot = {0, 0};
    // A 128 x 64 pixel rect at 64 pixels per unit is 2 x 1 units. The pivot at (0, 0) puts the
    // lower left corner on the node.
    s.sprite->pixels_per_unit = 64;
    Mesh m = s.build_mesh();
    EXPECT_EQ(m.bounds.min, Vec3(0, 0, 0));
    EXPECT_EQ(m.bounds.max, Vec3(2, 1, 0));
    // Vertices 0 and 2 lie on opposite sides of the quad, so their u values show both the covered
    // range and its direction, which a flip reverses.
    auto u_range = [](const Mesh& mesh) { return std::pair{mesh.uvs[0].x, mesh.uvs[2].x}; };
    EXPECT_EQ(u_range(m), std::pair(0.25f, 0.75f));
    // The rect spans u from 64/256 to 192/256. Its y counts from the top of the texture, so the
    // top edge has v = 0 and the bottom edge, at 64 of 128 pixels, 0.5.
    EXPECT_NEAR(m.uvs[0].y, 0.5f, 1e-6f);  // bottom edge of the rect
    EXPECT_NEAR(m.uvs[1].y, 0.0f, 1e-6f);
    s.flip_x = true;
    EXPECT_EQ(u_range(s.build_mesh()), std::pair(0.75f, 0.25f));
    for (const Vec3& n : m.normals) EXPECT_EQ(n, Vec3(0, 0, -1));  // towards the camera
}

// Materials ------------------------------------------------------------------------------

TEST_F(Effects, ARenderersOwnMaterialNeverReachesTheSharedOneOrItsDrawItems) {
    auto shared = std::make_shared<Material>("Unlit", "Road");
    shared->set_float("_Glow", 0.2f);
    auto paint = std::make_shared<Texture>(2, 2);
    add<Camera>("Camera");
    MeshRenderer* boxes[3];
    for (int i = 0; i < 3; ++i) {
        boxes[i] = &add<MeshRenderer>("Box", {static_cast<float>(i), 0, 5});
        boxes[i]->mesh = meshes::box({1, 1, 1}, Color());
        boxes[i]->set_shared_material(shared);
    }
    // The first call to material() gives this box its own copy, and the later calls edit that same
    // copy. The other two boxes keep using the shared material.
    boxes[0]->material().set_main_texture(paint);
    boxes[0]->material().set_float("_Glow", 1);
    boxes[0]->material().set_shader("Unlit/Transparent");
    EXPECT_EQ(shared->main_texture(), nullptr);
    EXPECT_FLOAT_EQ(shared->get_float("_Glow"), 0.2f);
    EXPECT_EQ(shared->shader(), "Unlit");
    EXPECT_EQ(boxes[0]->material().name(), "Road");  // a copy keeps what it was copied from

    world.frame(kFrame);
    // The shader change moves the first box to the transparent list, so the two lists show which
    // material each box was drawn with.
    const CameraPass& pass = renderer.last_frame_data().cameras.at(0);
    ASSERT_EQ(pass.opaque.size(), 2u);
    for (const DrawItem& d : pass.opaque) EXPECT_EQ(d.material, shared);
    ASSERT_EQ(pass.transparent.size(), 1u);
    EXPECT_EQ(pass.transparent[0].material->main_texture(), paint);

    // Going back to the shared material drops the copy; the next edit copies afresh.
    boxes[0]->set_shared_material(shared);
    EXPECT_FALSE(boxes[0]->owns_material());
    boxes[0]->material().set_float("_Glow", 3);
    EXPECT_FLOAT_EQ(shared->get_float("_Glow"), 0.2f);
    // The painted texture was on the dropped copy. The new copy is made from the shared material,
    // which never had one.
    EXPECT_EQ(boxes[0]->material().main_texture(), nullptr);
}

// Templates ------------------------------------------------------------------------------

struct Templates : Effects {
    FileAssetSource assets{std::string(PP_SOURCE_DIR) + "/assets"};
    Templates() {
        // Templates name their components by type, so the render components have to be registered
        // before any template is built.
        register_render_components(world.registry());
        world.set_assets(&assets);
    }
    // The asset source is a member of this fixture and is destroyed before the world in the base
    // class, so the world has to let go of its pointer first.
    ~Templates() override { world.set_assets(nullptr); }
};

TEST_F(Templates, EveryEffectIsBuiltFromATemplateWithItsFields) {
    const char* text = R"({"name": "Effects", "children": [
      {"name": "Guide", "components": [{"type": "LineRenderer",
         "positions": [[0,0,0], [1,0,0], [1,0,1]], "start_width": 0.3, "end_width": 0.1,
         "corner_vertices": 3, "texture_mode": "tile", "loop": false, "sorting_order": 4,
         "color": {"colors": [{"color": "#00FF00", "time": 1}, {"color": "#FF0000", "time": 0}],
                   "alphas": [{"alpha": 0.5, "time": 0}]},
         "material": {"shader": "Line", "texture": "Assets/MainGame/Textures/steer_default.png"}}]},
      {"name": "Smoke", "components": [{"type": "ParticleSystem", "duration": 2,
         "looping": false, "start_lifetime": [0.5, 1.5], "start_speed": 3, "start_size": [0.2, 0.4],
         "start_color": "#FFFFFF80", "bursts": [[0, 12], [1, 4]], "rate_over_time": 0,
         "size_over_lifetime": [[0, 1], [1, 2]], "color_over_lifetime": {"alphas": [{"alpha": 0, "time": 1}]},
         "random_seed": 7, "material": {"shader": "Particle", "floats": {"_Additive": 1}}}]},
      {"name": "Skid", "components": [{"type": "TrailRenderer", "time": 2, "emitting": false,
         "start_width": 0.25, "min_vertex_distance": 0.2}]},
      {"name": "Label", "components": [{"type": "TextMesh", "text": "FINISH", "size": 0.8,
         "anchor": "lower_center", "alignment": "left", "color": "#FFCC00"}]},
      {"name": "Arrow", "components": [{"type": "SpriteRenderer", "color": [1, 1, 1, 0.5],
         "sprite": {"texture": "Assets/MainGame/Textures/steer_default.png", "pixels_per_unit": 200,
                    "pivot": [0.5, 0]}}]},
      {"name": "Preview", "components": [{"type": "Camera", "target_texture": [128, 64],
         "clear": "nothing"}]},
      {"name": "Lot", "components": [{"type": "MeshRenderer",
         "mesh": {"shape": "extrude", "points": [[0,0],[2,0],[1,1]], "height": 0.1},
         "material": {"shader": "Lit", "colors": {"_Tint": "#336699"},
                      "textures": {"_MaskTex": "Assets/MainGame/Textures/steer_pro.png"}}}]}]})";
    Node* root = instantiate_template(world, text, "Effects.json", nullptr);
    ASSERT_NE(root, nullptr);

    auto* line = root->find("Guide")->get_component<LineRenderer>();
    EXPECT_EQ(line->positions.size(), 3u);
    EXPECT_EQ(line->texture_mode, LineTextureMode::Tile);
    EXPECT_EQ(line->corner_vertices, 3);
    EXPECT_EQ(line->sorting_order, 4);
    // The template lists the green key at time 1 before the red one at time 0, so red at the front
    // shows that loading puts the keys in order.
    EXPECT_EQ(line->color.color_keys.front().color, Color(1, 0, 0));  // sorted by time
    // The only alpha key is at time 0, and its value holds for the rest of the line.
    EXPECT_FLOAT_EQ(line->color.evaluate(0.5f).a, 0.5f);
    ASSERT_NE(line->shared_material()->main_texture(), nullptr);

    auto* smoke = root->find("Smoke")->get_component<ParticleSystem>();
    EXPECT_FLOAT_EQ(smoke->start_lifetime.max, 1.5f);
    // A single number in the template stands for a range, so its lower end is 3 as well.
    EXPECT_FLOAT_EQ(smoke->start_speed.min, 3);
    EXPECT_EQ(smoke->bursts.size(), 2u);
    EXPECT_EQ(smoke->random_seed, 7u);
    EXPECT_FLOAT_EQ(smoke->shared_material()->get_float("_Additive"), 1);
    EXPECT_TRUE(smoke->is_playing());  // plays on awake
    run(0.1);
    // After 0.1 s only the burst of 12 at time 0 has fired; the burst of 4 is due at 1 s. The rate
    // is 0 and the shortest life is 0.5 s, so nothing else changes the count.
    EXPECT_EQ(smoke->particle_count(), 12u);

    auto* skid = root->find("Skid")->get_component<TrailRenderer>();
    EXPECT_FALSE(skid->emitting);
    EXPECT_FLOAT_EQ(skid->time, 2);

    auto* label = root->find("Label")->get_component<TextMesh>();
    EXPECT_EQ(label->text, "FINISH");
    EXPECT_EQ(label->anchor, TextAnchor::LowerCenter);
    EXPECT_EQ(label->alignment, TextAlignment::Left);

    auto* arrow = root->find("Arrow")->get_component<SpriteRenderer>();
    ASSERT_TRUE(arrow->sprite && arrow->sprite->texture);  // the texture is the sprite's
    Vec2 size = arrow->sprite->world_size();
    // The template gives no rect, so the sprite covers its whole texture and its width is the
    // texture's width divided by the 200 pixels per unit.
    EXPECT_FLOAT_EQ(size.x, arrow->sprite->texture->width() / 200.0f);
    EXPECT_FALSE(arrow->build_mesh().indices.empty());

    auto* preview = root->find("Preview")->get_component<Camera>();
    ASSERT_NE(preview->target_texture, nullptr);
    // The two numbers in the template are a size, and loading makes a texture of that size which
    // the camera can draw into.
    EXPECT_TRUE(preview->target_texture->is_render_target());
    EXPECT_EQ(preview->target_width(), 128);
    EXPECT_EQ(preview->clear, CameraClear::Nothing);

    const MaterialPtr& lot = root->find("Lot")->get_component<MeshRenderer>()->shared_material();
    // The hex pairs 33, 66 and 99 are 51, 102 and 153, which over 255 are 0.2, 0.4 and 0.6.
    EXPECT_EQ(lot->get_color("_Tint"), Color(0.2f, 0.4f, 0.6f));
    EXPECT_NE(lot->get_texture("_MaskTex"), nullptr);
}

TEST_F(Templates, BadFieldValuesFailTheTemplateWithTheReason) {
    // Each template has one bad field: an unknown name, a value of the wrong type, a texture of
    // zero width or a burst without its count. A bad value must not fall back to a default.
    const char* bad[] = {
        R"({"components": [{"type": "LineRenderer", "texture_mode": "wavy"}]})",
        R"({"components": [{"type": "LineRenderer", "texture_mode": 5}]})",
        R"({"components": [{"type": "LineRenderer", "color": {"colors": [{"time": "soon"}]}}]})",
        R"({"components": [{"type": "LineRenderer", "color": {"alphas": 3}}]})",
        R"({"components": [{"type": "TextMesh", "anchor": "top"}]})",
        R"({"components": [{"type": "SpriteRenderer", "sprite": {"pixels_per_unit": "many"}}]})",
        R"({"components": [{"type": "MeshRenderer", "material": {"shader": 3}}]})",
        R"({"components": [{"type": "MeshRenderer", "material": {"floats": 1}}]})",
        R"({"components": [{"type": "MeshRenderer", "material": {"textures": {"_A": 2}}}]})",
        R"({"components": [{"type": "Camera", "target_texture": [0, 64]}]})",
        R"({"components": [{"type": "Camera", "clear": "sky"}]})",
        R"({"components": [{"type": "ParticleSystem", "bursts": [[0]]}]})",
    };
    for (const char* t : bad) {
        std::string error;
        EXPECT_EQ(instantiate_template(world, t, "Bad.json", nullptr, &error), nullptr) << t;
        // The message has to name the template file, so that whoever wrote the template can find
        // it.
        EXPECT_NE(error.find("Bad.json"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace engine
