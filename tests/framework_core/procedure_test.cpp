/*
 * Checks how procedures, the states of one state machine, are started, updated, changed and shut
 * down. The test procedures write their hooks to a shared journal, which is compared with the
 * exact order expected. In the fixture, build() hands over the list, the first frame inits and
 * enters, and later frames update. Changes are asked for from inside a hook or directly on the
 * machine. The typed data and the names are checked without a world.
 */
#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "framework/core/base_component.h"
#include "framework/core/event.h"
#include "framework/core/procedure_component.h"
#include "test_support.h"

namespace {

using Journal = std::vector<std::string>;

// A procedure that writes its hooks to a journal: "Name.enter", "Name.leave(shutdown)" ...
class Recording : public fw::ProcedureBase {
public:
    // The journal is borrowed and has to outlive the procedure, which writes to it up to
    // on_destroy.
    explicit Recording(Journal* journal) : journal_(journal) {}
    void on_init(fw::ProcedureOwner&) override { note("init"); }
    void on_enter(fw::ProcedureOwner&) override { note("enter"); }
    void on_update(fw::ProcedureOwner& fsm, float elapse, float real) override {
        last_elapse = elapse;
        last_real = real;
        ++updates;
        // Runs last, so the update is already counted when the callback asks for a change of
        // procedure.
        if (on_update_do) on_update_do(fsm);
    }
    void on_leave(fw::ProcedureOwner&, bool is_shutdown) override {
        note(is_shutdown ? "leave(shutdown)" : "leave");
    }
    void on_destroy(fw::ProcedureOwner&) override { note("destroy"); }

    std::function<void(fw::ProcedureOwner&)> on_update_do;
    // Starts at -1 so that "never updated" differs from the 0 game seconds of a paused frame.
    float last_elapse = -1, last_real = -1;
    int updates = 0;

protected:
    // name() gives the class of the actual object, so this shared code writes
    // "MenuProcedure.enter" for a menu.
    void note(const char* hook) { journal_->push_back(name() + "." + hook); }
    Journal* journal_;
};

class LunchProcedure : public Recording {
public:
    using Recording::Recording;
    // Defined further down, because its body names MenuProcedure, which is not declared yet at
    // this point.
    void go_menu(fw::ProcedureOwner& fsm);
};

class MenuProcedure : public Recording {
public:
    using Recording::Recording;
    // Lets a caller outside the class ask for a change by type; go_named does the same by name.
    template <class T>
    void go(fw::ProcedureOwner& fsm) {
        ChangeState<T>(fsm);
    }
    void go_named(fw::ProcedureOwner& fsm, std::string_view name) { ChangeState(fsm, name); }
};

class GameProcedure : public Recording {
public:
    using Recording::Recording;
};

void LunchProcedure::go_menu(fw::ProcedureOwner& fsm) { ChangeState<MenuProcedure>(fsm); }

class Ping : public fw::GameEventArgs {
public:
    static constexpr int EventId = fw::event_id_of("Ping");
    int Id() const override { return EventId; }
    void Clear() override {}
};

class ProcedureTest : public ::testing::Test {
protected:
    void build(std::string entrance = "LunchProcedure") {
        std::vector<std::unique_ptr<fw::ProcedureBase>> list;
        auto l = std::make_unique<LunchProcedure>(&journal);
        auto m = std::make_unique<MenuProcedure>(&journal);
        auto g = std::make_unique<GameProcedure>(&journal);
        // The raw pointers are taken before the unique_ptrs are moved. A move hands over ownership
        // but leaves the objects where they are, so the pointers hold as long as the list is kept.
        lunch = l.get();
        menu = m.get();
        game = g.get();
        list.push_back(std::move(l));
        list.push_back(std::move(m));
        list.push_back(std::move(g));
        procedures.set_procedures(std::move(list), std::move(entrance));
    }
    void frame(double seconds = 1.0 / 60) { world.frame(seconds); }

