// Component hooks: their order, activation edges, and destroying things mid-frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"

using namespace engine;

namespace {

struct Recorder : Component {
    std::vector<std::string>* log = nullptr;
    std::string tag;
    void rec(const char* what) {
        if (log) log->push_back(tag + ":" + what);
    }
    void on_created() override { rec("created"); }
    void on_enable() override { rec("enable"); }
    void on_start() override { rec("start"); }
    void on_fixed_update() override { rec("fixed"); }
    void on_update() override { rec("update"); }
    void on_late_update() override { rec("late"); }
    void on_disable() override { rec("disable"); }
    void on_destroy() override { rec("destroy"); }
};

Recorder& add_recorder(Node& n, std::vector<std::string>& log, std::string tag) {
    auto& r = n.add_component<Recorder>();
    r.log = &log;
    r.tag = std::move(tag);
    return r;
}

}  // namespace

TEST(Lifecycle, HooksRunInDocumentedOrder) {
    std::vector<std::string> log;  // outlives the world, whose teardown still logs
    World world;
    Node& n = world.create_node("A");
    world.begin_batch();  // so that `log` is wired before created runs
    add_recorder(n, log, "a");
    world.end_batch();
    world.frame(0.02);  // exactly one fixed step
    n.destroy();
    EXPECT_EQ(log, (std::vector<std::string>{"a:created", "a:enable", "a:start", "a:fixed",
                                             "a:update", "a:late", "a:disable", "a:destroy"}));
}

TEST(Lifecycle, ActivationEdgesFollowTheHierarchy) {
    std::vector<std::string> log;  // outlives the world, whose teardown still logs
    World world;
    Node& parent = world.create_node("P");
    Node& child = world.create_node("C", &parent);
    world.begin_batch();
    add_recorder(child, log, "c");
    world.end_batch();
    log.clear();

    parent.set_active(false);
    EXPECT_FALSE(child.active_in_hierarchy());
    EXPECT_TRUE(child.active_self());
    child.set_active(false);  // already inactive through the parent: no second edge
    parent.set_active(true);  // child still inactive by itself
    child.set_active(true);
    EXPECT_EQ(log, (std::vector<std::string>{"c:disable", "c:enable"}));
}

TEST(Lifecycle, InactiveComponentsGetNoUpdatesAndStartOnFirstActivation) {
    std::vector<std::string> log;  // outlives the world, whose teardown still logs
    World world;
    Node& n = world.create_node("N");
    n.set_active(false);
    world.begin_batch();
    add_recorder(n, log, "n");
    world.end_batch();
    world.frame(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"n:created"}));
    n.set_active(true);
    world.frame(1.0 / 60);  // the second 1/60 s completes the first fixed step
    EXPECT_EQ(log, (std::vector<std::string>{"n:created", "n:enable", "n:start", "n:fixed",
                                             "n:update", "n:late"}));
}

namespace {
// Both count into the test's own variables: their nodes are freed at the end of the frame.
struct Killer : Component {
    Node* victim = nullptr;
    bool kill_self = false;
    int* updates = nullptr;
    void on_update() override {
        ++*updates;
        if (victim) victim->destroy();
        if (kill_self) node().destroy();
    }
};
struct Counter : Component {
    int* updates = nullptr;
    void on_update() override { ++*updates; }
};
}  // namespace

TEST(Lifecycle, DestroyingNodesDuringUpdateIsSafe) {
    World world;
    Node& a = world.create_node("A");
    Node& b = world.create_node("B");
    Node& b_child = world.create_node("BC", &b);
    auto& killer = a.add_component<Killer>();
    auto& counter = b_child.add_component<Counter>();
    int killer_updates = 0, counter_updates = 0;
    killer.updates = &killer_updates;
    counter.updates = &counter_updates;
    killer.victim = &b;
    killer.kill_self = true;
    NodeRef a_ref = a.ref(), b_ref = b.ref();

    world.frame(1.0 / 60);
    EXPECT_EQ(killer_updates, 1);
    EXPECT_EQ(counter_updates, 0);  // its node died earlier in the same frame
    EXPECT_EQ(world.find("B"), nullptr);
    world.frame(1.0 / 60);
    EXPECT_TRUE(a_ref.expired());
    EXPECT_TRUE(b_ref.expired());
    EXPECT_EQ(world.node_count(), 0u);
}

TEST(Lifecycle, DestroyedComponentLeavesItsNodeAndGetsNoMoreHooks) {
    World world;
    Node& n = world.create_node("N");
    int updates = 0;
    auto& c = n.add_component<Counter>();
    c.updates = &updates;
    world.frame(1.0 / 60);
    c.destroy();
    EXPECT_EQ(n.get_component<Counter>(), nullptr);
    world.frame(1.0 / 60);
    EXPECT_EQ(n.components().size(), 0u);
    EXPECT_EQ(updates, 1);
}

