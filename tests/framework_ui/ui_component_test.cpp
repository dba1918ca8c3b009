// UI manager: serial ids and loading, the open/close events, pooled reuse, the group stack
// (cover, pause, refocus, depth), update order, failures, helpers and shutdown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework_core/test_support.h"
#include "ui_fixture.h"

using namespace fw;
using uitest::kDialog;
using uitest::kMenu;
using Lines = std::vector<std::string>;

namespace {

// Adds nothing to the fixture but a suite name of its own. The tests run with the fixture's two
// groups, "UIForm" at depth 0 and "Dialog" at depth 1, and expected texts such as "depth:1:1/1"
// depend on those depths.
class UIComponentTest : public uitest::UIFixture {};

TEST_F(UIComponentTest, OpenReturnsTheSerialIdAtOnceAndOpensOnALaterUpdate) {
    UserData seen;
    // Both opens end in a success event, so the handler filters on serial id 1; without that, the
    // second event with its empty user data would overwrite "mine". The id is a literal because
    // the subscription comes before the call that returns it.
    events->subscribe(OpenUIFormSuccessEventArgs::EventId,
                      [&](EventSender, const GameEventArgs& a) {
                          auto& args = static_cast<const OpenUIFormSuccessEventArgs&>(a);
                          if (args.serial_id == 1) seen = args.user_data;
                      });
    const int first = ui->open_ui_form(kMenu, "UIForm", 0, false, std::string("mine"));
    const int second = ui->open_ui_form(kMenu, "UIForm");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_TRUE(journal.lines.empty()) << "nothing opens inside the call";
    EXPECT_TRUE(ui->is_loading_ui_form(first));
    EXPECT_TRUE(ui->is_loading_ui_form(kMenu));
    EXPECT_FALSE(ui->has_ui_form(kMenu));

    frames(3);
    EXPECT_FALSE(ui->is_loading_ui_form(kMenu));
    EXPECT_EQ(journal.with_prefix("ok:"), (Lines{"ok:1", "ok:2"}));
    EXPECT_EQ(journal.with_prefix("init:"), (Lines{"init:1", "init:2"}));
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(std::any_cast<std::string>(seen), "mine");

    UIForm* form = ui->get_ui_form(first);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->asset_name(), kMenu);
    EXPECT_EQ(&form->group(), ui->get_ui_group("UIForm"));
    EXPECT_EQ(form->node()->parent(), world.find("Framework/UICanvasRoot/UIForm"));
    EXPECT_TRUE(form->logic()->available());
    EXPECT_TRUE(form->logic()->visible());
    // Lookups by asset name answer in opening order: the list starts with the first form, and the
    // single lookup below gives that form too, although the second one is the group's current
    // form.
    EXPECT_EQ(ui->get_ui_forms(kMenu), (std::vector<UIForm*>{form, ui->get_ui_form(second)}));
    EXPECT_EQ(ui->get_ui_form(kMenu), form);
    EXPECT_TRUE(ui->has_ui_form(kMenu));
    EXPECT_EQ(ui->get_ui_group("UIForm")->current_ui_form(), ui->get_ui_form(second));
}

TEST_F(UIComponentTest, ClosedInstancesAreReusedInAnyGroupAndInitRunsOncePerInstance) {
    const int a = open(kDialog, "Dialog");
    engine::Node* first_node = ui->get_ui_form(a)->node();
    ASSERT_TRUE(ui->close_ui_form(a));
    EXPECT_FALSE(ui->has_ui_form(a));
    EXPECT_FALSE(first_node->active_self());
    EXPECT_FALSE(ui->get_ui_form(a));
    EXPECT_EQ(ui->pooled_count(), 1u);
    EXPECT_TRUE(journal.with_prefix("closed:").empty()) << "the close event is queued";
    frames(1);
    EXPECT_EQ(journal.with_prefix("closed:"), Lines{"closed:1:Dialog"});

    const int b = open(kDialog, "UIForm");  // the pooled instance comes back elsewhere
    EXPECT_EQ(ui->get_ui_form(b)->node(), first_node);
    EXPECT_TRUE(first_node->active_self());
    EXPECT_EQ(first_node->parent(), ui->get_ui_group("UIForm")->node());
    const int c = open(kDialog, "Dialog");  // the pool is empty: a second instance
    EXPECT_NE(ui->get_ui_form(c)->node(), first_node);

    // The ids here are 1, 2 and 3. Form 2 took over the instance that was initialised as form 1,
    // so there is no "init:2", while each open has its own "open:" line. Per-open set-up thus
    // belongs in OnOpen, not in OnInit.
    EXPECT_EQ(journal.with_prefix("init:"), (Lines{"init:1", "init:3"}));
    EXPECT_EQ(journal.with_prefix("open:"), (Lines{"open:1", "open:2", "open:3"}));
    EXPECT_FALSE(ui->close_ui_form(a)) << "a closed serial id stays closed";
    EXPECT_FALSE(ui->close_ui_form(42));
}

