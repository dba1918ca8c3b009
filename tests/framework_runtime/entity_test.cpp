// Entity manager: ids and show/hide through the events, pooled reuse, attachment, failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/runtime/entity_events.h"
#include "framework_runtime/framework_fixture.h"

using namespace fw;
using fwtest::Journal;

namespace {

// Writes every hook to the journal as "<hook>:<id>" (plus details where they matter).
class JournalLogic : public EntityLogic {
  public:
    void OnInit(const UserData&) override { write("init"); }
    void OnShow(const UserData& ud) override {
        write("show");
        // The pointer form of any_cast gives null for empty user data or another type, so only a
        // show called with the bool true hides itself here.
        if (auto* hide_self = std::any_cast<bool>(&ud); hide_self && *hide_self)
            world().service<EntityComponent>()->hide_entity(id());
    }
    void OnUpdate(float game, float real) override {
        // std::to_string prints six decimals, so a normal frame of entity 1 is written as
        // "update:1:0.016667/0.016667".
        write("update", std::to_string(game) + "/" + std::to_string(real));
    }
    void OnHide(bool is_shutdown, const UserData&) override {
        // An empty detail is left out together with its colon: a plain hide gives "hide:1", a
        // shutdown "hide:1:shutdown".
        write("hide", is_shutdown ? "shutdown" : "");
    }
    void OnAttached(EntityLogic& child, engine::Node& at, const UserData&) override {
        // The hook runs on the parent, so the parent's id comes first: "attached:1:2@Smoke" means
        // that 2 was attached to 1 at the node Smoke.
        write("attached", std::to_string(child.id()) + "@" + at.name());
    }
    void OnDetached(EntityLogic& child, const UserData&) override {
        write("detached", std::to_string(child.id()));
    }

  private:
    void write(const std::string& hook, const std::string& detail = "") {
        // The entity manager creates the logic objects, so they cannot be handed the fixture's
        // journal and look it up as a world service.
        if (auto* j = world().service<Journal>())
            j->add(hook + ":" + std::to_string(id()) + (detail.empty() ? "" : ":" + detail));
    }
};

// Adds no behaviour; it is a distinct type, so a show can ask for another logic class than the one
// a pooled instance carries.
class OtherLogic : public JournalLogic {};

// The same files are written in SetUp without the leading "Assets/", relative to the temporary
// assets folder.
constexpr const char* kCar = "Assets/MainGame/Templates/Entity/Car.json";
constexpr const char* kCone = "Assets/MainGame/Templates/Entity/Conus.json";

class EntityTest : public fwtest::FrameworkFixture {
  protected:
    void SetUp() override {
        FrameworkFixture::SetUp();
        // Smoke sits two units behind the car's origin, an offset the attachment test counts on.
        files.write("MainGame/Templates/Entity/Car.json",
                    R"({"name": "Car", "children": [
                         {"name": "Graphics", "children": [{"name": "Smoke", "position": [0, 0, -2]}]}]})");
        files.write("MainGame/Templates/Entity/Conus.json", R"({"name": "Conus"})");
        entities->logic_registry().add<JournalLogic>("VehicleEntity");
        entities->add_entity_group("Default");
        entities->add_entity_group("Cars");
        // The event must carry the live entity with the right id. Otherwise the line becomes
        // "ok:1:bad-entity" and the exact comparisons in the tests fail.
        record<ShowEntitySuccessEventArgs>("ok", [](const ShowEntitySuccessEventArgs& a) {
            return std::to_string(a.entity_id) +
                   (a.entity && a.entity->id() == a.entity_id ? "" : ":bad-entity");
        });
        record<ShowEntityFailureEventArgs>("fail", [](const ShowEntityFailureEventArgs& a) {
            return std::to_string(a.entity_id) + ":" + a.error_message;
        });
        record<HideEntityCompleteEventArgs>("hidden", [](const HideEntityCompleteEventArgs& a) {
            return std::to_string(a.entity_id);
        });
    }

    // Shows and runs frames until the show completed.
    void show(int id, const char* asset = kCar, const char* group = "Cars") {
        ASSERT_TRUE(entities->show_entity(id, "VehicleEntity", asset, group));
        // Stops at the first frame in which the entity exists, so tests that count updates do not
        // get spare frames. Five frames is the limit for a show that does not complete.
        for (int i = 0; i < 5 && !entities->has_entity(id); ++i) frames(1);
        ASSERT_TRUE(entities->has_entity(id));
    }
};

}  // namespace

