// The physics world below the car: which body a collider belongs to, raycasts by layer, the
// layer matrix, mesh colliders, centre of mass, depenetration, sleeping, and templates.
#include <cmath>
#include <functional>
#include <limits>

#include "physics_fixture.h"

using namespace physics_test;

namespace {

// Adds nothing to PhysicsTest; the subclass only gives these tests a suite name of their own.
class WorldTest : public PhysicsTest {};

// Two triangles making a 20 × 20 m floor at y = 0, facing up.
ColliderMesh floor_mesh() {
    // Both triangles share the diagonal from corner 0 to corner 2. The winding decides which way
    // they face: for 0, 1, 2 the edges (0, 0, 20) and (20, 0, 20) have the cross product (0, 400,
    // 0), so the normal points up. Swapping two indices would turn that triangle over.
    return {{{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}}, {0, 1, 2, 0, 2, 3}};
}

// The eight corners of a 1 m cube around the origin (no indices: a hull needs none).
ColliderMesh cube_points() {
    ColliderMesh m;
    // Bits 0, 1 and 2 of i pick the sign of x, y and z, so the eight values give each corner once:
    // i = 5 (binary 101) gives (0.5, -0.5, 0.5).
    for (int i = 0; i < 8; ++i)
        m.vertices.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    return m;
}

}  // namespace

TEST_F(WorldTest, ColliderBelongsToTheNearestEnabledBodyAbove) {
    Node& outer = world.create_node("Outer");
    auto& outer_body = outer.add_component<Rigidbody>();
    // Inner has no body at first, so the search from the leaf must pass over it and go on to
    // Outer.
    Node& inner = world.create_node("Inner", &outer);
    Node& leaf = world.create_node("Leaf", &inner);
    auto& leaf_box = leaf.add_component<BoxCollider>();
    EXPECT_EQ(leaf_box.attached_rigidbody(), &outer_body);

    auto& inner_body = inner.add_component<Rigidbody>();  // a nearer body takes it over
    EXPECT_EQ(leaf_box.attached_rigidbody(), &inner_body);
    // Disabling is enough to lose the collider: the component still exists on Inner but no longer
    // counts. No step runs between these changes and the checks, so ownership has to be right at
    // once.
    inner_body.set_enabled(false);  // and gives it back when it goes
    EXPECT_EQ(leaf_box.attached_rigidbody(), &outer_body);
    outer_body.destroy();
    EXPECT_EQ(leaf_box.attached_rigidbody(), nullptr);  // static now
    Vec3 lo, hi;
    leaf_box.bounds(lo, hi);
    // No size was set, so the 1 m expected here is the collider's default size.
    EXPECT_NEAR(hi.x - lo.x, 1.f, 0.1f);  // still in the world as a static collider
}

TEST_F(WorldTest, RaycastSeesTheMaskedLayersAndReportsTheColliderHit) {
    ground();
    const int props = world.layers().index("Props");
    Node& crate = box("Crate", {0, 0.5f, 5}, {1, 1, 1});
    crate.set_layer(props);
    Node& zone = box("Zone", {0, 0.5f, 2}, {1, 1, 1});
    zone.get_component<BoxCollider>()->set_trigger(true);
    Node& car = world.create_node("Car");
    car.set_local_position({0, 0.5f, 8});
    // Kinematic, so gravity doesn't pull the car off the ray's height during the step. The body
    // sits on Car and the collider on its child, which lets the test tell the node of the collider
    // from the node of the body: the hit must name Bumper.
    car.add_component<Rigidbody>().set_kinematic(true);
    Node& bumper = world.create_node("Bumper", &car);
    bumper.add_component<BoxCollider>();
    run(0.02f);

    struct Case {
        const char* name;
        LayerMask mask;
        bool triggers;
        const Node* expected;
        float distance;
    };
    // Layer 0 is where nodes are unless moved. This mask leaves out Props, so the ray passes
    // through the crate at 4.5 m and reaches the bumper behind it.
    const LayerMask default_only = LayerMask{1} << 0;
    // Each distance is the box's centre less its half size of 0.5 m: zone 2 - 0.5, crate 5 - 0.5,
    // bumper 8 - 0.5. The last case asks for triggers with an empty mask, so it also shows that
    // asking for triggers doesn't get round the mask.
    const Case cases[] = {
        {"everything", kDefaultRaycastLayers, false, &crate, 4.5f},
        {"triggers too", kDefaultRaycastLayers, true, &zone, 1.5f},
        {"default layer only", default_only, false, &bumper, 7.5f},
        {"props only", LayerMask{1} << props, false, &crate, 4.5f},
        {"no layer", 0, true, nullptr, 0},
    };
    for (const Case& c : cases) {
        // The direction is 2 long on purpose: distances must come back in metres, not in multiples
        // of the direction. The crate is expected at 4.5, where an unnormalised ray would report
        // 2.25.
        auto hit = physics.raycast({0, 0.5f, 0}, {0, 0, 2}, 20, c.mask, c.triggers);
        if (!c.expected) {
            EXPECT_FALSE(hit) << c.name;
            continue;
        }
        ASSERT_TRUE(hit) << c.name;
        EXPECT_EQ(&hit->collider->node(), c.expected) << c.name;
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f) << c.name;
        EXPECT_NEAR(hit->normal.z, -1.f, 1e-3f) << c.name;
        // The ray starts at z = 0 and runs along +Z, so the hit's z equals its distance.
        EXPECT_NEAR(hit->point.z, c.distance, 1e-3f) << c.name;
    }
    // A direction of zero length can't be normalised; it must give a miss.
    EXPECT_FALSE(physics.raycast({0, 0.5f, 0}, {0, 0, 0}, 20));
    // The trigger zone at 1.5 m is within this range, so the miss also depends on raycasts leaving
    // out triggers by default.
    EXPECT_FALSE(physics.raycast({0, 0.5f, 0}, {0, 0, 1}, 4));  // short of the crate
}