    Journal journal;  // outlives the world: procedures write to it while it shuts down
    engine::World world;
    // Members are initialized in the order of declaration, so the world and this node have to
    // stand above the components that are added to it.
    engine::Node& root = world.create_node("GameFramework");
    fw::EventComponent& events = root.add_component<fw::EventComponent>();
    fw::FsmComponent& fsms = root.add_component<fw::FsmComponent>();
    fw::ProcedureComponent& procedures = root.add_component<fw::ProcedureComponent>();
    fw::BaseComponent& base = root.add_component<fw::BaseComponent>();
    LunchProcedure* lunch = nullptr;
    MenuProcedure* menu = nullptr;
    GameProcedure* game = nullptr;
};

TEST_F(ProcedureTest, FirstFrameInitsEveryProcedureThenEntersTheEntrance) {
    build();
    EXPECT_EQ(procedures.current_procedure(), nullptr);
    frame();
    // Inits follow the order of the list, and all of them come before the one enter.
    EXPECT_EQ(journal, (Journal{"LunchProcedure.init", "MenuProcedure.init", "GameProcedure.init",
                                "LunchProcedure.enter"}));
    EXPECT_EQ(procedures.current_procedure(), lunch);
    EXPECT_EQ(fsms.procedure_fsm(), procedures.fsm());
    EXPECT_EQ(fsms.procedure_fsm()->current_state(), lunch);
}

TEST_F(ProcedureTest, UpdateGetsGameAndRealSecondsOfTheFrame) {
    build();
    frame();
    // At half speed a frame of 0.1 seconds gives 0.05 game seconds and still 0.1 real ones; a
    // pause gives 0 and 0.1.
    base.set_game_speed(0.5f);
    frame(0.1);
    EXPECT_FLOAT_EQ(lunch->last_elapse, 0.05f);
    EXPECT_FLOAT_EQ(lunch->last_real, 0.1f);
    base.pause_game();
    frame(0.1);
    EXPECT_FLOAT_EQ(lunch->last_elapse, 0.f);
    EXPECT_FLOAT_EQ(lunch->last_real, 0.1f);
    // The time counts game seconds: 0.05 from the slowed frame and 0 from the paused one. The
    // first frame, which entered the procedure, adds nothing.
    EXPECT_NEAR(procedures.current_procedure_time(), 0.05f, 1e-6);
}

TEST_F(ProcedureTest, ChangeRunsTheOldLeaveBeforeTheNewEnter) {
    build();
    frame();
    journal.clear();
    // Asked for during an update, the change is complete by the end of the same frame.
    lunch->on_update_do = [&](fw::ProcedureOwner& fsm) { lunch->go_menu(fsm); };
    frame(0.1);
    EXPECT_EQ(journal, (Journal{"LunchProcedure.leave", "MenuProcedure.enter"}));
    EXPECT_EQ(procedures.current_procedure(), menu);
    // The 0.1 seconds of the frame that made the change are not credited to the new procedure.
    EXPECT_EQ(procedures.current_procedure_time(), 0.f);
    EXPECT_EQ(menu->updates, 0);  // the new procedure updates from the next frame on
    frame();
    EXPECT_EQ(menu->updates, 1);

    journal.clear();
    menu->on_update_do = [&](fw::ProcedureOwner& fsm) { menu->go_named(fsm, "GameProcedure"); };
    frame();
    EXPECT_EQ(journal, (Journal{"MenuProcedure.leave", "GameProcedure.enter"}));
}

TEST_F(ProcedureTest, ChangeToAProcedureNotInTheListLogsAndStays) {
    fwtest::LogCapture log;
    build();
    frame();
    // The menu is not the current procedure; it only passes the request on to the machine it is
    // given.
    menu->go_named(*procedures.fsm(), "NoSuchProcedure");
    EXPECT_EQ(procedures.current_procedure(), lunch);
    EXPECT_TRUE(log.has_part(engine::LogLevel::Error, "NoSuchProcedure"));
}

TEST_F(ProcedureTest, ShutdownRunsTheCurrentLeaveWithTheFlagOnce) {
    build();
    frame();
    journal.clear();
    base.shutdown(fw::ShutdownType::Restart);
    base.shutdown(fw::ShutdownType::Quit);  // the first request stands
    procedures.shutdown();
    // Only the current procedure gets a leave, while all three get a destroy, in the order of the
    // list.
    EXPECT_EQ(journal, (Journal{"LunchProcedure.leave(shutdown)", "LunchProcedure.destroy",
                                "MenuProcedure.destroy", "GameProcedure.destroy"}));
    EXPECT_TRUE(base.shutdown_requested());
    EXPECT_EQ(base.shutdown_type(), fw::ShutdownType::Restart);
    EXPECT_EQ(procedures.current_procedure(), nullptr);
    // on_destroy is a hook and not the destructor. The objects have to survive the shutdown, since
    // lunch is still read here and after the next frame.
    const int updates = lunch->updates;
    frame();
    EXPECT_EQ(lunch->updates, updates);
    root.destroy();  // no second leave when the framework goes away
    EXPECT_EQ(journal.size(), 4u);
}

TEST_F(ProcedureTest, ChangeDuringTheShutdownLeaveIsIgnored) {
    fwtest::LogCapture log;
    class Stubborn : public Recording {
    public:
        using Recording::Recording;
        void on_leave(fw::ProcedureOwner& fsm, bool is_shutdown) override {
            // Notes the leave first, then asks for a change. The journal below has no
            // "GameProcedure.enter", so the request had no effect.
            Recording::on_leave(fsm, is_shutdown);
            ChangeState<GameProcedure>(fsm);
        }
    };
    std::vector<std::unique_ptr<fw::ProcedureBase>> list;
    list.push_back(std::make_unique<Stubborn>(&journal));
    list.push_back(std::make_unique<GameProcedure>(&journal));
    procedures.set_procedures<Stubborn>(std::move(list));
    // Enters the entrance at once, without waiting for a frame of the world.
    ASSERT_TRUE(procedures.start());
    journal.clear();
    procedures.shutdown();
    EXPECT_EQ(journal, (Journal{"Stubborn.leave(shutdown)", "Stubborn.destroy", "GameProcedure.destroy"}));
    EXPECT_TRUE(log.has_part(engine::LogLevel::Warning, "ignored"));
}

TEST_F(ProcedureTest, DestroyingTheFrameworkLeavesWithTheShutdownFlag) {
    build();
    frame();
    journal.clear();
    // Nobody called shutdown() here, so the flag has to come from the teardown itself.
    root.destroy();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.front(), "LunchProcedure.leave(shutdown)");
}

