// Entities: process-wide ids, the placement parameters and their dictionary, the particle
// countdown on game time, the pop-up effects on real time, and hiding by group.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/components.h"
#include "engine/render/renderer.h"
#include "game/core/utility_ext.h"
#include "game/level/entity_base.h"
#include "game/level/entity_extension.h"
#include "game/level/particle_entity.h"
#include "game/level/sample_entity.h"
#include "platform/tween.h"
#include "test_support.h"

using namespace game;
namespace Ext = game::EntityExtension;
using Const::EntityGroup;

namespace {

// The fixed step makes times countable in frames: one second is 60 of them.
constexpr double kEntityFrame = 1.0 / 60;

// The framework's event pool, resources and entities over a temporary assets folder with
// an effect template, a money template with a text label, and a car template, with GF.
struct EntityWorld {
    // The order matters: the tween manager is built from the world, so it is declared after it and
    // destroyed before it. The folder outlives both.
    game_test::TempFolder folder;
    engine::World world;
    tween::TweenManager tweens{world};
    fw::EventComponent* events = nullptr;
    fw::EntityComponent* entities = nullptr;

    EntityWorld() {
        app::register_all_components(world.registry());
        // The particle system sits on an inactive child on purpose, so that the sorting test shows
        // inactive systems are reached too.
        Write("MainGame/Templates/Entity/Effect/Smoke.json",
              R"({"name": "Smoke", "children": [{"name": "Puff", "active": false,
                  "components": [{"type": "ParticleSystem"}]}]})");
        Write("MainGame/Templates/Entity/Effect/EmojiHeartBreak.json", R"({"name": "Heart"})");
        // The label starts as "0", so an amount seen later cannot have come from the template.
        Write("MainGame/Templates/Entity/Effect/Money.json",
              R"({"name": "Money", "children": [{"name": "Label",
                  "components": [{"type": "TextMesh", "text": "0"}]}]})");
        Write("MainGame/Templates/Entity/Cars/Car1.json",
              R"({"name": "Car", "children": [{"name": "Body"}]})");
        world.set_service<tween::TweenManager>(&tweens);
        engine::Node& root = world.create_node("Framework");
        world.begin_batch();
        events = &root.add_component<fw::EventComponent>();
        auto& resources = root.add_component<fw::ResourceComponent>();
        // Mode and root are set before the batch ends, and so before anything can be loaded.
        resources.set_mode(fw::ResourceMode::Package);
        resources.set_root(folder.path());
        entities = &root.add_component<fw::EntityComponent>();
        world.end_batch();
        // Every group the tests show into has to be added here. HideGroup later passes the plain
        // string "UnRecycle", which must equal the name added for that value.
        for (EntityGroup g : {EntityGroup::Default, EntityGroup::Effect, EntityGroup::Cars,
                              EntityGroup::Level, EntityGroup::UnRecycle})
            entities->add_entity_group(std::string(Const::Name(g)));
        // Shows that give the logic as a string, such as "SampleEntity", depend on this registry;
        // a name it does not hold is refused.
        Ext::RegisterEntityLogics(entities->logic_registry());
        // Comes last, when the event, resource and entity components are already on the root.
        game_test::StartGF(world, root);
    }
    ~EntityWorld() {
        // The nodes go while the tween manager and the folder still exist, since members are
        // destroyed only after this body. The frame of zero length then runs without moving time
        // on.
        world.destroy_all();
        world.frame(0);
    }

    void Write(const std::string& relative, const std::string& text) {
        const auto p = std::filesystem::path(folder.path()) / relative;
        // An ofstream does not create missing directories, so without this the template would
        // silently not be written.
        std::filesystem::create_directories(p.parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // loader opens the file.
        std::ofstream(p) << text;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kEntityFrame);
    }
    // Runs frames until the entity is shown (at most a second); false if it never is.
    bool WaitShown(int id) {
        // Stops at the first frame that has the entity, so a countdown measured afterwards starts
        // close to the show. If it is there already, no frame is run.
        for (int i = 0; i < 60 && !entities->has_entity(id); ++i) world.frame(kEntityFrame);
        return entities->has_entity(id);
    }
    // Runs frames for `seconds` of real time.
    void Run(double seconds) { Frames(static_cast<int>(seconds / kEntityFrame + 0.5)); }
    template <class T>
    T* Logic(int id) {
        fw::Entity* e = entities->get_entity(id);
        // Null when the id is not shown, or when its logic is of another type.
        return e ? dynamic_cast<T*>(e->logic()) : nullptr;
    }
};