TEST_F(UIComponentTest, APoolOverCapacityDestroysTheOldestClosedInstance) {
    // Both forms are open at the same time, so they need two instances. Closing a fills the one
    // place; closing b makes two, and a's instance, closed first, is given up.
    ui->instance_capacity = 1;
    const int a = open(kMenu, "UIForm");
    const int b = open(kMenu, "UIForm");
    engine::Node* newest = ui->get_ui_form(b)->node();
    ui->close_ui_form(a);
    ui->close_ui_form(b);
    EXPECT_EQ(ui->pooled_count(), 1u);
    frames(1);  // destroyed nodes leave at the end of the frame
    engine::Node* group = ui->get_ui_group("UIForm")->node();
    // A pooled node stays a child of its group's node, which is why the count is 1 and not 0 with
    // both forms closed.
    ASSERT_EQ(group->child_count(), 1u);
    EXPECT_EQ(group->child(0), newest);
}

TEST_F(UIComponentTest, TheStackCoversRevealsAndOrdersTheFormsOfAGroup) {
    const int a = open(kMenu, "Dialog");
    const int b = open(kDialog, "Dialog");
    UIGroup& dialogs = *ui->get_ui_group("Dialog");
    EXPECT_EQ(dialogs.current_ui_form()->serial_id(), b);
    // Places in a group count from 1 at the bottom. The journal text is id, group depth and place,
    // so "depth:2:1/2" is form 2 in the group of depth 1 at place 2. Opening b leaves a at place
    // 1, so a gets no second depth line.
    EXPECT_EQ(ui->get_ui_form(a)->depth_in_group(), 1);
    EXPECT_EQ(ui->get_ui_form(b)->depth_in_group(), 2);
    EXPECT_TRUE(ui->get_ui_form(a)->covered());
    EXPECT_FALSE(ui->get_ui_form(a)->paused()) << "only a pause-covered form pauses";
    EXPECT_EQ(dialogs.node()->child(1), ui->get_ui_form(b)->node()) << "the top form draws last";
    EXPECT_EQ(journal.with_prefix("cover:"), Lines{"cover:1"});
    EXPECT_EQ(journal.with_prefix("depth:"), (Lines{"depth:1:1/1", "depth:2:1/2"}));

    // Refocusing moves a from the bottom to the top: a is revealed and refocused, b is now
    // covered, and the node order follows the stack.
    ASSERT_TRUE(ui->refocus_ui_form(a));
    EXPECT_EQ(dialogs.current_ui_form()->serial_id(), a);
    EXPECT_EQ(dialogs.node()->child(1), ui->get_ui_form(a)->node());
    EXPECT_EQ(journal.with_prefix("refocus:"), Lines{"refocus:1"});
    EXPECT_EQ(journal.with_prefix("reveal:"), Lines{"reveal:1"});
    EXPECT_EQ(journal.with_prefix("cover:"), (Lines{"cover:1", "cover:2"}));

    ui->close_ui_form(a);
    EXPECT_EQ(dialogs.current_ui_form()->serial_id(), b);
    EXPECT_EQ(journal.with_prefix("reveal:"), (Lines{"reveal:1", "reveal:2"}));
    EXPECT_FALSE(ui->refocus_ui_form(a));
}