// The frame calls each hook only on the components that override it; components that
// override none come and go in numbers (the lists shed their empty places between frames),
// and those that do keep their hooks, in attach order, disabled and enabled again.
TEST(Lifecycle, EachHookKeepsItsComponentsInAttachOrderWhileOthersComeAndGo) {
    struct UpdateOnly : Component {
        std::vector<std::string>* log = nullptr;
        std::string tag;
        void on_update() override { log->push_back(tag + ":update"); }
    };
    struct LateOnly : Component {
        std::vector<std::string>* log = nullptr;
        std::string tag;
        void on_late_update() override { log->push_back(tag + ":late"); }
    };
    struct Idle : Component {};
    std::vector<std::string> log;
    World world;
    Node& n = world.create_node("N");
    auto& a = n.add_component<UpdateOnly>();
    a.log = &log, a.tag = "a";
    auto& b = n.add_component<LateOnly>();
    b.log = &log, b.tag = "b";
    std::vector<Node*> idle;
    for (int i = 0; i < 300; ++i) idle.push_back(&world.create_node("Idle"));
    for (Node* i : idle) i->add_component<Idle>();
    auto& c = n.add_component<UpdateOnly>();
    c.log = &log, c.tag = "c";
    world.frame(1.0 / 60);  // the idle components leave every list
    for (Node* i : idle) i->destroy();
    world.frame(1.0 / 60);  // and a frame's end compacts the lists
    log.clear();
    a.set_enabled(false);
    world.frame(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"c:update", "b:late"}));
    log.clear();
    a.set_enabled(true);
    auto& d = n.add_component<UpdateOnly>();
    d.log = &log, d.tag = "d";
    world.frame(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"a:update", "c:update", "d:update", "b:late"}));
    log.clear();
    c.destroy();  // leaves its own place, found after the compaction moved it
    world.frame(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"a:update", "d:update", "b:late"}));
}

// A world that is not drawn skips the per-frame hooks of draw-only components and its
// draw-only systems; everything else, and their other hooks, run as usual.
TEST(Lifecycle, DrawOnlyWorkWaitsWhileTheWorldIsNotDrawn) {
    struct Look : Recorder {
        Look() { set_draw_only(); }
    };
    std::vector<std::string> log;
    World world;
    world.set_drawn(false);
    Node& n = world.create_node("N");
    world.begin_batch();
    add_recorder(n, log, "game");
    auto& look = n.add_component<Look>();
    look.log = &log, look.tag = "look";
    world.end_batch();
    world.add_system(Phase::LateUpdate, [&] { log.push_back("system"); });
    world.add_draw_system(Phase::LateUpdate, [&] { log.push_back("draw-system"); });
    world.frame(0.02);
    EXPECT_EQ(log, (std::vector<std::string>{"game:created", "look:created", "game:enable",
                                             "look:enable", "game:start", "look:start",
                                             "game:fixed", "game:update", "game:late", "system"}));
    log.clear();
    world.set_drawn(true);
    world.frame(0.02);
    EXPECT_EQ(log,
              (std::vector<std::string>{"game:fixed", "look:fixed", "game:update", "look:update",
                                        "game:late", "look:late", "system", "draw-system"}));
    n.destroy();
}

TEST(Lifecycle, FixedStepsFollowScaledTime) {
    struct Fixed : Component {
        int steps = 0;
        void on_fixed_update() override { ++steps; }
    };
    World world;
    auto& f = world.create_node("N").add_component<Fixed>();
    for (int i = 0; i < 60; ++i) world.frame(1.0 / 60);
    EXPECT_EQ(f.steps, 50);  // one second
    world.time().time_scale = 0;
    for (int i = 0; i < 60; ++i) world.frame(1.0 / 60);
    EXPECT_EQ(f.steps, 50);
    EXPECT_NEAR(world.time().unscaled_time, 2.0, 1e-9);
    EXPECT_NEAR(world.time().time, 1.0, 1e-9);
}

TEST(Lifecycle, SystemsRunInPhaseOrder) {
    std::vector<std::string> log;  // outlives the world, whose teardown still logs
    World world;
    world.add_system(Phase::Render, [&] { log.push_back("render"); });
    world.add_system(
        Phase::Framework, [&] { log.push_back("fw20"); }, 20);
    world.add_system(
        Phase::Framework, [&] { log.push_back("fw10"); }, 10);
    world.add_system(Phase::Input, [&] { log.push_back("input"); });
    world.add_system(Phase::FixedPhysics, [&] { log.push_back("physics"); });
    world.add_system(Phase::FixedContacts, [&] { log.push_back("contacts"); });
    world.add_system(Phase::Tweens, [&] { log.push_back("tweens"); });
    world.frame(0.02);
    EXPECT_EQ(log, (std::vector<std::string>{"input", "physics", "contacts", "fw10", "fw20",
                                             "tweens", "render"}));
}

// A callback bound to a component runs while the component lives and never after, however
// it is destroyed; its lifetime token expires at the destroyed hook, before the memory goes.
TEST(Lifecycle, CallbacksBoundToAComponentEndWithIt) {
    struct Case {
        const char* how;
        void (*destroy)(World&, Node& parent, Node& child, Component& c);
    };
    const Case cases[] = {
        {"component removed", [](World&, Node&, Node&, Component& c) { c.destroy(); }},
        {"its node destroyed", [](World&, Node&, Node& child, Component&) { child.destroy(); }},
        {"an ancestor destroyed",
         [](World&, Node& parent, Node&, Component&) { parent.destroy(); }},
        {"the world torn down", [](World& w, Node&, Node&, Component&) { w.destroy_all(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        World world;
        Node& parent = world.create_node("Parent");
        Node& child = world.create_node("Child", &parent);
        auto& owner = child.add_component<Recorder>();
        int calls = 0;
        auto callback = while_alive(owner, [&calls](int n) { calls += n; });
        callback(2);
        EXPECT_EQ(calls, 2);
        EXPECT_FALSE(owner.lifetime().expired());
        c.destroy(world, parent, child, owner);
        EXPECT_TRUE(owner.lifetime().expired()) << "at once, not at the end of the frame";
        callback(5);
        world.frame(1.0 / 60);
        callback(7);
        EXPECT_EQ(calls, 2);
    }
}