const std::string kSmoke = UtilityExt::Path::GetEntityPath("Effect/Smoke");
const std::string kCar = UtilityExt::Path::GetEntityPath("Cars/Car1");

}  // namespace

// The counter starts with the process, so the first id is checked in a fresh one.
TEST(EntityIdsDeathTest, FirstIdsOfTheProcessAreOneAndTwoEvenWhenTheFirstNeverLoads) {
    // The threadsafe style starts the test program anew for the child, so the id counter begins
    // afresh. A plain fork would inherit the ids already used by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            EntityWorld w;
            const int missing = Ext::ShowEntity<SampleEntity>(
                *w.entities, UtilityExt::Path::GetEntityPath("Nothing"), EntityGroup::Default, {});
            const int car = Ext::ShowEntity(*w.entities, kCar, "SampleEntity", EntityGroup::Cars,
                                            fw::make_params());
            const bool shown = w.WaitShown(car) && !w.entities->has_entity(missing);
            std::exit(missing == 1 && car == 2 && shown ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(EntityIds, FollowEachOtherAndAreNeverReused) {
    EntityWorld w;
    // Takes a number without showing anything. If a is 5, the two shows below must get 6 and 7.
    const int a = Ext::GenerateEntityId(*w.entities);
    const int b = Ext::ShowEntity<SampleEntity>(*w.entities, kCar, EntityGroup::Cars, {});
    ASSERT_TRUE(w.WaitShown(b));
    Ext::HideEntitySafe(*w.entities, b);
    // The same asset again reuses the pooled instance under a new id.
    const int c = Ext::ShowEntity(*w.entities, kCar, "SampleEntity", EntityGroup::Cars, {});
    // Compared with a and not with fixed numbers, because earlier tests in the same process have
    // already moved the counter on.
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, a + 2);
    EXPECT_TRUE(w.WaitShown(c));
}

TEST(EntityIds, UnknownLogicNameIsRefusedAndTheIdIsNeverShown) {
    EntityWorld w;
    game_test::LogCapture log;
    const int id = Ext::ShowEntity(*w.entities, kCar, "NoSuchEntity", EntityGroup::Cars, {});
    // A few frames give a wrongly accepted show the time to appear. The returned id is still
    // positive: a refused show uses up a number as well.
    w.Frames(5);
    EXPECT_GT(id, 0);
    EXPECT_FALSE(w.entities->has_entity(id));
    EXPECT_FALSE(w.entities->is_loading_entity(id));
}

TEST(EntityBaseShow, PlacesTheEntityAndHidingClearsTheCallersDictionary) {
    EntityWorld w;
    auto parms = fw::make_params();
    parms->set("position", engine::Vec3(1, 2, 3));
    // Euler angles in degrees: 90 about y turns the z axis onto the x axis, which is what the
    // direction check below measures.
    parms->set("rotation", engine::Vec3(0, 90, 0));
    parms->set("localScale", engine::Vec3(2));
    parms->set("layer", std::string("Shop"));
    // Not a placement value. It rides along in the dictionary and has to be gone after the hide
    // like the others.
    parms->set("CarData", 7);
    const int id = Ext::ShowEntity<SampleEntity>(*w.entities, kCar, EntityGroup::UnRecycle, parms);
    ASSERT_TRUE(w.WaitShown(id));

    auto* logic = w.Logic<SampleEntity>(id);
    ASSERT_NE(logic, nullptr);
    EXPECT_EQ(logic->EntityParms(), parms);  // the very dictionary, not a copy
    engine::Node& n = logic->node();
    EXPECT_NEAR(glm::distance(n.position(), engine::Vec3(1, 2, 3)), 0, 1e-5);
    EXPECT_NEAR(glm::distance(n.rotation() * engine::Vec3(0, 0, 1), engine::Vec3(1, 0, 0)), 0,
                1e-5);
    EXPECT_EQ(n.local_scale(), engine::Vec3(2));
    const int shop = w.world.layers().find("Shop");
    // Guards the layer checks below, which could otherwise agree on the index of a layer that was
    // not found.
    ASSERT_GE(shop, 0);
    EXPECT_EQ(n.layer(), shop);
    // The layer is applied to the children too, not only to the entity's root node.
    EXPECT_EQ(n.find("Body")->layer(), shop);

    Ext::HideEntitySafe(*w.entities, logic);
    EXPECT_FALSE(w.entities->has_entity(id));
    // The dictionary is shared, so hiding empties the caller's own object. A caller who wants to
    // show again with the same values must fill a new one.
    EXPECT_EQ(parms->size(), 0u);
    // The logic and its node are read after the hide, with no frame run in between, so the
    // instance must still exist at this point.
    EXPECT_EQ(logic->EntityParms(), nullptr);
    EXPECT_NE(n.find("Body")->layer(), shop);  // the template's own layer is back
}

TEST(EntityHide, SafeHidesIgnoreWhatIsNotThere) {
    EntityWorld w;
    game_test::LogCapture log;
    const int loading = Ext::ShowEntity<SampleEntity>(*w.entities, kCar, EntityGroup::Cars, {});
    // No frame has run since the show, so the entity is still loading and the hide below meets a
    // pending show.
    ASSERT_TRUE(w.entities->is_loading_entity(loading));
    Ext::HideEntitySafe(*w.entities, loading);  // cancels the show
    EXPECT_FALSE(w.WaitShown(loading));
    Ext::HideEntitySafe(*w.entities, loading);  // hidden already
    Ext::HideEntitySafe(*w.entities, 12345);    // never valid
    // The cast gives the null a type and so picks the overload that takes a logic pointer.
    Ext::HideEntitySafe(*w.entities, static_cast<const fw::EntityLogic*>(nullptr));
    // gtest evaluates the streamed message only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front().second;
}

TEST(ParticleEntityCountdown, RunsOnGameTime) {
    struct Case {
        const char* what;
        std::function<void(fw::ParamDict&)> parms;
        float time_scale;
        double still_shown_at, hidden_by;  // real seconds after the show; < 0: never hidden
    };
    const Case cases[] = {
        {"default delay of 2 s", [](fw::ParamDict&) {}, 1, 1.9, 2.1},
        {"HideDelay 0.5", [](fw::ParamDict& p) { p.set("HideDelay", 0.5f); }, 1, 0.4, 0.6},
        {"AutoHide false stays", [](fw::ParamDict& p) { p.set("AutoHide", false); }, 1, 5, -1},
        {"half speed doubles the delay", [](fw::ParamDict&) {}, 0.5f, 3.9, 4.1},
        {"paused game stops the countdown", [](fw::ParamDict&) {}, 0, 5, -1},
    };
    // Each case gets its own world, so no time scale, pooled instance or dictionary carries over
    // to the next.
    for (const Case& c : cases) {
        EntityWorld w;
        auto parms = fw::make_params();
        c.parms(*parms);
        const int id =
            Ext::ShowEntity<ParticleEntity>(*w.entities, kSmoke, EntityGroup::Effect, parms);
        ASSERT_TRUE(w.WaitShown(id)) << c.what;
        // Set only after the show, so loading runs at normal speed in every case.
        w.world.time().time_scale = c.time_scale;
        // Each pair of times brackets the expected moment by 0.1 s. At half speed the 2 s delay
        // lasts 2 / 0.5 = 4 s, so the effect must be there at 3.9 and gone by 4.1.
        w.Run(c.still_shown_at);
        EXPECT_TRUE(w.entities->has_entity(id)) << c.what;
        // For the cases that never hide, 5 s stands in for never: more than twice the default
        // delay.
        if (c.hidden_by < 0) continue;
        w.Run(c.hidden_by - c.still_shown_at);
        EXPECT_FALSE(w.entities->has_entity(id)) << c.what;
    }
}

TEST(ParticleEntityCountdown, RestartsAtEveryShowAndSortsEveryParticleSystem) {
    EntityWorld w;
    auto parms = fw::make_params();
    parms->set("SortLayer", 42);
    parms->set("HideDelay", 1.f);
    int first = Ext::ShowEntity<ParticleEntity>(*w.entities, kSmoke, EntityGroup::Effect, parms);
    ASSERT_TRUE(w.WaitShown(first));
    auto* logic = w.Logic<ParticleEntity>(first);
    auto* puff = logic->node().find("Puff")->get_component<engine::ParticleSystem>();
    EXPECT_EQ(puff->sorting_order, 42);  // inactive systems too
    w.Run(1.1);
    ASSERT_FALSE(w.entities->has_entity(first));

    // The pooled instance shown again counts the default delay from its new show.
    const int second = Ext::ShowEntity<ParticleEntity>(*w.entities, kSmoke, EntityGroup::Effect,
                                                       fw::make_params());
    ASSERT_TRUE(w.WaitShown(second));
    // The same logic pointer proves the instance came from the pool. With a new instance, the
    // default values checked below would prove nothing.
    EXPECT_EQ(w.Logic<ParticleEntity>(second), logic);
    // The first show set 1 s, so a value left over from it would be noticed here.
    EXPECT_FLOAT_EQ(logic->hideDelay, ParticleEntity::kDefaultHideDelay);
    EXPECT_TRUE(logic->autoHide);
}

TEST(PopEmoji, GrowsAndMovesOnRealTimeThenHides) {
    EntityWorld w;
    const engine::Vec3 start(0, 0, 0), end(0, 1, 0);
    const int id = Ext::ShowPopEmoji(*w.entities, "EmojiHeartBreak", start, end, 1);
    ASSERT_TRUE(w.WaitShown(id));
    engine::Node& n = w.Logic<ParticleEntity>(id)->node();
    // After one frame of a one-second growth the scale is about 1/60, or 0.017.
    EXPECT_LT(n.local_scale().x, 0.1f);  // grown from nothing for one frame
    w.world.time().time_scale = 0;       // the game's auto-hide stands still; the pop-up does not
    // 1.05 s lies after the one-second move and before the end of the 0.2 s rest. The next run
    // brings the total to 1.25 s, past the 1.2 s at which the pop-up hides.
    w.Run(1.05);
    EXPECT_NEAR(n.local_scale().x, 1, 1e-4);
    EXPECT_NEAR(glm::distance(n.position(), end), 0, 1e-4);
    EXPECT_TRUE(w.entities->has_entity(id));  // resting 0.2 s at the end
    w.Run(0.2);
    EXPECT_FALSE(w.entities->has_entity(id));
}

TEST(PopEmoji, RemovedByItsAutoHideIsNotHiddenASecondTime) {
    EntityWorld w;
    game_test::LogCapture log;
    const int id = Ext::ShowPopEmoji(*w.entities, "EmojiHeartBreak", {}, {0, 1, 0}, 2);
    ASSERT_TRUE(w.WaitShown(id));
    w.Run(2.05);  // the effect's own 2-second delay is over before the 2.2-second sequence
    EXPECT_FALSE(w.entities->has_entity(id));
    // Shown into the same group while the sequence is still running, to notice if its late end
    // removed another entity.
    const int car = Ext::ShowEntity<SampleEntity>(*w.entities, kCar, EntityGroup::Effect, {});
    ASSERT_TRUE(w.WaitShown(car));
    // At least 2.55 s have now passed, so the 2.2-second sequence is over.
    w.Run(0.5);  // the sequence ends and finds no such id
    EXPECT_TRUE(w.entities->has_entity(car));
    EXPECT_FALSE(log.HasPrefix(engine::LogLevel::Warning, "Can not find entity"));
}

TEST(PopMoney, LabelShowsTheAmountAndIsEmptiedBeforeTheHide) {
    EntityWorld w;
    const int id = Ext::ShowPopMoney(*w.entities, {}, {0, 1, 0}, 250, 0.5f);
    ASSERT_TRUE(w.WaitShown(id));
    auto* label =
        w.Logic<SampleEntity>(id)->node().find("Label")->get_component<engine::TextMesh>();
    EXPECT_EQ(label->text, "250");
    w.Run(0.8);
    EXPECT_FALSE(w.entities->has_entity(id));
    // The label is read through the pointer taken before the hide. Were it not emptied, a reused
    // instance would still carry the old amount.
    EXPECT_EQ(label->text, "");
}

TEST(HideGroup, HidesOnlyThatGroupAndWarnsOnABlankName) {
    EntityWorld w;
    const int a = Ext::ShowEntity<SampleEntity>(*w.entities, kCar, EntityGroup::UnRecycle, {});
    const int b = Ext::ShowEntity<SampleEntity>(*w.entities, kCar, EntityGroup::UnRecycle, {});
    const int other = Ext::ShowEntity<SampleEntity>(*w.entities, kCar, EntityGroup::Cars, {});
    ASSERT_TRUE(w.WaitShown(a) && w.WaitShown(b) && w.WaitShown(other));
    for (const char* blank : {"", "  \t"}) {
        // A new capture for each name, so the second one cannot pass on the warning logged for the
        // first.
        game_test::LogCapture log;
        Ext::HideGroup(*w.entities, blank);
        EXPECT_TRUE(log.Has(engine::LogLevel::Warning, "Entity Group Is Null Or WhiteSpace"));
        EXPECT_EQ(w.entities->entity_count(), 3u);
    }
    Ext::HideGroup(*w.entities, "UnRecycle");
    EXPECT_FALSE(w.entities->has_entity(a));
    EXPECT_FALSE(w.entities->has_entity(b));
    EXPECT_TRUE(w.entities->has_entity(other));
}