TEST_F(UIComponentTest, APauseCoveredFormPausesTheFormsBelowUntilItCloses) {
    const int hud = open(kMenu, "UIForm");
    const int plain = open(kDialog, "UIForm");
    const int pausing = open(kDialog, "UIForm", true);
    EXPECT_TRUE(ui->get_ui_form(hud)->paused());
    EXPECT_TRUE(ui->get_ui_form(plain)->paused());
    EXPECT_FALSE(ui->get_ui_form(pausing)->paused());
    // Pausing runs from the top down: opening form 3 pauses 2 and then 1. Resuming keeps that
    // order, whereas updates run from the bottom up, as "update:1", "update:2" further down shows.
    EXPECT_EQ(journal.with_prefix("pause:"), (Lines{"pause:2", "pause:1"}));

    journal.lines.clear();
    frames(2);
    EXPECT_EQ(journal.with_prefix("update:"), (Lines{"update:3", "update:3"}))
        << "paused forms are not updated";

    ui->close_ui_form(pausing);
    EXPECT_EQ(journal.with_prefix("resume:"), (Lines{"resume:2", "resume:1"}));
    journal.lines.clear();
    frames(1);
    EXPECT_EQ(journal.with_prefix("update:"), (Lines{"update:1", "update:2"}));

    // A paused group pauses all of its forms; other groups go on.
    const int dialog = open(kDialog, "Dialog");
    ui->set_ui_group_pause("UIForm", true);
    journal.lines.clear();
    frames(1);
    EXPECT_EQ(journal.with_prefix("update:"), Lines{"update:" + std::to_string(dialog)});
}

TEST_F(UIComponentTest, GroupsUpdateByDepthAndFormsBottomToTop) {
    // A top form that closes itself during the update does not make the one below it run
    // twice: that one was updated before.
    const int hud = open(kMenu, "UIForm");
    const int dialog_low = open(kMenu, "Dialog");
    const int dialog_top = open(kDialog, "Dialog", false, std::string("close-in-update"));
    journal.lines.clear();
    // open() still finds the top form when it returns, so that form's first update, and with it
    // the close, falls into this one frame. The group of depth 0 goes first, then the dialogs from
    // bottom to top.
    frames(1);
    EXPECT_EQ(journal.with_prefix("update:"),
              (Lines{"update:" + std::to_string(hud), "update:" + std::to_string(dialog_low),
                     "update:" + std::to_string(dialog_top)}));
    EXPECT_FALSE(ui->has_ui_form(dialog_top));
    EXPECT_EQ(ui->get_ui_group("Dialog")->current_ui_form()->serial_id(), dialog_low);
}

TEST_F(UIComponentTest, FailedOpensReportTheirEventAndOpenNothing) {
    files.write("MainGame/Templates/UI/Broken.json",
                R"({"name": "B", "components": [{"type": "NoSuchComponent"}]})");
    files.write("MainGame/Templates/UI/NoLogic.json", R"({"name": "Bare"})");
    files.write("MainGame/Templates/UI/NotJson.json", "{ not json");
    struct Case {
        const char* asset;
        const char* error_part;
    } cases[] = {
        {"Assets/MainGame/Templates/UI/Missing.json", "NotExist"},
        {"Assets/MainGame/Templates/UI/NotJson.json", "AssetError"},
        {"Assets/MainGame/Templates/UI/Broken.json", "cannot be built"},
        {"Assets/MainGame/Templates/UI/NoLogic.json", "no UI form logic"},
    };
    // All four are requested before a frame runs, and each gets an id even though it will fail.
    // The failures are matched to the ids by position below, so the events have to come in request
    // order.
    std::vector<int> ids;
    for (const Case& c : cases) ids.push_back(ui->open_ui_form(c.asset, "UIForm"));
    frames(3);
    const Lines failures = journal.with_prefix("fail:");
    ASSERT_EQ(failures.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // rfind with start 0 is a starts-with test, and the colon after the id keeps id 1 from
        // matching a line for id 10.
        EXPECT_EQ(failures[i].rfind("fail:" + std::to_string(ids[i]) + ":", 0), 0u) << i;
        EXPECT_NE(failures[i].find(cases[i].error_part), std::string::npos) << failures[i];
        EXPECT_FALSE(ui->has_ui_form(ids[i]));
        EXPECT_FALSE(ui->is_loading_ui_form(ids[i]));
    }
    EXPECT_EQ(ui->get_ui_group("UIForm")->node()->child_count(), 0u)
        << "a template without logic is not kept";
    EXPECT_TRUE(journal.with_prefix("ok:").empty());

    // Refused at once, without an event or a serial id.
    EXPECT_EQ(ui->open_ui_form(kMenu, "NoSuchGroup"), -1);
    EXPECT_EQ(ui->open_ui_form("", "UIForm"), -1);
    EXPECT_EQ(ui->loading_count(), 0u);
}

