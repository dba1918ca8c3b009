// Hierarchy, paths, transforms and component look-ups of nodes.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/world.h"

using namespace engine;

namespace {
// Compares each component within eps, since rotations leave small rounding errors: a cosine of 90
// degrees seldom comes out as exactly zero.
void expect_vec(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
// Empty component types: the tests tell them apart by type alone, and DerivedTag is there to be
// found when Tag is asked for.
struct Tag : Component {};
struct OtherTag : Component {};
struct DerivedTag : Tag {};
// An interface beside Component, reached by a cross cast.
struct Greeter {
    // The virtual functions make Greeter polymorphic, but it is no Component, so a look-up for it
    // must test each component's real type.
    virtual ~Greeter() = default;
    virtual int greeting() const { return 7; }
};
struct GreetingTag : OtherTag, Greeter {};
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
    // A path given to the world starts with the name of a root, while one given to a node starts
    // at its children and leaves out its own name.
    EXPECT_EQ(world.find("Car/Graphics/Wheels"), &wheels);
    // Children keep the order of their creation: Wheels is child 0 and Body child 1.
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
        // The angles themselves may differ, as one rotation has several sets of Euler angles (a
        // yaw of 270 is also -90). The rotations are compared instead: q and -q turn alike, so the
        // dot product of equal ones is 1 or -1, and its absolute value is what counts.
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f) << e.x << "," << e.y << "," << e.z;
    }
    // For these moderate angles the very same numbers must come back. The tolerance is wider
    // because the values are degrees.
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
    // The parent's yaw of 90 turns local +Z to world +X and its scale doubles the offset: 10 + 2 *
    // 1 = 12.
    expect_vec(child.position(), {12, 0, 0});
    expect_vec(child.forward(), {1, 0, 0});

    // Without a second argument set_parent keeps the world transform, so the local one is worked
    // out anew: position 12 and scale 2 at the root, and (0, 0, 1) again once back under the
    // parent.
    child.set_parent(nullptr);
    expect_vec(child.position(), {12, 0, 0});
    expect_vec(child.lossy_scale(), {2, 2, 2});
    child.set_parent(&parent);
    expect_vec(child.local_position(), {0, 0, 1});

    child.set_position({10, 5, 0});
    // The child is 5 above the parent, and the parent's scale of 2 makes that 2.5 in local units.
    // A turn about Y leaves a height as it is.
    expect_vec(child.local_position(), {0, 2.5f, 0});
    expect_vec(parent.inverse_transform_point(child.position()), child.local_position());
}

// The world transform as the chain of local transforms gives it, without any kept result.
Mat4 chain_matrix(const Node& n) {
    // Multiplies from the root down, the parent's matrix on the left, and reads only local values,
    // so a stale kept result cannot slip into the expected one. For a leaf under mid under root it
    // gives (root * mid) * leaf.
    return n.parent() ? chain_matrix(*n.parent()) * n.local_matrix() : n.local_matrix();
}
// The same walk for rotations alone. It is separate because a matrix holds scale as well, and
// rotation() is checked without it.
Quat chain_rotation(const Node& n) {
    return n.parent() ? chain_rotation(*n.parent()) * n.local_rotation() : n.local_rotation();
}

