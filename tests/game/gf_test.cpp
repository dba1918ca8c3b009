// The service root: accessors collected from a launch scene, the canvas fitting per screen
// shape, world-to-canvas points, the exit step on pause and quit, and web request loads.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/components.h"
#include "engine/render/renderer.h"
#include "engine/ui/register.h"
#include "framework/core/core_components.h"
#include "framework/runtime/runtime_components.h"
#include "game/core/core_components.h"
#include "game/core/gf.h"
#include "game/core/user_data_component.h"
#include "game/core/user_data_events.h"
#include "test_support.h"

using namespace game;

namespace {

// A launch scene as the game ships it: the framework's components, the player data store
// and GF on one node, with the root canvas below it and the UI camera beside it.
const char* kLaunchScene = R"({"nodes": [
  {"name": "GameFramework", "components": [
     {"type": "BaseComponent"}, {"type": "EventComponent"}, {"type": "FsmComponent"},
     {"type": "ProcedureComponent"}, {"type": "DataNodeComponent"}, {"type": "ConfigComponent"},
     {"type": "DataTableComponent"}, {"type": "SettingComponent"},
     {"type": "LocalizationComponent"}, {"type": "ResourceComponent"},
     {"type": "EntityComponent"}, {"type": "SceneComponent"}, {"type": "WebRequestComponent"},
     {"type": "DownloadComponent"}, {"type": "NetworkComponent"}, {"type": "DebuggerComponent"},
     {"type": "SoundComponent"}, {"type": "UIComponent"}, {"type": "UserDataComponent"},
     {"type": "GF"}],
   "children": [
     {"name": "UICanvasRoot", "components": [
        {"type": "Canvas", "camera": "UICamera"}, {"type": "CanvasScaler"}]}]},
  {"name": "UICamera", "position": [0, 0, -10], "components": [
     {"type": "Camera", "orthographic": true}, {"type": "ScreenSizeFitter"}]}
]})";

// Members are built in the order they are declared and destroyed in reverse, so world must stay
// first: ui is constructed from it and must be gone before it.
struct LaunchWorld {
    engine::World world;
    // The constructor registers this as a service of the world, which lets a test raise pause and
    // quit through notify_pause and notify_quit and see them reach GF.
    engine::ApplicationEvents application;
    engine::UiSystem ui{world};

    // The size is set before the scene loads because the canvas and camera are fitted once at the
    // start, from the screen shape found then. The scene text is a local copy, so removing the
    // fitter for one world leaves kLaunchScene whole for the next.
    explicit LaunchWorld(int width = 720, int height = 1280, bool withFitter = true) {
        world.set_service<engine::ApplicationEvents>(&application);
        world.screen().resize(width, height);
        engine::ComponentRegistry& r = world.registry();
        app::register_all_components(r);
        std::string error;
        std::string scene = kLaunchScene;
        const std::string fitter = R"(, {"type": "ScreenSizeFitter"})";
        // The erased text starts with the comma in front of the fitter, so the component list
        // stays valid JSON. It has to match the scene character for character: if find returned
        // npos, erase would throw std::out_of_range.
        if (!withFitter) scene.erase(scene.find(fitter), fitter.size());
        EXPECT_TRUE(world.scenes().load("Launch", scene, "launch.scene.json", &error)) << error;
        // GF gathers the managers and fits the canvas in this frame; until it has run, the
        // accessors return null.
        world.frame(1.0 / 60);  // start
    }
    // The extra frame frees the destroyed nodes while ui and application still exist, because
    // members are only destroyed after this body ends.
    ~LaunchWorld() {
        world.destroy_all();
        world.frame(0);
    }
    engine::Camera* UICamera() { return world.find("UICamera")->get_component<engine::Camera>(); }
    engine::CanvasScaler* Scaler() {
        return world.find("GameFramework/UICanvasRoot")->get_component<engine::CanvasScaler>();
    }
};

}  // namespace