TEST_F(UIComponentTest, ClosingALoadingOpenCancelsIt) {
    const int id = ui->open_ui_form(kMenu, "UIForm");
    // Closing an id that is still loading returns true, unlike an unknown or already closed id.
    // The empty journal at the end shows that a cancelled load runs no hook and sends no success,
    // failure or close event.
    EXPECT_TRUE(ui->close_ui_form(id));
    const int other = ui->open_ui_form(kDialog, "UIForm");
    ui->close_all_loading_ui_forms();
    frames(3);
    EXPECT_FALSE(ui->has_ui_form(id));
    EXPECT_FALSE(ui->has_ui_form(other));
    EXPECT_TRUE(journal.lines.empty());
}

TEST_F(UIComponentTest, AFormClosedInsideItsOpenFiresNoSuccess) {
    // Calls the manager directly, since the fixture's open() expects the form to exist afterwards.
    // The whole journal is compared below, so a success event or a depth line would fail the test.
    const int id = ui->open_ui_form(kMenu, "UIForm", std::string("close-in-open"));
    frames(3);
    EXPECT_FALSE(ui->has_ui_form(id));
    EXPECT_EQ(journal.lines, (Lines{"init:1", "open:1", "close:1", "closed:1:UIForm"}));
    EXPECT_EQ(ui->pooled_count(), 1u);
}

TEST_F(UIComponentTest, CloseAllClosesTopFormsFirstInEveryGroup) {
    open(kMenu, "UIForm");
    open(kDialog, "UIForm");
    open(kDialog, "Dialog");
    journal.lines.clear();
    ui->close_all_loaded_ui_forms();
    // Groups are emptied in depth order, the lower one first, and the forms inside a group from
    // the top down. The hooks run inside the call, without a frame in between.
    EXPECT_EQ(journal.with_prefix("close:"), (Lines{"close:2", "close:1", "close:3"}));
    EXPECT_EQ(ui->ui_form_count(), 0u);
    EXPECT_EQ(ui->get_ui_group("UIForm")->current_ui_form(), nullptr);
}

TEST_F(UIComponentTest, DestroyingTheFrameworkClosesOpenFormsAsAShutdown) {
    open(kMenu, "UIForm");
    open(kDialog, "Dialog");
    journal.lines.clear();
    // After this the fixture's pointer to the manager leads into a destroyed tree, so the checks
    // read just the journal.
    framework->destroy();
    frames(1);
    EXPECT_EQ(journal.with_prefix("close:"), (Lines{"close:1:shutdown", "close:2:shutdown"}));
    EXPECT_TRUE(journal.with_prefix("closed:").empty()) << "no events during a shutdown";
}

TEST_F(UIComponentTest, AFormDestroyedFromOutsideIsForgotten) {
    const int a = open(kMenu, "UIForm");
    const int b = open(kDialog, "UIForm");
    // Destroys the node without going through the manager. In the next frame the manager drops
    // form 2 from its stack and reveals form 1, but OnClose must not run on logic that is gone.
    ui->get_ui_form(b)->node()->destroy();
    journal.lines.clear();
    frames(1);
    EXPECT_FALSE(ui->has_ui_form(b));
    EXPECT_EQ(ui->get_ui_group("UIForm")->current_ui_form()->serial_id(), a);
    EXPECT_EQ(journal.with_prefix("reveal:"), Lines{"reveal:1"});
    EXPECT_TRUE(journal.with_prefix("close:").empty()) << "no hooks on destroyed logic";
}

// Groups from a scene template, with the game's helper class named by its type.
class UIGroupsFromTemplate : public uitest::UIFixture {
  protected:
    // Replaces the fixture's SetUp, so record() is not run and the journal holds helper lines
    // alone. The journal service and the type names must be in place before the template is built,
    // because the groups are created then and their helpers write the first depths.
    void SetUp() override {
        world.set_service<uitest::Journal>(&journal);
        world.registry().add<uitest::RecordingHelper>("RecordingHelper");
        fw::register_ui_components(world.registry());
        world.registry().add<EventComponent>("EventComponent");
        const char* scene = R"({"name": "Framework", "components": [
            {"type": "EventComponent"},
            {"type": "UIComponent", "group_helper": "RecordingHelper", "instance_capacity": 4,
             "groups": [{"name": "Tips", "depth": 2}, "UIForm", {"name": "Dialog", "depth": 1}]}],
            "children": [{"name": "UICanvasRoot"}]})";
        framework = engine::instantiate_template(world, scene, "scene", nullptr);
        ASSERT_NE(framework, nullptr);
        ui = world.service<UIComponent>();
        ASSERT_NE(ui, nullptr);
    }
};

