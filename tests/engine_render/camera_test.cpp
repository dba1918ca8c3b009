/*
 * Checks how a camera converts points between world, viewport and screen space, and how the
 * cameras of a world are found and ordered. Viewport points run from 0 to 1 across the view and
 * screen points are in pixels; both carry the distance along the camera's forward axis in z, which
 * is what lets a point be converted back. The fixture gives one camera a 400 x 800 screen, while
 * the last test builds its own world because it needs several cameras in a known tree order.
 */
#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"

namespace engine {
namespace {

void expect_near(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

struct CameraFixture : ::testing::Test {
    World world;
    Node& node = world.create_node("Camera");
    Camera& cam = node.add_component<Camera>();
    CameraFixture() { world.screen().resize(400, 800); }
};

TEST_F(CameraFixture, OrthographicViewportCornersAreTheViewEdges) {
    cam.orthographic = true;
    cam.orthographic_size = 6.4f;  // half height
    node.set_position({1, 2, -10});
    // Aspect 0.5: half width 3.2.
    expect_near(cam.viewport_to_world_point({1, 1, 1}), {1 + 3.2f, 2 + 6.4f, -9});
    expect_near(cam.viewport_to_world_point({0, 0, 1}), {1 - 3.2f, 2 - 6.4f, -9});
    expect_near(cam.world_to_viewport_point({1, 2, 0}), {0.5f, 0.5f, 10});
    expect_near(cam.world_to_screen_point({1 + 3.2f, 2, 0}), {400, 400, 10});
}

TEST_F(CameraFixture, PerspectivePointsRoundTripThroughEverySpace) {
    cam.field_of_view = 70;
    node.set_position({3, 5, -7});
    node.set_euler_angles({25, 140, 0});
    // With this position and rotation the first three points lie behind the camera (the origin at
    // a depth of about -4.5) and only the last lies ahead, at about 5. The round trip must hold
    // for all four, but only the last reaches the matrix check below.
    const Vec3 points[] = {{0, 0, 0}, {4, 1, 2}, {-3, 6, 1}, {10, -2, -4}};
    for (const Vec3& p : points) {
        Vec3 vp = cam.world_to_viewport_point(p);
        expect_near(cam.viewport_to_world_point(vp), p, 1e-3f);
        Vec3 sp = cam.world_to_screen_point(p);
        expect_near(cam.screen_to_world_point(sp), p, 1e-3f);
        // The projection matrix agrees with the conversion where the point is in view.
        if (vp.z > cam.near_clip) {
            Vec4 clip = cam.view_projection() * Vec4(p, 1);
            // Dividing by w gives -1 to 1 across the view; adding 1 and halving maps that to the
            // viewport's 0 to 1.
            EXPECT_NEAR((clip.x / clip.w + 1) * 0.5f, vp.x, 1e-3f);
            EXPECT_NEAR((clip.y / clip.w + 1) * 0.5f, vp.y, 1e-3f);
        }
    }
}

TEST_F(CameraFixture, LooksAlongForwardWithRightOnTheRight) {
    node.set_euler_angles({0, 90, 0});  // facing +X; right is -Z
    Vec3 ahead = cam.world_to_viewport_point({10, 0, 0});
    expect_near(ahead, {0.5f, 0.5f, 10});
    EXPECT_GT(cam.world_to_viewport_point({10, 0, -1}).x, 0.5f);
    EXPECT_GT(cam.world_to_viewport_point({10, 1, 0}).y, 0.5f);
    EXPECT_LT(cam.world_to_viewport_point({-10, 0, 0}).z, 0);  // behind
}

TEST_F(CameraFixture, ViewportRectAndRenderTextureSetThePixels) {
    cam.viewport = {0.5f, 0, 0.5f, 0.5f};
    expect_near(cam.viewport_to_screen_point({0, 0, 1}), {200, 0, 1});
    expect_near(cam.viewport_to_screen_point({1, 1, 1}), {400, 400, 1});
    // A target texture replaces the screen as the base size. The viewport rect still applies: half
    // of 256 by half of 128 is 128 x 64, so the aspect is 2.
    cam.target_texture = std::make_shared<Texture>(256, 128);
    EXPECT_EQ(cam.target_width(), 256);
    EXPECT_FLOAT_EQ(cam.aspect(), 128.0f / 64.0f);
}

TEST_F(CameraFixture, ScreenRayPassesThroughThePixel) {
    node.set_position({0, 10, 0});
    node.set_euler_angles({90, 0, 0});  // looking straight down
    for (bool ortho : {false, true}) {
        cam.orthographic = ortho;
        Vec3 ground = cam.screen_to_world_point({300, 500, 10});
        CameraRay ray = cam.screen_point_to_ray({300, 500});
        EXPECT_NEAR(glm::length(ray.direction), 1, 1e-5f);
        // The camera looks down from y = 10, so depth 10 is the plane y = 0. Solving for the ray's
        // height to reach 0 gives t without relying on where the ray starts.
        float t = (ray.origin.y - 0) / -ray.direction.y;
        expect_near(ray.point_at(t), ground, 1e-3f);
    }
}

TEST(CameraMain, FindsTheFirstEnabledMainCameraAndSortsByDepth) {
    World world;
    Camera& a = world.create_node("A").add_component<Camera>();
    Camera& b = world.create_node("B").add_component<Camera>();
    Camera& c = world.create_node("C").add_component<Camera>();
    EXPECT_EQ(Camera::main(world), nullptr);
    b.is_main = c.is_main = true;
    EXPECT_EQ(Camera::main(world), &b);
    b.set_enabled(false);
    EXPECT_EQ(Camera::main(world), &c);
    c.node().set_active(false);
    EXPECT_EQ(Camera::main(world), nullptr);
    b.set_enabled(true);
    a.depth = 5;
    b.depth = -1;
    auto all = Camera::all(world);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], &b);
    EXPECT_EQ(all[1], &a);

    // The answers are kept between calls; every change of the tree shows in the next one.
    a.is_main = true;
    EXPECT_EQ(Camera::main(world), &a) << "first in tree order";
    // The roots now run B, C, A, and C is skipped because its node is inactive.
    a.node().set_sibling_index(2);
    EXPECT_EQ(Camera::main(world), &b) << "moved behind B";
    Camera& d = world.create_node("D").add_component<Camera>();
    d.is_main = true;
    d.node().set_sibling_index(0);
    EXPECT_EQ(Camera::main(world), &d) << "a camera added in front";
    d.node().destroy();
    EXPECT_EQ(Camera::main(world), &b) << "and destroyed";
    Node& holder = world.create_node("Holder");
    // Holder is the last root, so tree order is C, A, Holder, B and the main camera A now comes
    // before B.
    b.node().set_parent(&holder);
    EXPECT_EQ(Camera::main(world), &a) << "B moved below the last root";
    b.destroy();
    a.is_main = false;
    EXPECT_EQ(Camera::main(world), nullptr);
    EXPECT_EQ(Camera::all(world).size(), 1u);
}

}  // namespace
}  // namespace engine