// A static collider's object is placed again only when its node's transform changed: a move
// of the node itself, of an ancestor, or a step with nothing moved between others.
TEST_F(WorldTest, StaticCollidersFollowMovesOfTheirNodeAndItsAncestors) {
    Node& holder = world.create_node("Holder");
    Node& wall = world.create_node("Wall", &holder);
    wall.add_component<BoxCollider>().set_size({4, 2, 0.2f});
    wall.set_local_position({0, 1, 5});
    run(0.02f);
    struct Case {
        const char* name;
        std::function<void()> move;
        // A negative value stands for a miss.
        float distance;  // where a ray along +Z from the origin meets the wall
    };
    // The cases run in order and each starts from where the last one left the nodes. The wall is
    // 0.2 m thick, so its near face is 0.1 m before its centre: 5 - 0.1 = 4.9, then 8 - 0.1 = 7.9,
    // then with the parent at -2, 8 - 2 - 0.1 = 5.9. Turning the parent by 90° swings the wall
    // about 8 m off to the side, clear of the ray.
    const Case cases[] = {
        {"as placed", [] {}, 4.9f},
        {"the node moved",
         [&] {
             wall.set_local_position({0, 1, 8});
         },
         7.9f},
        {"a step with nothing moved", [] {}, 7.9f},
        {"the parent moved",
         [&] {
             holder.set_local_position({0, 0, -2});
         },
         5.9f},
        {"the parent turned away",
         [&] {
             holder.set_local_rotation(quat_from_euler({0, 90, 0}));
         },
         -1},
        {"and back",
         [&] {
             holder.set_local_rotation(quat_from_euler({0, 0, 0}));
         },
         5.9f},
    };
    for (const Case& c : cases) {
        c.move();
        // The step comes between the move and the ray, since that is where a static collider's
        // object takes on its node's new place.
        run(0.02f);
        auto hit = physics.raycast({0, 1, 0}, {0, 0, 1}, 20);
        if (c.distance < 0) {
            EXPECT_FALSE(hit) << c.name;
            continue;
        }
        ASSERT_TRUE(hit) << c.name;
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f) << c.name;
    }
}

TEST_F(WorldTest, LayerMatrixDecidesWhatCollides) {
    ground();
    const int ghost = world.layers().index("Ghost");
    physics.set_layers_collide(ghost, 0, false);
    EXPECT_FALSE(physics.layers_collide(0, ghost));  // symmetric
    // The boxes stand 3 m apart in x so that they can't touch each other; each meets only the
    // ground.
    Node& solid = box("Solid", {0, 1, 0}, {1, 1, 1}, true);
    Node& passing = box("Passing", {3, 1, 0}, {1, 1, 1}, true);
    passing.set_layer(ghost);
    run(1.5f);
    EXPECT_NEAR(solid.position().y, 0.5f, 0.02f);
    // Without contact the box falls freely for 1.5 s, about 11 m at 9.8 m/s², so -2 leaves plenty
    // of room.
    EXPECT_LT(passing.position().y, -2.f);

    // Allowed again, a new ghost box lands.
    physics.set_layers_collide(ghost, 0, true);
    // The first ghost box is far below the ground by now and could not land on it.
    Node& landing = box("Landing", {6, 1, 0}, {1, 1, 1}, true);
    landing.set_layer(ghost);
    run(1.5f);
    EXPECT_NEAR(landing.position().y, 0.5f, 0.02f);
}

