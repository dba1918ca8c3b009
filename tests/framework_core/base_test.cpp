/*
 * Checks how the base component drives a world's clock and its shutdown: pauses and speeds show up
 * as the world's time scale, and a shutdown makes the current procedure leave. A recording
 * procedure writes its enter and leave calls to a journal, from which the shutdown test reads
 * their order and number. That test builds a new world for each kind, because the first request
 * sticks. The final test creates the component from JSON instead, which needs the core components
 * registered first.
 */
#include "framework/core/base_component.h"

#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "engine/core/templates.h"
#include "framework/core/core_components.h"
#include "framework/core/procedure_component.h"
#include "test_support.h"

namespace {

// The journal is borrowed, so it must outlive the procedure, including a leave that runs during
// shutdown. The two leave texts let a test tell a shutdown from an ordinary change.
class OnlyProcedure : public fw::ProcedureBase {
  public:
    explicit OnlyProcedure(std::vector<std::string>* journal) : journal_(journal) {}
    void on_enter(fw::ProcedureOwner&) override { journal_->push_back("enter"); }
    void on_leave(fw::ProcedureOwner&, bool is_shutdown) override {
        journal_->push_back(is_shutdown ? "leave(shutdown)" : "leave");
    }

  private:
    std::vector<std::string>* journal_;
};

class BaseTest : public ::testing::Test {
  protected:
    BaseTest() {
        std::vector<std::unique_ptr<fw::ProcedureBase>> list;
        list.push_back(std::make_unique<OnlyProcedure>(&journal));
        procedures.set_procedures(std::move(list), "OnlyProcedure");
    }
    float scale() const { return world.time().time_scale; }

    std::vector<std::string> journal;  // outlives the world: leave runs while it shuts down
    // The members below are built in this order, and each needs the ones above it: the node comes
    // from the world and the components from the node. They are references, since the world owns
    // what they point to.
    engine::World world;
    engine::Node& root = world.create_node("GameFramework");
    fw::EventComponent& events = root.add_component<fw::EventComponent>();
    fw::ProcedureComponent& procedures = root.add_component<fw::ProcedureComponent>();
    fw::BaseComponent& base = root.add_component<fw::BaseComponent>();
};

TEST_F(BaseTest, PauseStopsGameTimeAndResumeBringsBackThePreviousSpeed) {
    // Starting from 0.5 instead of 1 shows that resuming restores the earlier speed and not simply
    // the normal one.
    base.set_game_speed(0.5f);
    EXPECT_FALSE(base.is_normal_game_speed());
    base.pause_game();
    EXPECT_TRUE(base.is_game_paused());
    EXPECT_EQ(scale(), 0.f);
    const double game_before = world.time().time;
    world.frame(0.1);
    EXPECT_EQ(world.time().time, game_before) << "game time stops";
    base.pause_game();  // a second pause must not forget the speed before the first
    base.resume_game();
    EXPECT_FALSE(base.is_game_paused());
    EXPECT_FLOAT_EQ(scale(), 0.5f);
    base.resume_game();  // not paused: no change
    EXPECT_FLOAT_EQ(scale(), 0.5f);
    base.reset_normal_game_speed();
    EXPECT_TRUE(base.is_normal_game_speed());
}

TEST_F(BaseTest, GameSpeedIsTheTimeScale) {
    // Each pair is the speed asked for and the speed expected; a negative speed is held at 0.
    const std::pair<float, float> cases[] = {{2.f, 2.f}, {0.25f, 0.25f}, {-1.f, 0.f}, {1.f, 1.f}};
    for (auto [asked, got] : cases) {
        base.set_game_speed(asked);
        EXPECT_FLOAT_EQ(base.game_speed(), got) << asked;
        EXPECT_FLOAT_EQ(scale(), got) << asked;
    }
    base.pause_game();
    base.set_game_speed(3.f);
    EXPECT_FALSE(base.is_game_paused()) << "setting a speed while paused unpauses";
    EXPECT_FLOAT_EQ(scale(), 3.f);
}

TEST_F(BaseTest, ShutdownRecordsTheFirstKindAndLeavesTheCurrentProcedure) {
    for (auto type : {fw::ShutdownType::None, fw::ShutdownType::Restart, fw::ShutdownType::Quit}) {
        SCOPED_TRACE(static_cast<int>(type));
        // Declared before the world so that it is still there if a procedure leaves while the
        // world is destroyed.
        std::vector<std::string> j;
        engine::World w;
        auto& r = w.create_node("GameFramework");
        r.add_component<fw::EventComponent>();
        auto& p = r.add_component<fw::ProcedureComponent>();
        auto& b = r.add_component<fw::BaseComponent>();
        std::vector<std::unique_ptr<fw::ProcedureBase>> list;
        list.push_back(std::make_unique<OnlyProcedure>(&j));
        p.set_procedures(std::move(list), "OnlyProcedure");
        // The procedure is entered by the end of this frame, so the shutdown has something to
        // leave.
        w.frame(1.0 / 60);
        EXPECT_FALSE(b.shutdown_requested());
        fwtest::LogCapture log;
        b.shutdown(type);
        EXPECT_TRUE(b.shutdown_requested());
        EXPECT_EQ(b.shutdown_type(), type);
        EXPECT_TRUE(p.is_shut_down());
        // A later request changes nothing and leaves nothing twice.
        b.shutdown(type == fw::ShutdownType::Quit ? fw::ShutdownType::Restart
                                                  : fw::ShutdownType::Quit);
        // The second request is a different kind from the first, Restart after Quit and Quit after
        // the others, so an unchanged type proves that it was ignored. The single info line
        // counted below covers both requests.
        EXPECT_EQ(b.shutdown_type(), type);
        w.frame(1.0 / 60);
        EXPECT_EQ(j, (std::vector<std::string>{"enter", "leave(shutdown)"}));
        EXPECT_EQ(log.count(engine::LogLevel::Info), 1u);
        w.destroy_all();
        w.frame(0);
        EXPECT_EQ(j.size(), 2u) << "destroying after a shutdown leaves no second time";
    }
}

TEST(BaseFields, EditorFlagsComeFromTheTemplate) {
    engine::World world;
    fw::register_core_components(world.registry());
    engine::Node* n = engine::instantiate_template(world, R"({"name": "F", "components": [
        {"type": "BaseComponent", "editor_resource_mode": true,
         "editor_language": "ChineseTraditional"}]})",
                                                   "f.json", nullptr);
    ASSERT_NE(n, nullptr);
    auto* base = world.service<fw::BaseComponent>();
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->editor_resource_mode);
    EXPECT_EQ(base->editor_language, fw::Language::ChineseTraditional);

    fwtest::LogCapture log;
    std::string error;
    // Language names are matched with their case, and a bad value fails the whole template instead
    // of falling back to a default. The error has to name the file.
    EXPECT_EQ(engine::instantiate_template(world, R"({"name": "G", "components": [
        {"type": "BaseComponent", "editor_language": "chinesetraditional"}]})",
                                           "g.json", nullptr, &error),
              nullptr);
    EXPECT_NE(error.find("g.json"), std::string::npos) << error;
}

}  // namespace
