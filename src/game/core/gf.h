#pragma once
// GF: the game's service root. One GF lives on the framework's root node of the launch
// scene. At start it collects the framework's components and the game's own three into
// the static accessors below, finds the root UI canvas (the canvas on the child
// "UICanvasRoot" of the UI manager's node) and its camera, measures the UI camera's world
// size and fits the canvas to the screen. Every other part of the game reaches the
// framework only through these accessors; they are valid from the end of start until
// the GF is destroyed (null before and after).
//
// GF also runs the exit step of the player data store when the application is paused
// (sent to the background, window minimised) and when it quits (window closed, process
// asked to end), as delivered by the engine's ApplicationEvents service.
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

    static fw::BaseComponent* Base() { return sServices.base; }
    static fw::ConfigComponent* Config() { return sServices.config; }
    static fw::DataNodeComponent* DataNode() { return sServices.dataNode; }
    static fw::DataTableComponent* DataTable() { return sServices.dataTable; }
    static fw::DebuggerComponent* Debugger() { return sServices.debugger; }
    static fw::DownloadComponent* Download() { return sServices.download; }
    static fw::EntityComponent* Entity() { return sServices.entity; }
    static fw::EventComponent* Event() { return sServices.event; }
    static fw::FsmComponent* Fsm() { return sServices.fsm; }
    static fw::LocalizationComponent* Localization() { return sServices.localization; }
    static fw::NetworkComponent* Network() { return sServices.network; }
    static fw::ProcedureComponent* Procedure() { return sServices.procedure; }
    static fw::ResourceComponent* Resource() { return sServices.resource; }
    static fw::SceneComponent* Scene() { return sServices.scene; }
    static fw::SettingComponent* Setting() { return sServices.setting; }
    static fw::SoundComponent* Sound() { return sServices.sound; }
    static fw::UIComponent* UI() { return sServices.ui; }
    static fw::WebRequestComponent* WebRequest() { return sServices.webRequest; }
    static ADComponent* AD() { return sServices.ad; }
    static UserDataComponent* UserData() { return sServices.userData; }
    static BuiltinViewComponent* BuiltinView() { return sServices.builtinView; }
    // The camera that renders the root UI canvas.
    static engine::Camera* UICamera() { return sServices.uiCamera; }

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
        ADComponent* ad = nullptr;
        UserDataComponent* userData = nullptr;
        BuiltinViewComponent* builtinView = nullptr;
        engine::Camera* uiCamera = nullptr;
    };
    void CollectServices();
    void FindRootCanvas();
    void ListenToApplication();
    static engine::Routine WaitForLoad(GF* self, PendingLoad* load);

    static GF* sInstance;
    static Services sServices;

    engine::Canvas* RootCanvas() const;

    engine::NodeRef mRootCanvasNode;
    engine::Vec2 mScreenWorldSize{0, 0};
    engine::ApplicationEvents* mApplication = nullptr;
    engine::ApplicationEvents::ListenerId mPauseListener = 0, mQuitListener = 0;
    // Owned here and handed to the waiting routines by plain pointer.
    std::vector<std::shared_ptr<PendingLoad>> mLoads;
};

}  // namespace game