TEST_F(WorldTest, MeshCollidersStandAsTrianglesAndAsHulls) {
    Node& floor = world.create_node("Floor");
    floor.add_component<MeshCollider>().set_mesh(floor_mesh());
    Node& ball = world.create_node("Ball");
    ball.set_local_position({0, 2, 0});
    ball.add_component<Rigidbody>();
    ball.add_component<SphereCollider>().set_radius(0.5f);
    Node& cube = world.create_node("Cube");
    cube.set_local_position({3, 2, 0});
    cube.add_component<Rigidbody>();
    auto& hull = cube.add_component<MeshCollider>();
    // Bullet's triangle mesh shapes are meant for static objects, so a mesh on a moving body has
    // to be a hull. It also suits cube_points(), which has no indices and so no triangles.
    hull.set_convex(true);
    hull.set_mesh(cube_points());
    run(2);
    EXPECT_NEAR(ball.position().y, 0.5f, 0.03f);
    EXPECT_NEAR(cube.position().y, 0.5f, 0.06f);
    // The ray comes straight down over the cube, with the floor further along the same line, so
    // the hit must be the hull and not the triangles below it.
    auto hit = physics.raycast({3, 5, 0}, {0, -1, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->node(), &cube);
}

TEST_F(WorldTest, BadMeshLeavesTheColliderInert) {
    Node& floor = world.create_node("Floor");
    auto& mesh = floor.add_component<MeshCollider>();
    // Three vertices allow indices 0 to 2, so 7 must be refused instead of being read past the end
    // of the array.
    mesh.set_mesh({{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 7}});  // index past the vertices
    EXPECT_FALSE(physics.raycast({0.2f, 1, 0.2f}, {0, -1, 0}, 5));
    // The same collider recovers once it gets a good mesh, without a step in between. The order 0,
    // 2, 1 makes the triangle face up, towards the ray, and (0.2, 0.2) lies within it because x +
    // z is below 1.
    mesh.set_mesh({{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2, 1}});
    EXPECT_TRUE(physics.raycast({0.2f, 1, 0.2f}, {0, -1, 0}, 5));
}

TEST_F(WorldTest, BodySpinsAboutItsCentreOfMass) {
    // With gravity off, the spin is the only motion, so the end position depends on the centre of
    // mass alone.
    physics.set_gravity({0, 0, 0});
    Node& n = world.create_node("Spinner");
    auto& body = n.add_component<Rigidbody>();
    n.add_component<BoxCollider>();
    body.set_center_of_mass({0, 0, 1});
    EXPECT_EQ(body.center_of_mass(), Vec3(0, 0, 1));
    body.set_angular_velocity({0, 1, 0});
    // ω × r at one metre to the right of the centre of mass.
    const Vec3 v = body.point_velocity({1, 0, 1});
    EXPECT_NEAR(v.x, 0.f, 1e-5f);
    // The arm is (1, 0, 1) - (0, 0, 1) = (1, 0, 0), and (0, 1, 0) × (1, 0, 0) = (0, 0, -1).
    EXPECT_NEAR(v.z, -1.f, 1e-5f);
    run(3.1415927f);  // half a turn about (0, 0, 1)
    // The node's origin starts 1 m behind the centre of mass and ends 1 m in front of it, at z =
    // 2. A body turning about its own origin would still be at 0.
    EXPECT_NEAR(glm::distance(n.position(), Vec3(0, 0, 2)), 0.f, 0.02f);
    // Reset goes back to the centre given by the colliders, which for a single centred box is the
    // origin.
    body.reset_center_of_mass();
    EXPECT_NEAR(glm::length(body.center_of_mass()), 0.f, 1e-5f);
}

TEST_F(WorldTest, DepenetrationSpeedIsLimited) {
    struct Case {
        float limit;
        float most_per_step;  // metres the box may rise in one step
    };
    // The limited box may rise by speed times step, plus 0.1 mm for rounding. Infinity marks the
    // case that keeps the body's default limit: the setter is skipped for it, and 1 m is only a
    // loose bound.
    const Case cases[] = {{0.5f, 0.5f * Time::fixed_delta_time + 1e-4f},
                          {std::numeric_limits<float>::infinity(), 1.f}};
    float risen[2];
    for (int i = 0; i < 2; ++i) {
        // Both cases put their box in the same place, so the first one's nodes have to go before
        // the second begins.
        for (Node* n : world.root_nodes()) n->destroy();
        ground();
        Node& sunk = box("Sunk", {0, 0.1f, 0}, {1, 1, 1}, true);  // 0.4 m inside the ground
        if (std::isfinite(cases[i].limit))
            sunk.get_component<Rigidbody>()->set_max_depenetration_velocity(cases[i].limit);
        run(0.02f);
        risen[i] = sunk.position().y - 0.1f;
        EXPECT_LE(risen[i], cases[i].most_per_step) << cases[i].limit;
    }
    // The upper bounds alone would also pass if neither box moved; this comparison needs the
    // unlimited one to have risen further.
    EXPECT_LT(risen[0], risen[1]);
}

// Drag takes e^(-drag·t) of the velocity each t seconds, linear and angular alike; none by
// default.
TEST_F(WorldTest, DragSlowsABodyExponentially) {
    physics.set_gravity({0, 0, 0});
    struct Case {
        float drag, angular;
    };
    const Case cases[] = {{0, 0}, {0.5f, 0}, {1.2f, 2}};
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drag);
        Node& n = world.create_node("Puck");
        // x carries on from case to case, placing the pucks at 10, 20 and 30. Earlier pucks stay
        // in the world and keep moving: the one without drag covers 4 m in each run and ends near
        // 22, still short of the second, which has slowed to a crawl near 25.
        n.set_local_position({x += 10, 0, 0});
        n.add_component<BoxCollider>();
        auto& body = n.add_component<Rigidbody>();
        body.set_drag(c.drag);
        body.set_angular_drag(c.angular);
        body.set_velocity({4, 0, 0});
        body.set_angular_velocity({0, 3, 0});
        run(1.0f);
        // After one second, drag 0.5 leaves 4 · e^-0.5 ≈ 2.43 m/s and drag 1.2 about 1.20; angular
        // drag 2 leaves 3 · e^-2 ≈ 0.41 rad/s.
        EXPECT_NEAR(body.velocity().x, 4 * std::exp(-c.drag), 0.01f);
        EXPECT_NEAR(body.angular_velocity().y, 3 * std::exp(-c.angular), 0.01f);
    }
    // Three nodes are named Puck. The 0 expected below is the first one's drag left as it was, so
    // the check relies on find returning that one.
    Rigidbody& body = *world.find("Puck")->get_component<Rigidbody>();
    body.set_drag(-1);  // ignored with a warning
    EXPECT_FLOAT_EQ(body.drag(), 0);
}