TEST_F(EntityTest, ShowCompletesOnALaterUpdateWithItsEventAndUserData) {
    UserData seen;
    events->subscribe(ShowEntitySuccessEventArgs::EventId,
                      [&](EventSender, const GameEventArgs& a) {
                          auto& args = static_cast<const ShowEntitySuccessEventArgs&>(a);
                          // The second entity is shown without user data, so the id is checked to
                          // keep only what came with entity 1.
                          if (args.entity_id == 1) seen = args.user_data;
                      });
    ASSERT_TRUE(entities->show_entity(1, "VehicleEntity", kCar, "Cars", std::string("mine")));
    ASSERT_TRUE(entities->show_entity(2, "VehicleEntity", kCar, "Cars"));
    EXPECT_TRUE(journal.lines.empty()) << "nothing is shown inside the call";
    EXPECT_TRUE(entities->is_loading_entity(1));
    EXPECT_FALSE(entities->has_entity(1));

    frames(3);
    EXPECT_EQ(journal.with_prefix("ok:"), (std::vector<std::string>{"ok:1", "ok:2"}));
    EXPECT_EQ(journal.with_prefix("init:"), (std::vector<std::string>{"init:1", "init:2"}));
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(std::any_cast<std::string>(seen), "mine");
    Entity* e = entities->get_entity(1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->asset_name(), kCar);
    EXPECT_EQ(e->group().name(), "Cars");
    // An unattached entity's node hangs directly below the root node of its group.
    EXPECT_EQ(e->node()->parent(), e->group().root());
    EXPECT_TRUE(e->logic()->available());
    EXPECT_TRUE(e->logic()->visible());
    EXPECT_EQ(entities->get_entity_group("Cars")->entities(),
              (std::vector<Entity*>{e, entities->get_entity(2)}));

    // The hidden instance goes to the group's pool and is not destroyed, so e stays usable for the
    // checks below. The entity leaves the manager and its node is switched off inside the call;
    // only the event waits for a frame.
    ASSERT_TRUE(entities->hide_entity(1));
    EXPECT_FALSE(entities->has_entity(1));
    EXPECT_FALSE(e->node()->active_self());
    EXPECT_FALSE(e->logic()->available());
    EXPECT_EQ(journal.with_prefix("hide:"), std::vector<std::string>{"hide:1"});
    EXPECT_TRUE(journal.with_prefix("hidden:").empty()) << "the hide event is queued";
    frames(1);
    EXPECT_EQ(journal.with_prefix("hidden:"), std::vector<std::string>{"hidden:1"});
    // Hiding a dead id does nothing.
    EXPECT_FALSE(entities->hide_entity(1));
    // 42 was never shown, while 1 was shown and is already hidden; both are answered with false.
    EXPECT_FALSE(entities->hide_entity(42));
}

TEST_F(EntityTest, AnIdInUseIsRefused) {
    ASSERT_TRUE(entities->show_entity(1, "VehicleEntity", kCar, "Cars"));
    // Asks for the cone on purpose: had either repeated show been accepted, the asset name checked
    // at the end could no longer be the car's.
    EXPECT_FALSE(entities->show_entity(1, "VehicleEntity", kCone, "Cars")) << "while loading";
    frames(3);
    EXPECT_FALSE(entities->show_entity(1, "VehicleEntity", kCone, "Cars")) << "while shown";
    EXPECT_FALSE(entities->show_entity(2, "VehicleEntity", kCar, "NoSuchGroup"));
    frames(3);
    EXPECT_EQ(journal.with_prefix("ok:"), std::vector<std::string>{"ok:1"});
    EXPECT_EQ(entities->get_entity(1)->asset_name(), kCar);
    // An id in use and an unknown group are refused by the return value alone. An unknown logic
    // name also returns false but does send a failure event, as
    // FailedShowsReportTheirEventAndNeverShow expects.
    EXPECT_TRUE(journal.with_prefix("fail:").empty());
}