// World transforms are kept once computed: every way of moving a node, an ancestor or the
// node's place in the tree must show in what the node reports next, and in its version.
TEST(Node, KeptWorldTransformsFollowEveryChangeAbove) {
    struct Case {
        const char* name;
        // Each change gets all four nodes but must in the end affect leaf, the one node whose
        // results are checked.
        std::function<void(Node& root, Node& mid, Node& leaf, Node& other)> change;
    };
    const std::vector<Case> cases = {
        {"root local position",
         [](Node& r, Node&, Node&, Node&) {
             r.set_local_position({1, 2, 3});
         }},
        {"mid local rotation",
         [](Node&, Node& m, Node&, Node&) {
             m.set_local_rotation(quat_from_euler({0, 30, 0}));
         }},
        {"mid local scale",
         [](Node&, Node& m, Node&, Node&) {
             m.set_local_scale({2, 1, 3});
         }},
        {"root euler angles",
         [](Node& r, Node&, Node&, Node&) {
             r.set_local_euler_angles({10, 20, 30});
         }},
        {"mid world position",
         [](Node&, Node& m, Node&, Node&) {
             m.set_position({-4, 0, 9});
         }},
        {"root world rotation",
         [](Node& r, Node&, Node&, Node&) {
             r.set_rotation(quat_from_euler({0, -45, 0}));
         }},
        {"mid looks at a point",
         [](Node&, Node& m, Node&, Node&) {
             m.look_at({5, 1, -2});
         }},
        {"leaf moved under a moved node, local kept",
         [](Node&, Node&, Node& l, Node& o) { l.set_parent(&o, false); }},
        {"leaf moved under a node that moves afterwards",
         [](Node&, Node&, Node& l, Node& o) {
             // Reparenting with the world kept changes the leaf's local values. The later move of
             // its new parent must reach it as well, which fails if the leaf is still tied to its
             // old ancestors.
             l.set_parent(&o, true);
             o.set_local_position({0, -7, 0});
         }},
        {"mid moved to the roots, then the old root moves",
         [](Node& r, Node& m, Node&, Node&) {
             // The leaf stays under mid, which leaves root with its local values kept. The move of
             // the old root must therefore no longer show in the leaf, though its version has
             // changed through the reparenting.
             m.set_parent(nullptr, false);
             r.set_local_position({50, 0, 0});
         }},
        {"second change after a read of the root only",
         [](Node& r, Node&, Node&, Node&) {
             // Reading the root between the two writes refreshes the root's result but not the
             // leaf's. The second write must still reach the leaf, so an update may not stop early
             // because something below is already out of date.
             r.set_local_position({1, 0, 0});
             (void)r.world_matrix();
             r.set_local_position({2, 0, 0});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        Node& root = world.create_node("Root");
        root.set_local_euler_angles({0, 90, 0});
        Node& mid = world.create_node("Mid", &root);
        mid.set_local_position({0, 0, 2});
        Node& leaf = world.create_node("Leaf", &mid);
        leaf.set_local_position({1, 0, 0});
        Node& other = world.create_node("Other");
        other.set_local_position({0, 3, 0});
        other.set_local_scale({0.5f, 0.5f, 0.5f});
        // Everything read once, so that every node holds a result.
        (void)leaf.world_matrix(), (void)leaf.rotation(), (void)other.world_matrix();
        // Taken after the reads above, so that a difference later on can only come from the change
        // and not from the first computation.
        const uint64_t version = leaf.transform_version();
        EXPECT_EQ(leaf.transform_version(), version) << "reading moves nothing";

        c.change(root, mid, leaf, other);
        EXPECT_NE(leaf.transform_version(), version);
        // Compared exactly, with no tolerance: the kept result has to come from the same
        // multiplications in the same order as the chain, or the last bits may differ.
        EXPECT_EQ(leaf.world_matrix(), chain_matrix(leaf));
        EXPECT_EQ(leaf.rotation(), chain_rotation(leaf));
        // Column 3 of the matrix holds the translation, which is the world position.
        EXPECT_EQ(leaf.position(), Vec3(chain_matrix(leaf)[3]));
    }
}

TEST(Node, TransformVersionStaysWhileOnlyOthersMove) {
    World world;
    Node& root = world.create_node("Root");
    Node& a = world.create_node("A", &root);
    Node& b = world.create_node("B", &root);
    const uint64_t version = a.transform_version();
    b.set_local_position({1, 0, 0});
    a.set_local_position(a.local_position());  // a write is a change, even of the same value
    EXPECT_NE(a.transform_version(), version);
    const uint64_t later = a.transform_version();
    b.set_local_rotation(quat_from_euler({0, 10, 0}));
    (void)a.world_matrix();
    // A sibling's turn and a read of the node itself both leave its version alone, so a holder of
    // the old number need not compute again.
    EXPECT_EQ(a.transform_version(), later);
}

TEST(Node, ComponentLookupsRespectActivity) {
    World world;
    Node& root = world.create_node("R");
    Node& a = world.create_node("A", &root);
    Node& b = world.create_node("B", &a);
    auto& tag_b = b.add_component<Tag>();
    b.add_component<OtherTag>();
    // Only a is switched off, but b below it counts as inactive too, although its own flag was
    // never touched.
    a.set_active(false);
    EXPECT_EQ(root.get_component_in_children<Tag>(), nullptr);
    EXPECT_EQ(root.get_component_in_children<Tag>(true), &tag_b);
    EXPECT_EQ(root.get_components_in_children<Tag>(true).size(), 1u);
    // The search upwards begins at the node itself and finds the tag even though b is inactive
    // through its parent.
    EXPECT_EQ(b.get_component_in_parent<Tag>(), &tag_b);
    EXPECT_EQ(root.get_component<Tag>(), nullptr);
    // A component that is already there is returned, and no second one is added.
    EXPECT_EQ(&b.get_or_add_component<Tag>(), &tag_b);
}

// Look-ups remember which components are of which type: the record must follow every
// change of the node's components, or a look-up finds a removed component or misses a new one.
TEST(Node, ComponentLookupsFollowAddedDestroyedAndRemovedComponents) {
    World world;
    Node& n = world.create_node("N");
    // Asked before anything is added, so that a remembered answer of none has to give way once the
    // components below arrive.
    EXPECT_EQ(n.get_component<Tag>(), nullptr);
    EXPECT_FALSE(n.has_component<Tag>());
    auto& other = n.add_component<OtherTag>();
    auto& derived = n.add_component<DerivedTag>();
    auto& tag = n.add_component<Tag>();
    EXPECT_EQ(n.get_component<Tag>(), &derived) << "the first of the type or derived from it";
    EXPECT_EQ(n.get_components<Tag>(), (std::vector<Tag*>{&derived, &tag}));
    EXPECT_EQ(n.get_component<DerivedTag>(), &derived);
    EXPECT_EQ(n.get_component<OtherTag>(), &other);

    derived.destroy();  // gone from look-ups at once, freed at the end of the frame
    EXPECT_EQ(n.get_component<Tag>(), &tag);
    EXPECT_EQ(n.get_component<DerivedTag>(), nullptr);
    other.destroy();
    EXPECT_EQ(n.get_component<OtherTag>(), nullptr);
    EXPECT_EQ(n.get_component<Tag>(), &tag) << "positions shift as components leave";
    world.frame(0);
    EXPECT_EQ(n.get_components<Tag>(), (std::vector<Tag*>{&tag}));

    auto& greeting = n.add_component<GreetingTag>();
    ASSERT_NE(n.get_component<Greeter>(), nullptr);
    // The Greeter part of the object may lie at another address than its Component part. The
    // pointer found must be the converted one, which static_cast gives.
    EXPECT_EQ(n.get_component<Greeter>(), static_cast<Greeter*>(&greeting));
    EXPECT_EQ(n.get_component<Greeter>()->greeting(), 7);
    EXPECT_EQ(n.get_component<OtherTag>(), &greeting);

    // A node destroyed with its components finds none of them.
    n.destroy();
    EXPECT_EQ(n.get_component<Tag>(), nullptr);
    EXPECT_EQ(n.get_component<Greeter>(), nullptr);
}

TEST(Node, ComponentLookupsOnANodeOfManyComponents) {
    World world;
    Node& n = world.create_node("N");
    std::vector<Tag*> tags;
    // With 70 tags both the first match and the full list are checked on a node that outgrows a
    // single record.
    for (int i = 0; i < 70; ++i) tags.push_back(&n.add_component<Tag>());
    auto& last = n.add_component<OtherTag>();  // beyond the 64 a record holds
    EXPECT_EQ(n.get_component<OtherTag>(), &last);
    EXPECT_EQ(n.get_components<Tag>().size(), 70u);
    tags[0]->destroy();
    // With the first tag gone the second becomes the answer, so the first match has to be right on
    // a large node too after a removal.
    EXPECT_EQ(n.get_component<Tag>(), tags[1]);
}

// Caches of tree queries compare the structure version: each kind of change must move it,
// and a frame that changes nothing must not.
TEST(World, StructureVersionMovesWithEveryChangeOfTheTree) {
    World world;
    Node& a = world.create_node("A");
    Node& b = world.create_node("B");
    Tag& tag = a.add_component<Tag>();
    // Lets the new nodes and the component go through a frame first, so that what their start does
    // is not mixed up with the changes measured below.
    world.frame(0);
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // The order matters, as each change starts from the state the one before it left. Once C has
    // been created and b moved under a, b is child 1, so moving it to index 0 is a real change.
    // Activating follows deactivating, and enabling follows disabling, for the same reason.
    const Change changes[] = {
        {"create", [&] { world.create_node("C", &a); }},
        {"reparent", [&] { b.set_parent(&a); }},
        {"reorder", [&] { b.set_sibling_index(0); }},
        {"deactivate", [&] { a.set_active(false); }},
        {"activate", [&] { a.set_active(true); }},
        {"disable", [&] { tag.set_enabled(false); }},
        {"enable", [&] { tag.set_enabled(true); }},
        {"add a component", [&] { b.add_component<OtherTag>(); }},
        {"destroy a component", [&] { tag.destroy(); }},
        {"destroy a node", [&] { b.destroy(); }},
    };
    for (const Change& c : changes) {
        const uint64_t before = world.structure_version();
        c.apply();
        EXPECT_NE(world.structure_version(), before) << c.what;
    }
    // Read after the last two destructions but before the frame that frees what they destroyed.
    // The version thus moves with the call to destroy, and freeing the objects later must not move
    // it again.
    const uint64_t settled = world.structure_version();
    world.frame(1.0 / 60);
    a.set_local_position({1, 2, 3});
    EXPECT_EQ(world.structure_version(), settled) << "a frame and a move change no structure";
}

TEST(Node, ReparentingUnderOwnDescendantIsRefused) {
    World world;
    Node& a = world.create_node("A");
    Node& b = world.create_node("B", &a);
    // b lies below a, so this would close a loop in which walks to the root never end. The call
    // leaves both parents as they were.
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
    // In the short forms each digit is doubled, so f becomes ff, which is 255 or 1.0. A fourth
    // digit or fourth pair is alpha: 80 is 128, and 128 / 255 is about 0.5. Five digits fit none
    // of the forms.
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
        // Starts from a grey that is in none of the accepted cases, so a parser that reports
        // success without writing the colour is caught.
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