TEST_F(WorldTest, RestingBodiesSleepUnlessTold) {
    ground();
    Node& sleeper = box("Sleeper", {0, 0.5f, 0}, {1, 1, 1}, true);
    Node& awake = box("Awake", {3, 0.5f, 0}, {1, 1, 1}, true);
    awake.get_component<Rigidbody>()->set_can_sleep(false);
    TestCar car = spawn_car({0, 0, 10});
    // Long enough for sleep to set in: by default Bullet wants about 2 s of near stillness first.
    run(5);
    EXPECT_TRUE(sleeper.get_component<Rigidbody>()->is_sleeping());
    EXPECT_FALSE(awake.get_component<Rigidbody>()->is_sleeping());
    EXPECT_FALSE(car.body->is_sleeping());                        // a body with wheels never sleeps
    sleeper.get_component<Rigidbody>()->set_velocity({1, 0, 0});  // setting wakes it
    EXPECT_FALSE(sleeper.get_component<Rigidbody>()->is_sleeping());
}

TEST_F(WorldTest, TemplateSetsTheFieldsOfEveryComponent) {
    const char* text = R"({
      "name": "Prop",
      "components": [
        { "type": "Rigidbody", "mass": 3, "is_kinematic": true, "can_sleep": false,
          "max_depenetration_velocity": 2, "drag": 0.8, "angular_drag": 1.5 },
        { "type": "SphereCollider", "radius": 0.25, "center": [0, 1, 0] },
        { "type": "CapsuleCollider", "radius": 0.2, "height": 1.5, "direction": 2,
          "is_trigger": true },
        { "type": "MeshCollider", "convex": true,
          "vertices": [[0,0,0],[1,0,0],[0,1,0],[0,0,1]], "indices": [0,1,2, 0,2,3] }
      ],
      "children": [ { "name": "Wheel", "components": [ { "type": "WheelCollider",
          "radius": 0.3, "suspension_distance": 0.2, "spring": 20000, "damper": 4000,
          "target_position": 0.4, "grip": 2, "roll_influence": 0.05, "motor_torque": 10,
          "brake_torque": 20, "steer_angle": 15, "center": [0, 0.1, 0] } ] } ]
    })";
    Node* prop = instantiate_template(world, text, "Prop.json", nullptr);
    ASSERT_NE(prop, nullptr);
    auto* body = prop->get_component<Rigidbody>();
    EXPECT_FLOAT_EQ(body->mass(), 3);
    EXPECT_TRUE(body->is_kinematic());
    EXPECT_FALSE(body->can_sleep());
    EXPECT_FLOAT_EQ(body->max_depenetration_velocity(), 2);
    EXPECT_FLOAT_EQ(body->drag(), 0.8f);
    EXPECT_FLOAT_EQ(body->angular_drag(), 1.5f);
    auto* sphere = prop->get_component<SphereCollider>();
    EXPECT_FLOAT_EQ(sphere->radius(), 0.25f);
    EXPECT_EQ(sphere->center(), Vec3(0, 1, 0));
    auto* capsule = prop->get_component<CapsuleCollider>();
    EXPECT_EQ(capsule->direction(), 2);
    EXPECT_FLOAT_EQ(capsule->height(), 1.5f);
    EXPECT_TRUE(capsule->is_trigger());
    auto* mesh = prop->get_component<MeshCollider>();
    EXPECT_TRUE(mesh->convex());
    // Counts vertices as points but indices as single numbers: 6 indices are two triangles.
    EXPECT_EQ(mesh->mesh().vertices.size(), 4u);
    EXPECT_EQ(mesh->mesh().indices.size(), 6u);
    auto* wheel = prop->find("Wheel")->get_component<WheelCollider>();
    EXPECT_FLOAT_EQ(wheel->spring, 20000);
    EXPECT_FLOAT_EQ(wheel->target_position, 0.4f);
    EXPECT_FLOAT_EQ(wheel->steer_angle, 15);
    // The wheel is on a child node without a body, so it must find the Rigidbody on the template's
    // root.
    EXPECT_EQ(wheel->attached_rigidbody(), body);
}