TEST(GFStart, CollectsEveryComponentOfTheLaunchScene) {
    LaunchWorld w;
    ASSERT_NE(GF::Instance(), nullptr);
    engine::Node& root = *w.world.find("GameFramework");
    EXPECT_EQ(GF::Base(), root.get_component<fw::BaseComponent>());
    EXPECT_EQ(GF::Config(), root.get_component<fw::ConfigComponent>());
    EXPECT_EQ(GF::DataNode(), root.get_component<fw::DataNodeComponent>());
    EXPECT_EQ(GF::DataTable(), root.get_component<fw::DataTableComponent>());
    EXPECT_EQ(GF::Debugger(), root.get_component<fw::DebuggerComponent>());
    EXPECT_EQ(GF::Download(), root.get_component<fw::DownloadComponent>());
    EXPECT_EQ(GF::Entity(), root.get_component<fw::EntityComponent>());
    EXPECT_EQ(GF::Event(), root.get_component<fw::EventComponent>());
    EXPECT_EQ(GF::Fsm(), root.get_component<fw::FsmComponent>());
    EXPECT_EQ(GF::Localization(), root.get_component<fw::LocalizationComponent>());
    EXPECT_EQ(GF::Network(), root.get_component<fw::NetworkComponent>());
    EXPECT_EQ(GF::Procedure(), root.get_component<fw::ProcedureComponent>());
    EXPECT_EQ(GF::Resource(), root.get_component<fw::ResourceComponent>());
    EXPECT_EQ(GF::Scene(), root.get_component<fw::SceneComponent>());
    EXPECT_EQ(GF::Setting(), root.get_component<fw::SettingComponent>());
    EXPECT_EQ(GF::Sound(), root.get_component<fw::SoundComponent>());
    EXPECT_EQ(GF::UI(), root.get_component<fw::UIComponent>());
    EXPECT_EQ(GF::WebRequest(), root.get_component<fw::WebRequestComponent>());
    EXPECT_EQ(GF::UserData(), root.get_component<UserDataComponent>());
    EXPECT_EQ(GF::UICamera(), w.UICamera());
    // The comparisons above would also hold if both sides were null, for instance with a component
    // missing from the scene, so a sample of the accessors is checked to be real.
    for (const void* p : std::vector<const void*>{GF::Base(), GF::Setting(), GF::UI(),
                                                  GF::UserData(), GF::UICamera()})
        EXPECT_NE(p, nullptr);
}

// The inner braces end the world before the checks run. The accessors are static and can still be
// called then, so they must not hand out pointers into the dead scene.
TEST(GFStart, AccessorsAreEmptyOnceTheRootIsGone) {
    { LaunchWorld w; }
    EXPECT_EQ(GF::Instance(), nullptr);
    EXPECT_EQ(GF::Setting(), nullptr);
    EXPECT_EQ(GF::UICamera(), nullptr);
}

// GF's accessors give what the world holds now: nothing before the start, and never a
// manager that has gone (one destroyed before GF used to stay in its list, dangling).
TEST(GFStart, AccessorsAreEmptyBeforeTheStartAndFollowManagersThatComeAndGo) {
    // A bare world is used here because LaunchWorld already runs the first frame in its
    // constructor, which would hide the state between load and start.
    engine::World world;
    app::register_all_components(world.registry());
    std::string error;
    ASSERT_TRUE(world.scenes().load("Launch", kLaunchScene, "launch.scene.json", &error)) << error;
    ASSERT_NE(GF::Instance(), nullptr) << "created with the scene";
    EXPECT_FALSE(GF::Instance()->Started());
    EXPECT_EQ(GF::Setting(), nullptr);
    EXPECT_EQ(GF::UserData(), nullptr);
    EXPECT_EQ(GF::UICamera(), nullptr);
    // A frame of zero length is enough to start the components.
    world.frame(0);
    engine::Node& root = *world.find("GameFramework");
    ASSERT_NE(GF::UI(), nullptr);
    ASSERT_NE(GF::UserData(), nullptr);

    // No frame runs between these two calls and the checks below, so the accessors must drop a
    // destroyed manager at once, not when its memory is freed.
    root.get_component<fw::UIComponent>()->destroy();
    root.get_component<UserDataComponent>()->destroy();
    EXPECT_EQ(GF::UI(), nullptr);
    EXPECT_EQ(GF::UserData(), nullptr);
    // The root's own SettingComponent has not been destroyed, so this also expects the newcomer to
    // take precedence over it.
    auto& setting = world.create_node("Later").add_component<fw::SettingComponent>();
    EXPECT_EQ(GF::Setting(), &setting) << "a manager that comes after the start is seen";

    // Only GF itself goes. The BaseComponent and both SettingComponents still exist, so the nulls
    // below show that the accessors answer only while there is a GF.
    root.get_component<GF>()->destroy();
    EXPECT_EQ(GF::Instance(), nullptr);
    EXPECT_EQ(GF::Setting(), nullptr);
    EXPECT_EQ(GF::Base(), nullptr);
    world.destroy_all();
    world.frame(0);
}