TEST_F(EntityTest, HiddenInstancesAreReusedAndInitRunsOncePerInstance) {
    show(1);
    // The node's address serves as the identity of the instance across the shows that follow.
    engine::Node* first_node = entities->get_entity(1)->node();
    entities->hide_entity(1);
    EXPECT_EQ(entities->get_entity_group("Cars")->pooled_count(), 1u);

    show(2);  // same asset: the pooled instance comes back under the new id
    EXPECT_EQ(entities->get_entity(2)->node(), first_node);
    EXPECT_TRUE(first_node->active_self());
    show(3);  // the pool is empty now: a second instance
    EXPECT_NE(entities->get_entity(3)->node(), first_node);
    entities->hide_entity(2);
    entities->hide_entity(3);
    show(4);
    show(5);

    // Five shows needed two instances. Each was initialised under the id it was first shown with,
    // so 2, 4 and 5 leave no init line.
    EXPECT_EQ(journal.with_prefix("init:"), (std::vector<std::string>{"init:1", "init:3"}));
    EXPECT_EQ(journal.with_prefix("show:"),
              (std::vector<std::string>{"show:1", "show:2", "show:3", "show:4", "show:5"}));
    EXPECT_EQ(world.find("Framework/EntityInstances/Cars")->child_count(), 2u);

    // Another logic class on a pooled instance is a new logic: its own OnInit.
    entities->hide_entity(4);
    // The instance just hidden carries a JournalLogic, so it cannot serve this show with its logic
    // as it is. Naming the class as a template argument needs no entry in the logic registry.
    ASSERT_TRUE(entities->show_entity<OtherLogic>(6, kCar, "Cars"));
    frames(1);
    ASSERT_TRUE(entities->has_entity(6));
    EXPECT_NE(dynamic_cast<OtherLogic*>(entities->get_entity(6)->logic()), nullptr);
    EXPECT_EQ(journal.with_prefix("init:").back(), "init:6");
}

TEST_F(EntityTest, APoolOverCapacityDestroysTheOldestHiddenInstance) {
    // The capacity of 1 limits hidden instances, not shown ones: all three entities below are on
    // show at the same time.
    entities->add_entity_group("Effect", 1);
    for (int id = 1; id <= 3; ++id) show(id, kCone, "Effect");
    engine::Node* newest = entities->get_entity(3)->node();
    // Hiding 1 fills the pool, hiding 2 pushes out the instance of 1, and hiding 3 pushes out that
    // of 2, so the instance hidden last remains.
    for (int id = 1; id <= 3; ++id) entities->hide_entity(id);
    EXPECT_EQ(entities->get_entity_group("Effect")->pooled_count(), 1u);
    frames(1);  // destroyed nodes leave at the end of the frame
    engine::Node* effect_root = world.find("Framework/EntityInstances/Effect");
    ASSERT_EQ(effect_root->child_count(), 1u);
    EXPECT_EQ(effect_root->child(0), newest);
}

TEST_F(EntityTest, AFullPoolFreesItsOldestInstanceBeforeAnotherAssetIsBuilt) {
    struct Case {
        size_t capacity;
        bool car_kept;  // the pooled car outlives the cone's build
    };
    // With capacity 1 the pooled car already fills the pool and must go before the cone is built.
    // With capacity 2 there is room for both and the car stays.
    for (const Case& c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.capacity);
        const std::string group = "Level" + std::to_string(c.capacity);
        entities->add_entity_group(group, c.capacity);
        // Capacity 1 uses the ids 10 to 12 and capacity 2 uses 20 to 22, because the cone of the
        // first round is still shown during the second.
        const int id = static_cast<int>(c.capacity) * 10;
        show(id, kCar, group.c_str());
        engine::Node* car = entities->get_entity(id)->node();
        entities->hide_entity(id);
        show(id + 1, kCar, group.c_str());  // a replay takes the pooled car back
        EXPECT_EQ(entities->get_entity(id + 1)->node(), car);
        entities->hide_entity(id + 1);

        ASSERT_TRUE(entities->show_entity(id + 2, "VehicleEntity", kCone, group));
        engine::Node* root = world.find("Framework/EntityInstances/" + group);
        ASSERT_NE(root, nullptr);
        for (int i = 0; i < 5 && !entities->has_entity(id + 2); ++i) {
            frames(1);
            // Checked after each frame and not just at the end: with capacity 1, a cone built
            // while the car's node is still there would give two children for a moment.
            EXPECT_LE(root->child_count(), c.capacity) << "frame " << i;
        }
        ASSERT_TRUE(entities->has_entity(id + 2));
        EXPECT_EQ(entities->get_entity_group(group)->pooled_count(), c.car_kept ? 1u : 0u);
        EXPECT_EQ(root->child_count(), c.car_kept ? 2u : 1u);
    }
}