TEST_F(WorldTest, BadTemplateFieldsFailWithTheNodeNamed) {
    struct Case {
        const char* component;
        // Only a part of the message, so the rest of its wording can change freely.
        const char* error_part;
    };
    const Case cases[] = {
        {R"({ "type": "Rigidbody", "mass": 0 })", "Rigidbody.mass: must be a number above 0"},
        {R"({ "type": "Rigidbody", "drag": -0.5 })", "Rigidbody.drag: must be a number of 0 or"},
        {R"({ "type": "CapsuleCollider", "direction": 3 })", "CapsuleCollider.direction"},
        {R"({ "type": "MeshCollider", "indices": [0, 1] })", "three indices per triangle"},
        {R"({ "type": "WheelCollider", "spring": "soft" })", "WheelCollider.spring"},
        {R"({ "type": "BoxCollider", "colour": 1 })", "has no field 'colour'"},
    };
    for (const Case& c : cases) {
        // The faulty component is placed in a child, so the error has to give the path Car/Part
        // and not just the root's name.
        const std::string text =
            std::string(R"({ "name": "Car", "children": [ { "name": "Part", "components": [ )") +
            c.component + " ] } ] }";
        std::string error;
        EXPECT_EQ(instantiate_template(world, text, "Car.json", nullptr, &error), nullptr);
        EXPECT_NE(error.find("Car.json"), std::string::npos) << error;
        EXPECT_NE(error.find("Car/Part"), std::string::npos) << error;
        EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
    }
    // Each failure happens below the root, yet none may leave a half-built Car behind in the
    // world.
    EXPECT_TRUE(world.root_nodes().empty());
}