TEST(GFCanvasFit, MatchesWidthOrHeightByTheScreenShape) {
    struct Case {
        const char* what;
        int width, height;
        // The half height that fits the width is 6.4 * (720 / 1280) = 3.6 times height / width. At
        // 900x1950 that gives 7.8. At 768x1024 it gives only 4.8, less than the design's 6.4, so
        // the height is matched instead and the size stays 6.4.
        float match, ortho;
        bool withFitter = true;
    };
    const Case cases[] = {
        {"9:16 fits the width", 720, 1280, 0, 6.4f},
        {"9:19.5 fits the width, taller than the design", 900, 1950, 0, 7.8f},
        {"3:4 fits the height", 768, 1024, 1, 6.4f},
        {"9:16 at another size", 1080, 1920, 0, 6.4f},
        {"a camera without a fitter gets the default design area", 900, 1950, 0, 7.8f, false},
    };
    for (const Case& c : cases) {
        // Each case gets its own world, destroyed at the end of the loop body, so no GF or fitted
        // camera carries over into the next.
        LaunchWorld w(c.width, c.height, c.withFitter);
        EXPECT_FLOAT_EQ(w.Scaler()->match_width_or_height, c.match) << c.what;
        EXPECT_EQ(w.Scaler()->mode, engine::CanvasScaleMode::ScaleWithScreenSize) << c.what;
        EXPECT_NEAR(w.UICamera()->orthographic_size, c.ortho, 1e-4) << c.what;
    }
}

TEST(GFCanvasFit, ScreenWorldSizeIsMeasuredBeforeTheFit) {
    LaunchWorld w(768, 1024);  // the camera's size changes from 5 to 6.4
    const engine::Vec2 size = GF::Instance()->ScreenWorldSize();
    EXPECT_NEAR(size.y, 5, 1e-4);  // the camera's own orthographic size at start
    // The width follows from the aspect ratio: 5 * 0.75 = 3.75. Measured after the fit, the size
    // would be 4.8 by 6.4.
    EXPECT_NEAR(size.x, 5 * 768.f / 1024.f, 1e-4);
}

TEST(GFWorld2ScreenPoint, CentreIsZeroAndCornersAreHalfTheCanvas) {
    LaunchWorld w;
    engine::Camera& camera = *w.UICamera();
    // The camera is orthographic, so the depth of 10 does not shift the point sideways or up.
    const engine::Vec3 centre = camera.viewport_to_world_point({0.5f, 0.5f, 10});
    const engine::Vec2 p = GF::Instance()->World2ScreenPoint(camera, centre);
    EXPECT_NEAR(p.x, 0, 1e-3);
    EXPECT_NEAR(p.y, 0, 1e-3);
    // The top-right corner is half the canvas (720 x 1280 canvas units) from the centre.
    const engine::Vec3 corner = camera.viewport_to_world_point({1, 1, 10});
    const engine::Vec2 q = GF::Instance()->World2ScreenPoint(camera, corner);
    EXPECT_NEAR(q.x, 360, 1e-2);
    EXPECT_NEAR(q.y, 640, 1e-2);
}