TEST_F(EntityTest, AttachedEntitiesFollowAndAreHiddenWithTheirParent) {
    show(1);
    show(2, kCone, "Default");
    show(3, kCone, "Default");
    // The path is looked up below the parent's node. Without one, as for entity 3, the child hangs
    // on the parent's own node, hence "@Car" below.
    ASSERT_TRUE(entities->attach_entity(2, 1, std::string_view("Graphics/Smoke")));
    ASSERT_TRUE(entities->attach_entity(3, 1));
    EXPECT_EQ(journal.with_prefix("attached:"),
              (std::vector<std::string>{"attached:1:2@Smoke", "attached:1:3@Car"}));

    engine::Node& car = *entities->get_entity(1)->node();
    engine::Node& smoke = *entities->get_entity(2)->node();
    car.set_position({10, 0, 5});
    // The car at (10, 0, 5) plus Smoke's offset (0, 0, -2) gives (10, 0, 3), as the car is neither
    // turned nor scaled.
    EXPECT_NEAR(glm::distance(smoke.position(), engine::Vec3(10, 0, 3)), 0.f, 1e-5f);
    EXPECT_EQ(entities->get_parent_entity(2), entities->get_entity(1));
    EXPECT_EQ(entities->get_child_entities(1).size(), 2u);

    journal.lines.clear();
    ASSERT_TRUE(entities->hide_entity(1));
    // The children go before their parent, in the order they were attached, and each is detached
    // before it is hidden. A parent's OnHide therefore runs when no child is left on it.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"detached:1:2", "hide:2", "detached:1:3",
                                                       "hide:3", "hide:1"}));
    for (int id : {1, 2, 3}) EXPECT_FALSE(entities->has_entity(id)) << id;
    // The children went back below their own group, keeping where they were.
    EXPECT_EQ(smoke.parent(), world.find("Framework/EntityInstances/Default"));
    EXPECT_NEAR(glm::distance(smoke.position(), engine::Vec3(10, 0, 3)), 0.f, 1e-5f);
}

TEST_F(EntityTest, AttachRefusesCyclesSelfAndUnknownEntities) {
    show(1);
    show(2, kCone, "Default");
    ASSERT_TRUE(entities->attach_entity(2, 1));
    // A node of the same world that is not below the parent entity, so it must not be accepted as
    // the place to attach to.
    engine::Node& foreign = world.create_node("Foreign");
    // In order: a cycle, as 2 already hangs on 1; an entity on itself; an unknown parent; an
    // unknown child; and a node that does not belong to the parent.
    struct Case {
        int child, parent;
        engine::Node* at;
    } cases[] = {
        {1, 2, nullptr}, {1, 1, nullptr}, {1, 99, nullptr}, {99, 1, nullptr}, {2, 1, &foreign}};
    for (const Case& c : cases)
        EXPECT_FALSE(entities->attach_entity(c.child, c.parent, c.at))
            << c.child << "->" << c.parent;
    EXPECT_FALSE(entities->attach_entity(2, 1, std::string_view("No/Such/Node")));
    // Two of the refused calls were about entity 2 itself. A refusal must come before the old
    // attachment is given up, or 2 would now have no parent.
    EXPECT_EQ(entities->get_parent_entity(2), entities->get_entity(1)) << "still attached";

    ASSERT_TRUE(entities->detach_entity(2));
    EXPECT_EQ(entities->get_parent_entity(2), nullptr);
    // A second detach finds no parent and does nothing, which is why the journal holds a single
    // detached line.
    EXPECT_FALSE(entities->detach_entity(2));
    EXPECT_EQ(journal.with_prefix("detached:"), std::vector<std::string>{"detached:1:2"});
}

