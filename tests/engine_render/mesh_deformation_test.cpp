// Mesh deformation: dents near the impact only, deeper for softer bodies and faster hits,
// never past the movement limit, on a private copy of the mesh; repair restores it.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/mesh_deformation.h"
#include "engine/render/mesh_renderer.h"

namespace {

using namespace engine;

// Near the front-left corner of the body below (a 2 x 1 x 4 box centred at (0, 1, 0)).
const Vec3 kFrontLeft{-0.8f, 1.3f, 2};

// The body and the deformer sit on separate nodes joined by set_target, so dents land on another
// node's renderer. The fixture keeps both the mesh handed to that renderer and a copy of its
// positions, which lets a test tell a dent in the private copy from one in the shared mesh.
struct DeformFixture : ::testing::Test {
    DeformFixture() {
        Node& body = world.create_node("Body");
        body.set_local_position({0, 1, 0});
        renderer = &body.add_component<MeshRenderer>();
        shared = meshes::box({2, 1, 4}, Color::white());
        renderer->mesh = shared;
        original = shared->positions;
        deform = &world.create_node("Car").add_component<MeshDeformation>();
        deform->set_target(renderer);
    }
    // Largest distance any vertex moved from the original mesh.
    float MaxMove() const {
        // Vertices are compared by index, so the result means something only while deforming keeps
        // their number and order.
        float m = 0;
        for (size_t i = 0; i < original.size(); ++i)
            m = std::max(m, glm::length(renderer->mesh->positions[i] - original[i]));
        return m;
    }
    World world;
    MeshRenderer* renderer = nullptr;
    MeshPtr shared;
    std::vector<Vec3> original;
    MeshDeformation* deform = nullptr;
};

TEST_F(DeformFixture, HitAtTheFrontDentsOnlyTheFrontOnAPrivateCopy) {
    deform->hardness = 0.2f;
    const int moved = deform->deform(kFrontLeft, {0, 0, -1}, 10);
    EXPECT_GT(moved, 0);
    EXPECT_NE(renderer->mesh, shared) << "the shared mesh stays whole";
    EXPECT_EQ(shared->positions, original);
    for (size_t i = 0; i < original.size(); ++i) {
        const Vec3 d = renderer->mesh->positions[i] - original[i];
        // The body spans x from -1 to 1 and z from -2 to 2 and the hit is at x = -0.8, z = 2, so
        // vertices behind the middle or to the right of it must be out of reach.
        if (original[i].z < 0 || original[i].x > 0) {
            EXPECT_EQ(d, Vec3(0)) << "the back and the right side are untouched";
        }
        EXPECT_LE(d.z, 0) << "pushed inward along the impact";
    }
    EXPECT_TRUE(deform->is_deformed());
    deform->repair();
    EXPECT_EQ(renderer->mesh->positions, original);
    EXPECT_FALSE(deform->is_deformed());
}

TEST_F(DeformFixture, DepthGrowsWithSpeedAndSoftnessUpToTheLimit) {
    struct Case {
        float hardness, speed;
    };
    deform->max_vertex_movement = 1;
    float last = 0;
    // The cases run from the weakest dent to the strongest, each after a repair so that dents
    // don't add up: softer at speed 5 first, then faster at hardness 0.4.
    for (Case c : {Case{100, 5}, Case{1, 5}, Case{0.4f, 5}, Case{0.4f, 20}}) {
        deform->repair();
        deform->hardness = c.hardness;
        deform->deform(kFrontLeft, {0, 0, -1}, c.speed);
        EXPECT_GT(MaxMove(), last) << c.hardness << " " << c.speed;
        last = MaxMove();
    }
    deform->max_vertex_movement = 0.05f;
    // No repair comes first, so the last dent is still there under the lower limit: the limit has
    // to hold for a vertex's whole offset from the original, not for what one hit adds.
    for (int i = 0; i < 20; ++i) deform->deform(kFrontLeft, {0, 0, -1}, 50);
    EXPECT_LE(MaxMove(), 0.05f + 1e-5f) << "repeated hits never pass the limit";
}

TEST_F(DeformFixture, TouchesBelowTheMinimumSpeedOrFarAwayLeaveNoMark) {
    deform->hardness = 0.2f;
    EXPECT_EQ(deform->deform(kFrontLeft, {0, 0, -1}, 0.1f), 0);
    EXPECT_EQ(deform->deform({0, 1, 9}, {0, 0, -1}, 10), 0) << "outside the radius";
    EXPECT_FALSE(deform->is_deformed());
    EXPECT_GT(deform->effective_radius(), 0) << "automatic radius from the mesh's size";
}

}  // namespace