TEST(GFExitStep, PauseAndQuitFireAtOnceThenSaveTheExitTime) {
    LaunchWorld w;
    using DateTime = UserDataComponent::DateTime;
    const auto now = std::chrono::sys_days{std::chrono::year{2031} / 5 / 6} + std::chrono::hours{7};
    // A fixed clock makes the stored time exact, so it can be compared for equality and matched as
    // text in the log.
    GF::UserData()->SetClock([now] { return std::chrono::system_clock::time_point(now); });
    std::vector<std::string> seen;  // the stored exit time at each exit event
    // The handler reads EXIT_TIME while the event is being fired, which is how the test tells
    // whether the event comes before or after the store.
    GF::Event()->subscribe(
        ExitGameEventArgs::EventId, [&](fw::EventSender, const fw::GameEventArgs&) {
            seen.push_back(UserDataComponent::FormatDateTime(GF::UserData()->EXIT_TIME()));
        });
    game_test::LogCapture log;

    w.application.notify_pause(true);           // sent to the background
    ASSERT_EQ(seen.size(), 1u);                 // at once, not at the next frame
    EXPECT_EQ(seen[0], "2020-01-01 00:00:00");  // before the exit time is stored
    EXPECT_EQ(GF::UserData()->EXIT_TIME(), DateTime(now));
    EXPECT_TRUE(log.Has(engine::LogLevel::Info, "Exit Time:2031-05-06 07:00:00"));

    w.application.notify_pause(false);  // back: nothing
    EXPECT_EQ(seen.size(), 1u);
    // These calls go straight to GF, past ApplicationEvents, and take the count from 1 to 3:
    // repeated pauses are not merged.
    GF::Instance()->OnApplicationPause(true);  // two pauses without a resume: two exit steps
    GF::Instance()->OnApplicationPause(true);
    EXPECT_EQ(seen.size(), 3u);
    // Quitting while already paused still runs its own exit step, the fourth.
    w.application.notify_quit();
    EXPECT_EQ(seen.size(), 4u);
}

TEST(GFStatics, ShutdownNetworkAndPointerGoToTheFramework) {
    LaunchWorld w;
    // No frame runs after this call, so the checks see the recorded request itself.
    GF::Shutdown(fw::ShutdownType::Restart);
    EXPECT_TRUE(GF::Base()->shutdown_requested());
    EXPECT_EQ(GF::Base()->shutdown_type(), fw::ShutdownType::Restart);
    // The network state depends on the machine running the test, so the two answers are compared
    // with each other and not with a fixed value.
    EXPECT_EQ(GF::CheckNetwork(), GF::Network()->check_network());
    EXPECT_FALSE(GF::IsPointerOverUIObject({360, 640}));  // the canvas holds no graphic
}

TEST(GFWebRequestLoad, ReadsALocalFileAndSkipsAFailure) {
    LaunchWorld w;
    game_test::TempFolder folder;
    const std::string file = folder.path() + "/version.txt";
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the request reads it.
    std::ofstream(file) << "{\"InternalResourceVersion\": 3}";
    std::vector<std::string> got;
    GF::Instance()->WebRequestLoad(file, [&](const std::string& bytes) { got.push_back(bytes); });
    // This callback must not run. If it did, the prefix would show in got which of the two
    // requests had called back.
    GF::Instance()->WebRequestLoad(folder.path() + "/missing.txt", [&](const std::string& bytes) {
        got.push_back("missing:" + bytes);
    });
    game_test::LogCapture log;
    // Both conditions are needed: got fills when the good file arrives, while the missing one may
    // still be pending. The limit of 600 rounds, at least 1.2 seconds of sleeping, turns a stuck
    // request into a failed check and not a hang.
    for (int i = 0; i < 600 && (got.empty() || GF::WebRequest()->pending_count()); ++i) {
        w.world.frame(1.0 / 60);
        // World time advances by the step passed to frame, so the loads need this pause to get
        // real time to finish.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    w.world.frame(1.0 / 60);  // the routines resume
    // This must stop the test on failure, because the next line indexes got[0].
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "{\"InternalResourceVersion\": 3}");
    // Only the start of the warning is compared, which leaves the wording after "failed" free.
    EXPECT_TRUE(log.HasPrefix(engine::LogLevel::Warning,
                              "WebRequestLoad: '" + folder.path() + "/missing.txt' failed"));
}