TEST_F(UIGroupsFromTemplate, HelpersGetTheDepthAndGroupNodesFollowIt) {
    EXPECT_EQ(ui->instance_capacity, 4u);
    // Helpers are called in the order of the template, and the plain string "UIForm" makes a group
    // of depth 0. The nodes and the list of groups are sorted by depth instead.
    EXPECT_EQ(journal.lines, (Lines{"helper:Tips:2", "helper:UIForm:0", "helper:Dialog:1"}));
    engine::Node* root = world.find("Framework/UICanvasRoot");
    ASSERT_NE(root, nullptr);
    auto names = [&] {
        Lines out;
        for (engine::Node* n : root->children()) out.push_back(n->name());
        return out;
    };
    EXPECT_EQ(names(), (Lines{"UIForm", "Dialog", "Tips"}));
    std::vector<std::string> by_depth;
    for (UIGroup* g : ui->get_all_ui_groups()) by_depth.push_back(g->name());
    EXPECT_EQ(by_depth, (Lines{"UIForm", "Dialog", "Tips"}));
    EXPECT_NE(dynamic_cast<uitest::RecordingHelper*>(ui->get_ui_group("Dialog")->helper()),
              nullptr);

    ui->set_ui_group_depth("UIForm", 5);
    EXPECT_EQ(journal.lines.back(), "helper:UIForm:5");
    EXPECT_EQ(names(), (Lines{"Dialog", "Tips", "UIForm"}));
}

TEST_F(UIGroupsFromTemplate, DepthsBeyondTheRangeAreRefused) {
    // Both limits belong to the range: 10000 and -10000 are accepted, and the next value outward
    // is refused, as are values far outside.
    const struct {
        int depth;
        bool accepted;
    } cases[] = {{10000, true},   {10001, false},    {-10000, true},
                 {-10001, false}, {21474837, false}, {-21474837, false}};
    for (const auto& c : cases) {
        const std::string scene = R"({"components": [{"type": "UIComponent", "groups": [)"
                                  R"({"name": "Deep", "depth": )" +
                                  std::to_string(c.depth) + "}]}]}";
        std::string error;
        engine::Node* node = engine::instantiate_template(world, scene, "S.json", nullptr, &error);
        EXPECT_EQ(node != nullptr, c.accepted) << c.depth;
        if (node) node->destroy();
        if (c.accepted) continue;
        EXPECT_NE(error.find("UI group 'Deep' depth " + std::to_string(c.depth) +
                             " is out of range (-10000 to 10000)"),
                  std::string::npos)
            << error;
    }
    fwtest::LogCapture log;
    ui->set_ui_group_depth("Dialog", 10001);
    EXPECT_EQ(ui->get_ui_group("Dialog")->depth(), 1);
    // This is still the line written in SetUp, where "Dialog" was the last group made. The "Deep"
    // components above name no helper type and added nothing to the journal.
    EXPECT_EQ(journal.lines.back(), "helper:Dialog:1") << "the helper never saw the depth";
    EXPECT_TRUE(log.has_part(engine::LogLevel::Error, "out of range"));
    EXPECT_FALSE(ui->add_ui_group("Far", -10001));
    EXPECT_FALSE(ui->has_ui_group("Far"));
}

TEST_F(UIGroupsFromTemplate, BadGroupConfigurationIsAClearTemplateError) {
    for (const char* groups : {R"(["A", "A"])", R"([{"name": "A", "layer": 1}])", R"(3)"}) {
        const std::string scene =
            std::string(R"({"components": [{"type": "UIComponent", "groups": )") + groups + "}]}";
        std::string error;
        EXPECT_EQ(engine::instantiate_template(world, scene, "bad", nullptr, &error), nullptr)
            << groups;
        EXPECT_NE(error.find("groups"), std::string::npos) << error;
    }
}

TEST_F(UIComponentTest, AnUnknownHelperTypeFallsBackToTheBaseHelper) {
    engine::Node& other = world.create_node("Other");
    auto& manager = other.add_component<UIComponent>();
    // The type name has to be set before the group is added, since the group gets its helper then.
    manager.group_helper_type = "NoSuchHelper";
    EXPECT_TRUE(manager.add_ui_group("G", 3));
    const auto* helper = manager.get_ui_group("G")->helper();
    ASSERT_NE(helper, nullptr);
    // typeid gives the exact type of the object, so a derived helper would not pass here as it
    // would with dynamic_cast.
    EXPECT_EQ(typeid(*helper), typeid(UIGroupHelper));
}

}  // namespace
