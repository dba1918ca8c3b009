// Hierarchy, paths, transforms and component look-ups of nodes.
#include <gtest/gtest.h>

#include "engine/core/world.h"

using namespace engine;

namespace {
void expect_vec(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
struct Tag : Component {};
struct OtherTag : Component {};
}  // namespace

TEST(Node, FindsByChildNameAndPath) {
    World world;
    Node& root = world.create_node("Car");
    Node& graphics = world.create_node("Graphics", &root);
    Node& wheels = world.create_node("Wheels", &graphics);
    world.create_node("Body", &graphics);
    EXPECT_EQ(root.find("Graphics/Wheels"), &wheels);
    EXPECT_EQ(root.find_child("Graphics"), &graphics);
    EXPECT_EQ(root.find("Graphics/Nope"), nullptr);
    EXPECT_EQ(world.find("Car/Graphics/Wheels"), &wheels);
    EXPECT_EQ(graphics.child(1)->name(), "Body");
}

TEST(Node, EulerConventions) {
    struct Case {
        Vec3 euler;
        Vec3 forward;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}},    {{0, 90, 0}, {1, 0, 0}},   // yaw 90 faces +X
        {{0, -90, 0}, {-1, 0, 0}}, {{90, 0, 0}, {0, -1, 0}},  // pitch 90 looks straight down
        {{0, 180, 0}, {0, 0, -1}},
    };
    for (const auto& c : cases) expect_vec(quat_from_euler(c.euler) * kForward, c.forward);
}

TEST(Node, EulerRoundTrips) {
    const Vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {0, 270, 0}, {45, 135, 10}, {300, 10, 350}};
    for (const Vec3& e : cases) {
        const Vec3 back = euler_from_quat(quat_from_euler(e));
        const Quat a = quat_from_euler(e), b = quat_from_euler(back);
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f) << e.x << "," << e.y << "," << e.z;
    }
    expect_vec(euler_from_quat(quat_from_euler({10, 20, 30})), {10, 20, 30}, 1e-3f);
}

TEST(Node, WorldTransformsComposeAndReparentKeepsWorld) {
    World world;
    Node& parent = world.create_node("P");
    parent.set_local_position({10, 0, 0});
    parent.set_local_euler_angles({0, 90, 0});
    parent.set_local_scale({2, 2, 2});
    Node& child = world.create_node("C", &parent);
    child.set_local_position({0, 0, 1});  // one unit forward of the parent, scaled by 2
    expect_vec(child.position(), {12, 0, 0});
    expect_vec(child.forward(), {1, 0, 0});

    child.set_parent(nullptr);
    expect_vec(child.position(), {12, 0, 0});
    expect_vec(child.lossy_scale(), {2, 2, 2});
    child.set_parent(&parent);
    expect_vec(child.local_position(), {0, 0, 1});

    child.set_position({10, 5, 0});
    expect_vec(child.local_position(), {0, 2.5f, 0});
    expect_vec(parent.inverse_transform_point(child.position()), child.local_position());
}

TEST(Node, ComponentLookupsRespectActivity) {
    World world;
    Node& root = world.create_node("R");
    Node& a = world.create_node("A", &root);
    Node& b = world.create_node("B", &a);
    auto& tag_b = b.add_component<Tag>();
    b.add_component<OtherTag>();
    a.set_active(false);
    EXPECT_EQ(root.get_component_in_children<Tag>(), nullptr);
    EXPECT_EQ(root.get_component_in_children<Tag>(true), &tag_b);
    EXPECT_EQ(root.get_components_in_children<Tag>(true).size(), 1u);
    EXPECT_EQ(b.get_component_in_parent<Tag>(), &tag_b);
    EXPECT_EQ(root.get_component<Tag>(), nullptr);
    EXPECT_EQ(&b.get_or_add_component<Tag>(), &tag_b);
}

TEST(Node, ReparentingUnderOwnDescendantIsRefused) {
    World world;
    Node& a = world.create_node("A");
    Node& b = world.create_node("B", &a);
    a.set_parent(&b);
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(b.parent(), &a);
}

TEST(Math, HtmlColours) {
    struct Case {
        const char* text;
        bool ok;
        Color color;
    };
    const Case cases[] = {
        {"#FF0000", true, {1, 0, 0, 1}},
        {"#f00", true, {1, 0, 0, 1}},
        {"#00FF0080", true, {0, 1, 0, 128 / 255.0f}},
        {"#0000", true, {0, 0, 0, 0}},
        {"red", true, {1, 0, 0, 1}},
        {"#12345", false, {}},
        {"#GG0000", false, {}},
        {"", false, {}},
        {"nocolour", false, {}},
    };
    for (const auto& c : cases) {
        Color out{0.5f, 0.5f, 0.5f, 0.5f};
        EXPECT_EQ(parse_html_color(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(out.r, c.color.r, 1e-3) << c.text;
            EXPECT_NEAR(out.g, c.color.g, 1e-3) << c.text;
            EXPECT_NEAR(out.b, c.color.b, 1e-3) << c.text;
            EXPECT_NEAR(out.a, c.color.a, 1e-3) << c.text;
        }
    }
}
