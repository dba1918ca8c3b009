#pragma once
// GF: the game's service root. One GF lives on the framework's root node of the launch
// scene. At start it collects the framework's managers (the world services they publish)
// and the game's own three components (on its node) into the static accessors below, finds
// the root UI canvas (the canvas on the child "UICanvasRoot" of the UI manager's node) and
// its camera, measures the UI camera's world size and fits the canvas to the screen.
//
// Game code reaches the framework's managers and the game's services only through these
// accessors (engine-level services, such as the renderer, physics, tweens, the UI system,
// input, audio and vibration, through the world's services). They are null before the GF
// starts and once it is destroyed, and always current in between: a manager that comes or
// goes later (a test fixture, a restart) is seen at the next call, so no accessor ever
// gives a manager that was destroyed. Hold no manager pointer beyond the call that asked.
//
// GF also runs the exit step of the player data store when the application is paused
// (sent to the background, window minimised) and when it quits (window closed, process
// asked to end), as delivered by the engine's ApplicationEvents service.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/ads/ad_component.h"
#include "game/core/screen_size_fitter.h"
#include "platform/engine.h"
#include "platform/framework.h"
#include "platform/ui.h"

namespace game {

class BuiltinViewComponent;
class UserDataComponent;

class GF : public engine::Component {
  public:
    GF();
    ~GF() override;

    // The one GF, set when it is created.
    static GF* Instance() { return sInstance; }
    // Its accessors give services from the start until the destruction.
    bool Started() const { return mStarted; }

    static fw::BaseComponent* Base() { return Current().base; }
    static fw::ConfigComponent* Config() { return Current().config; }
    static fw::DataNodeComponent* DataNode() { return Current().dataNode; }
    static fw::DataTableComponent* DataTable() { return Current().dataTable; }
    static fw::DebuggerComponent* Debugger() { return Current().debugger; }
    static fw::DownloadComponent* Download() { return Current().download; }
    static fw::EntityComponent* Entity() { return Current().entity; }
    static fw::EventComponent* Event() { return Current().event; }
    static fw::FsmComponent* Fsm() { return Current().fsm; }
    static fw::LocalizationComponent* Localization() { return Current().localization; }
    static fw::NetworkComponent* Network() { return Current().network; }
    static fw::ProcedureComponent* Procedure() { return Current().procedure; }
    static fw::ResourceComponent* Resource() { return Current().resource; }
    static fw::SceneComponent* Scene() { return Current().scene; }
    static fw::SettingComponent* Setting() { return Current().setting; }
    static fw::SoundComponent* Sound() { return Current().sound; }
    static fw::UIComponent* UI() { return Current().ui; }
    static fw::WebRequestComponent* WebRequest() { return Current().webRequest; }
    static ADComponent* AD();
    static UserDataComponent* UserData();
    static BuiltinViewComponent* BuiltinView();
    // The camera that renders the root UI canvas.
    static engine::Camera* UICamera();

    // World x and y of the UI camera's viewport point (1, 1, 1), the top-right corner of
    // the UI view, measured once at start before the canvas is fitted.
    engine::Vec2 ScreenWorldSize() const { return mScreenWorldSize; }

    // Fits the root canvas's scaler and the UI camera to the screen: a screen wider than
    // the design area matches the height (match 1), any other the width (match 0). The
    // design area is the UI camera's ScreenSizeFitter (added with its defaults if missing).
    void UpdateCanvasScaler();

    // The camera's viewport position of `worldPoint` in root canvas units with (0, 0) at
    // the canvas centre. (0, 0) without a root canvas.
    engine::Vec2 World2ScreenPoint(const engine::Camera& camera,
                                   const engine::Vec3& worldPoint) const;

    // Reads `fullName` (a local file path, or an address a web request accepts) through
    // a GET request in a routine of this GF, and calls `onSuccess` with the bytes once it
    // has finished. A failed request logs a warning and does not call `onSuccess`.
    void WebRequestLoad(const std::string& fullName,
                        std::function<void(const std::string& bytes)> onSuccess);

    // The framework's shutdown of the given kind (none, restart, quit).
    static void Shutdown(fw::ShutdownType type);
    // True when the device reports any internet reachability.
    static bool CheckNetwork();
    // True when a UI raycast at the screen position (pixels, origin bottom-left) hits a
    // UI element.
    static bool IsPointerOverUIObject(const engine::Vec2& screenPosition);

    // The application's pause state and quit, as the engine reports them: a pause and a
    // quit run the player data store's exit step; a resume does nothing.
    void OnApplicationPause(bool pause);
    void OnApplicationQuit();

    struct PendingLoad;  // a WebRequestLoad under way (internal)

  protected:
    void on_created() override;
    void on_start() override;
    void on_destroy() override;

  private:
    struct Services {
        fw::BaseComponent* base = nullptr;
        fw::ConfigComponent* config = nullptr;
        fw::DataNodeComponent* dataNode = nullptr;
        fw::DataTableComponent* dataTable = nullptr;
        fw::DebuggerComponent* debugger = nullptr;
        fw::DownloadComponent* download = nullptr;
        fw::EntityComponent* entity = nullptr;
        fw::EventComponent* event = nullptr;
        fw::FsmComponent* fsm = nullptr;
        fw::LocalizationComponent* localization = nullptr;
        fw::NetworkComponent* network = nullptr;
        fw::ProcedureComponent* procedure = nullptr;
        fw::ResourceComponent* resource = nullptr;
        fw::SceneComponent* scene = nullptr;
        fw::SettingComponent* setting = nullptr;
        fw::SoundComponent* sound = nullptr;
        fw::UIComponent* ui = nullptr;
        fw::WebRequestComponent* webRequest = nullptr;
    };
    // The services of the started GF, collected again whenever the world's services have
    // changed since; none without a started GF.
    static const Services& Current();
    void CollectServices();
    void FindRootCanvas();
    void ListenToApplication();
    static engine::Routine WaitForLoad(GF* self, PendingLoad* load);

    static GF* sInstance;
    static Services sServices;
    static uint64_t sServicesVersion;  // the world's services_version() sServices are of

    engine::Canvas* RootCanvas() const;

    bool mStarted = false;
    engine::NodeRef mRootCanvasNode;
    engine::Vec2 mScreenWorldSize{0, 0};
    engine::ApplicationEvents* mApplication = nullptr;
    engine::ApplicationEvents::ListenerId mPauseListener = 0, mQuitListener = 0;
    // Owned here and handed to the waiting routines by plain pointer.
    std::vector<std::shared_ptr<PendingLoad>> mLoads;
};

}  // namespace game