TEST_F(EntityTest, FailedShowsReportTheirEventAndNeverShow) {
    // Valid JSON, so this one loads and fails only when its component is to be built.
    files.write("MainGame/Templates/Entity/Broken.json",
                R"({"name": "B", "components": [{"type": "NoSuchComponent"}]})");
    // accepted is the value show_entity returns, and error_part a piece of text the failure
    // message must contain. The last case leaves the assets folder through ".." and gets the same
    // error as a missing file.
    struct Case {
        int id;
        const char* logic;
        const char* asset;
        bool accepted;
        const char* error_part;
    } cases[] = {
        {1, "NoSuchLogic", kCar, false, "NoSuchLogic"},
        {2, "VehicleEntity", "Assets/MainGame/Templates/Entity/Missing.json", true, "NotExist"},
        {3, "VehicleEntity", "Assets/MainGame/Templates/Entity/Broken.json", true,
         "NoSuchComponent"},
        {4, "VehicleEntity", "Assets/../Templates/Entity/Car.json", true, "NotExist"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(entities->show_entity(c.id, c.logic, c.asset, "Cars"), c.accepted) << c.id;
    EXPECT_TRUE(journal.lines.empty()) << "failures are reported by a later update";
    frames(4);
    const auto failures = journal.with_prefix("fail:");
    // The refused call counts too: the unknown logic name returned false and still reports its
    // event. With one line found for each id below, the equal sizes rule out duplicates.
    ASSERT_EQ(failures.size(), std::size(cases));
    for (const Case& c : cases) {
        const std::string head = "fail:" + std::to_string(c.id) + ":";
        // Looked up by id because the order of the failures is not part of the rule. The colon
        // after the id keeps 1 from matching 10.
        auto it = std::find_if(failures.begin(), failures.end(),
                               [&](const std::string& f) { return f.rfind(head, 0) == 0; });
        ASSERT_NE(it, failures.end()) << c.id;
        EXPECT_NE(it->find(c.error_part), std::string::npos) << *it;
        EXPECT_FALSE(entities->has_entity(c.id));
        EXPECT_FALSE(entities->is_loading_entity(c.id));
    }
    EXPECT_TRUE(journal.with_prefix("show:").empty());
}

TEST_F(EntityTest, HidingALoadingEntityCancelsItsShow) {
    ASSERT_TRUE(entities->show_entity(1, "VehicleEntity", kCar, "Cars"));
    ASSERT_TRUE(entities->hide_entity(1));
    EXPECT_FALSE(entities->is_loading_entity(1));
    frames(4);
    // A cancelled load leaves no trace at all: no hook runs and no success, failure or hide event
    // follows.
    EXPECT_TRUE(journal.lines.empty());

    // hide_all covers both kinds.
    show(2);
    ASSERT_TRUE(entities->show_entity(3, "VehicleEntity", kCone, "Default"));
    // One call drops the requests still loading (3), the other hides the entities on show (2);
    // neither covers the other's share.
    entities->hide_all_loading_entities();
    entities->hide_all_loaded_entities();
    frames(4);
    EXPECT_EQ(entities->entity_count(), 0u);
    EXPECT_EQ(journal.with_prefix("show:"), std::vector<std::string>{"show:2"});
}

TEST_F(EntityTest, AnEntityHiddenInsideItsOwnShowReportsNoSuccess) {
    // The user data true makes JournalLogic hide the entity from within OnShow.
    ASSERT_TRUE(entities->show_entity(1, "VehicleEntity", kCar, "Cars", true));
    frames(4);
    EXPECT_EQ(journal.with_prefix("show:"), std::vector<std::string>{"show:1"});
    EXPECT_EQ(journal.with_prefix("hide:"), std::vector<std::string>{"hide:1"});
    // The entity is already gone when OnShow returns, so a success event would hand out something
    // no longer shown.
    EXPECT_TRUE(journal.with_prefix("ok:").empty());
}

TEST_F(EntityTest, UpdatesGetGameAndRealSecondsAndStopWhenHidden) {
    show(1);
    journal.lines.clear();
    frames(1);
    world.time().time_scale = 0;  // paused: game time stands still, real time goes on
    frames(1);
    // Hidden before the third frame, so two updates are expected from three frames.
    entities->hide_entity(1);
    frames(1);
    // Built from a float as in OnUpdate, so both sides print "0.016667"; the paused frame prints
    // "0.000000" for game time.
    const std::string frame = std::to_string(1.f / 60);
    EXPECT_EQ(journal.with_prefix("update:"),
              (std::vector<std::string>{"update:1:" + frame + "/" + frame,
                                        "update:1:" + std::to_string(0.f) + "/" + frame}));
}

TEST_F(EntityTest, ShuttingTheFrameworkDownHidesEveryEntityWithTheFlag) {
    show(1);
    show(2, kCone, "Default");
    entities->attach_entity(2, 1);
    journal.lines.clear();
    framework->destroy();
    // The hooks run during destroy() itself, with no frame after it, and the attached child comes
    // before its parent.
    EXPECT_EQ(journal.with_prefix("hide:"),
              (std::vector<std::string>{"hide:2:shutdown", "hide:1:shutdown"}));
}

// Each update reaches the shown entities whose logic has an OnUpdate, in id order, from the
// update after their show; a logic without one is left out once it is known, and an
// instance hidden and shown again is updated again.
TEST_F(EntityTest, UpdatesReachTheShownLogicsThatHaveOneInIdOrder) {
    // Overrides nothing, so it stands for a logic class without an OnUpdate of its own.
    class QuietLogic : public EntityLogic {};
    auto updated = [&] {
        std::vector<std::string> ids;
        for (const std::string& line : journal.with_prefix("update:"))
            ids.push_back(line.substr(7, line.find(':', 7) - 7));
        // Clearing makes each call report just the updates since the last one. The id is cut out
        // from character 7, after "update:", up to the next colon: "update:3:0.016667/0.016667"
        // gives "3".
        journal.lines.clear();
        return ids;
    };
    ASSERT_TRUE(entities->show_entity<QuietLogic>(2, kCone, "Default"));
    // Shown before 1, so the order of showing differs from the id order expected below.
    show(3);
    show(1);
    frames(2);
    journal.lines.clear();
    frames(1);
    EXPECT_EQ(updated(), (std::vector<std::string>{"1", "3"}));
    ASSERT_TRUE(entities->hide_entity(1));
    frames(1);
    EXPECT_EQ(updated(), (std::vector<std::string>{"3"}));
    show(4);  // the pooled instance of 1 again
    EXPECT_EQ(updated(), (std::vector<std::string>{"3"})) << "not in the update of its show";
    frames(1);
    EXPECT_EQ(updated(), (std::vector<std::string>{"3", "4"}));
    // Entity 2 appeared in none of the lists, yet being left out of the updates does not take it
    // off the show.
    EXPECT_TRUE(entities->has_entity(2));
}

TEST_F(EntityTest, AnEntityWhoseNodeIsDestroyedElsewhereIsForgotten) {
    show(1);
    show(2, kCone, "Default");
    entities->attach_entity(2, 1);
    frames(3);  // quiet frames first: nothing came or went, nothing to look for
    // Goes around hide_entity, so the manager is not told and has to find out for itself that both
    // entities are gone.
    entities->get_entity(1)->node()->destroy();  // takes the attached child with it
    // The node leaves at the end of the first frame, and the second gives the manager an update in
    // which it is gone.
    frames(2);
    EXPECT_FALSE(entities->has_entity(1));
    EXPECT_FALSE(entities->has_entity(2));
    EXPECT_FALSE(entities->hide_entity(1));
    show(3);  // the asset still shows fine
}
