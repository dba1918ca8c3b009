// The billboard faces the camera, and with a size keeps what it shows whole on screen: it
// stays put until its rect would cross the view's edge, then slides in by at most its
// half size and the margin, goes back to its own place when switched off, and leaves
// nodes behind the camera alone.
#include "engine/render/billboard.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/camera.h"

namespace engine {
namespace {

struct BillboardFixture : ::testing::Test {
    World world;
    Camera& cam = world.create_node("Camera").add_component<Camera>();
    Node& sign = world.create_node("Sign");
    Billboard& billboard = sign.add_component<Billboard>();
    BillboardFixture() {
        world.screen().resize(400, 800);
        cam.field_of_view = 60;
        billboard.view_size = {2, 0.5f};
        billboard.view_margin = 8;
    }
    // The screen x of a sign 10 m ahead whose rect's left edge stands `px` pixels from the
    // screen's left edge.
    Vec3 PlaceLeftEdgeAt(float px) {
        const float ppm =
            cam.world_to_screen_point({1, 0, 10}).x - cam.world_to_screen_point({0, 0, 10}).x;
        const float centre = px + billboard.view_size.x * 0.5f * ppm;
        const Vec3 at = cam.screen_to_world_point({centre, 400, 10});
        sign.set_position(at);
        return at;
    }
    float LeftEdgePx() {
        const float ppm =
            cam.world_to_screen_point({1, 0, 10}).x - cam.world_to_screen_point({0, 0, 10}).x;
        return cam.world_to_screen_point(sign.position()).x - billboard.view_size.x * 0.5f * ppm;
    }
};

TEST_F(BillboardFixture, FacesTheCamera) {
    cam.node().set_euler_angles({20, 70, 0});
    billboard.face(cam);
    EXPECT_GT(glm::dot(sign.forward(), cam.node().forward()), 0.9999f);
}

TEST_F(BillboardFixture, StaysWholeOnScreenNearTheEdge) {
    const float ppm =
        cam.world_to_screen_point({1, 0, 10}).x - cam.world_to_screen_point({0, 0, 10}).x;
    // The most it slides: its half width and the margin, in pixels.
    const float limit = billboard.view_size.x * 0.5f * ppm + billboard.view_margin;
    ASSERT_GT(limit, 60);
    const struct {
        float leftEdge;  // pixels from the screen's left edge at its own place
        float shown;     // where the rect's left edge ends up
    } cases[] = {
        {9, 9},                  // just inside the margin: stays put
        {7, 8},                  // just outside: slides in to the margin
        {-50, 8},                // half off screen: whole again
        {-1000, -1000 + limit},  // its place far off screen: it leaves the view too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leftEdge);
        sign.set_active(true);
        const Vec3 own = PlaceLeftEdgeAt(c.leftEdge);
        billboard.face(cam);
        EXPECT_NEAR(LeftEdgePx(), c.shown, 0.05f);
        EXPECT_NEAR(cam.world_to_screen_point(sign.position()).y, 400, 0.05f) << "only across";
        // Switched off, it is back at its own place.
        sign.set_active(false);
        EXPECT_LT(glm::distance(sign.position(), own), 1e-4f);
    }
}

TEST_F(BillboardFixture, WithoutASizeOrBehindTheCameraItStaysPut) {
    const Vec3 own = PlaceLeftEdgeAt(-50);
    billboard.view_size = {0, 0};
    billboard.face(cam);
    EXPECT_LT(glm::distance(sign.position(), own), 1e-4f);

    billboard.view_size = {2, 0.5f};
    sign.set_position({-3, 0, -10});
    billboard.face(cam);
    EXPECT_LT(glm::distance(sign.position(), Vec3(-3, 0, -10)), 1e-4f);
}

}  // namespace
}  // namespace engine