TEST_F(ProcedureTest, EntranceByTypeAndInvalidEntrances) {
    {
        build();  // entrance by type overrides the name
        std::vector<std::unique_ptr<fw::ProcedureBase>> list;
        list.push_back(std::make_unique<LunchProcedure>(&journal));
        list.push_back(std::make_unique<MenuProcedure>(&journal));
        procedures.set_procedures<MenuProcedure>(std::move(list));
        frame();
        // Compared by name, because the pointers kept by build() belong to the first list, not to
        // this one.
        EXPECT_EQ(procedures.current_procedure()->name(), "MenuProcedure");
    }
    for (const char* bad : {"", "Nope"}) {
        fwtest::LogCapture log;
        // Each entrance gets a world and a component of its own, so nothing carries over from the
        // case before.
        engine::World w;
        auto& p = w.create_node("F").add_component<fw::ProcedureComponent>();
        std::vector<std::unique_ptr<fw::ProcedureBase>> list;
        list.push_back(std::make_unique<GameProcedure>(&journal));
        p.set_procedures(std::move(list), bad);
        w.frame(1.0 / 60);
        w.frame(1.0 / 60);
        EXPECT_EQ(p.current_procedure(), nullptr) << bad;
        EXPECT_EQ(log.count(engine::LogLevel::Error), 2u) << bad;  // logged once, not per frame
    }
}

TEST_F(ProcedureTest, QueuedEventsReachHandlersBeforeProceduresUpdate) {
    build();
    frame();
    events.subscribe(Ping::EventId,
                     [&](fw::EventSender, const fw::GameEventArgs&) { journal.push_back("ping"); });
    lunch->on_update_do = [&](fw::ProcedureOwner&) { journal.push_back("update"); };
    journal.clear();
    // Fired between two frames, the event waits in the queue. The next frame delivers it before
    // the procedures update, so "ping" comes first.
    events.fire(nullptr, events.acquire<Ping>());
    frame();
    EXPECT_EQ(journal, (Journal{"ping", "update"}));
}

TEST(ProcedureData, TypedValuesWithHasGetSetRemove) {
    // Declared before the machine and so destroyed after it, as its procedure keeps a pointer to
    // the journal.
    Journal journal;
    std::vector<std::unique_ptr<fw::ProcedureBase>> list;
    list.push_back(std::make_unique<GameProcedure>(&journal));
    fw::Fsm fsm("Procedure", std::move(list));
    auto object = std::make_shared<int>(42);

    fsm.set_data("UserData.GAME_LEVEL", 9999);
    fsm.set_data("Speed", 1.5f);
    fsm.set_data("NextScene", "Game");  // a literal is text, not bool
    fsm.set_data("Won", true);
    // The type is given explicitly so that the pointer is stored wrapped as UserData. Reading
    // takes two steps: get_data for the wrapper, then any_cast for the exact pointer type inside.
    fsm.set_data<fw::UserData>("Owner", object);

    EXPECT_EQ(fsm.get_data<int>("UserData.GAME_LEVEL"), 9999);
    EXPECT_EQ(fsm.get_data<float>("Speed"), 1.5f);
    EXPECT_EQ(fsm.get_data<std::string>("NextScene"), "Game");
    EXPECT_EQ(fsm.get_data<bool>("Won"), true);
    auto held = fsm.get_data<fw::UserData>("Owner");
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(std::any_cast<std::shared_ptr<int>>(*held), object);

    // Reads are exact: another type or a missing name gives nothing.
    EXPECT_FALSE(fsm.get_data<float>("UserData.GAME_LEVEL").has_value());
    EXPECT_FALSE(fsm.get_data<bool>("NextScene").has_value());
    EXPECT_FALSE(fsm.get_data<int>("Missing").has_value());
    // get_or gives the fallback 7 where get_data gives an empty optional.
    EXPECT_EQ(fsm.data().get_or<int>("Missing", 7), 7);

    fsm.set_data("UserData.GAME_LEVEL", 3);  // overwrite
    EXPECT_EQ(fsm.get_data<int>("UserData.GAME_LEVEL"), 3);
    EXPECT_TRUE(fsm.has_data("Won"));
    EXPECT_TRUE(fsm.remove_data("Won"));
    EXPECT_FALSE(fsm.has_data("Won"));
    EXPECT_FALSE(fsm.remove_data("Won"));
}

TEST(ProcedureNames, ClassNameWithoutNamespace) {
    Journal journal;
    GameProcedure p(&journal);
    // The class sits in an unnamed namespace, and no trace of that may show in the name.
    EXPECT_EQ(p.name(), "GameProcedure");
}

}  // namespace
