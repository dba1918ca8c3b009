/*
 * Implements the service root: a static pointer to the newest GF, a static snapshot of the world's
 * services, and the work that hangs on them. The accessors go through Current(), which gives nulls
 * until on_start has run and collects the snapshot again when the world's services version has
 * moved. The root canvas is found once at start and then held by a weak reference. A web load
 * passes from WebRequestLoad through event handlers that fill a PendingLoad to a routine that
 * reports it, and on_destroy takes these apart in order.
 */
#include "game/core/gf.h"

#include <memory>

#include "game/ads/builtin_view_component.h"
#include "game/core/user_data_component.h"

namespace game {

GF* GF::sInstance = nullptr;
GF::Services GF::sServices;
uint64_t GF::sServicesVersion = 0;

namespace {

constexpr const char* kRootCanvasName = "UICanvasRoot";

// A framework manager: the world service it publishes while it lives.
template <class T>
T* Find(engine::Component& self) {
    return self.world().service<T>();
}

// One of the game's own components on GF's node, looked up at each call (the node keeps
// the answer until its components change), so that one destroyed before GF reads as null.
template <class T>
T* OnNode(GF* gf) {
    return gf && gf->Started() ? gf->node().get_component<T>() : nullptr;
}

}  // namespace

// The state shared by the two event handlers and the waiting routine. Either handler sets done,
// which wakes the routine; only the success handler sets ok as well.
struct GF::PendingLoad {
    std::string name;
    std::function<void(const std::string&)> onSuccess;
    fw::EventSubscription success, failure;  // the request's two results
    bool done = false, ok = false;
    std::string bytes, error;
};

GF::GF() = default;

// The comparison matters when a second GF exists: an older one being destroyed must not clear the
// pointer to the newer one.
GF::~GF() {
    if (sInstance == this) sInstance = nullptr;
}

// Compares version numbers, so a call normally costs no service lookup. The reference is to static
// storage that a later collection overwrites, so its contents can change between calls.
const GF::Services& GF::Current() {
    static const Services kNone;
    GF* gf = sInstance;
    if (!gf || !gf->mStarted) return kNone;
    if (gf->world().services_version() != sServicesVersion) gf->CollectServices();
    return sServices;
}

ADComponent* GF::AD() {
    return OnNode<ADComponent>(sInstance);
}
UserDataComponent* GF::UserData() {
    return OnNode<UserDataComponent>(sInstance);
}
BuiltinViewComponent* GF::BuiltinView() {
    return OnNode<BuiltinViewComponent>(sInstance);
}

engine::Camera* GF::UICamera() {
    engine::Canvas* canvas = sInstance && sInstance->mStarted ? sInstance->RootCanvas() : nullptr;
    return canvas ? canvas->render_camera() : nullptr;
}

// The newest GF takes over at once, but the accessors give null until its own on_start. Destroying
// it later does not bring an older GF back.
void GF::on_created() {
    if (sInstance && sInstance != this)
        engine::log_warning("GF: a second service root was created; the newest one is used.");
    sInstance = this;
    mStarted = false;
}

void GF::on_start() {
    // Set first, since UI() and UICamera() used by the steps below answer null while it is false.
    mStarted = true;
    CollectServices();
    FindRootCanvas();
    // Without a camera the size stays (0, 0). It has to be read before UpdateCanvasScaler, which
    // may change the camera's view.
    if (engine::Camera* camera = UICamera()) {
        const engine::Vec3 corner = camera->viewport_to_world_point({1, 1, 1});
        mScreenWorldSize = {corner.x, corner.y};
    }
    UpdateCanvasScaler();
    ListenToApplication();
}

void GF::on_destroy() {
    if (mApplication) {
        mApplication->remove(mPauseListener);
        mApplication->remove(mQuitListener);
        mApplication = nullptr;
    }
    // The routines hold plain pointers to the loads, so they must stop before mLoads lets the
    // loads go.
    world().routines().stop_all(this);
    // A web request may still hold a load: end its handlers now, not with the load.
    for (const auto& load : mLoads) {
        load->success.reset();
        load->failure.reset();
    }
    mLoads.clear();
    mStarted = false;
    if (sInstance == this) sInstance = nullptr;
}

void GF::CollectServices() {
    Services s;
    s.base = Find<fw::BaseComponent>(*this);
    s.config = Find<fw::ConfigComponent>(*this);
    s.dataNode = Find<fw::DataNodeComponent>(*this);
    s.dataTable = Find<fw::DataTableComponent>(*this);
    s.debugger = Find<fw::DebuggerComponent>(*this);
    s.download = Find<fw::DownloadComponent>(*this);
    s.entity = Find<fw::EntityComponent>(*this);
    s.event = Find<fw::EventComponent>(*this);
    s.fsm = Find<fw::FsmComponent>(*this);
    s.localization = Find<fw::LocalizationComponent>(*this);
    s.network = Find<fw::NetworkComponent>(*this);
    s.procedure = Find<fw::ProcedureComponent>(*this);
    s.resource = Find<fw::ResourceComponent>(*this);
    s.scene = Find<fw::SceneComponent>(*this);
    s.setting = Find<fw::SettingComponent>(*this);
    s.sound = Find<fw::SoundComponent>(*this);
    s.ui = Find<fw::UIComponent>(*this);
    s.webRequest = Find<fw::WebRequestComponent>(*this);
    sServices = s;
    // Records which state of the world the snapshot belongs to; Current() collects again once the
    // two numbers differ.
    sServicesVersion = world().services_version();
}

void GF::FindRootCanvas() {
    // Cleared first, so that a failed search leaves no reference to an earlier canvas.
    mRootCanvasNode = {};
    engine::Node* root = UI() ? UI()->node().find_child(kRootCanvasName) : nullptr;
    engine::Canvas* canvas = root ? root->get_component<engine::Canvas>() : nullptr;
    if (!canvas) {
        engine::log_error(std::string("GF: the UI manager's node has no child '") +
                          kRootCanvasName + "' with a canvas; the UI is not fitted.");
        return;
    }
    mRootCanvasNode = root->ref();
    if (!canvas->render_camera()) engine::log_error("GF: the root UI canvas has no render camera.");
}

// Null once the canvas node is gone or marked destroyed, even if something still holds the node.
// Callers must test the result at each use.
engine::Canvas* GF::RootCanvas() const {
    auto n = mRootCanvasNode.lock();
    return n && !n->is_destroyed() ? n->get_component<engine::Canvas>() : nullptr;
}

void GF::UpdateCanvasScaler() {
    engine::Canvas* canvas = RootCanvas();
    engine::Camera* camera = UICamera();
    if (!canvas || !camera) return;
    // A scene that sets no design area of its own gets the default one.
    auto* fitter = &camera->node().get_or_add_component<ScreenSizeFitter>();
    const engine::Screen& screen = world().screen();
    auto& scaler = canvas->node().get_or_add_component<engine::CanvasScaler>();
    scaler.mode = engine::CanvasScaleMode::ScaleWithScreenSize;
    // A screen height of 0 would divide by zero; the design ratio stands in for it and, not being
    // greater than itself, selects the width branch.
    const float aspect = screen.height > 0
                             ? static_cast<float>(screen.width) / static_cast<float>(screen.height)
                             : fitter->Ratio();
    // With a Ratio() of 0.5, a 1200 x 2000 screen has aspect 0.6 and matches the height, while 900
    // x 2000 gives 0.45 and matches the width. The scaler and the fitter must get the same choice,
    // or canvas and camera would disagree.
    if (aspect > fitter->Ratio()) {
        scaler.match_width_or_height = 1;
        fitter->SetFilterMode(ScreenFitMode::Height);
    } else {
        scaler.match_width_or_height = 0;
        fitter->SetFilterMode(ScreenFitMode::Width);
    }
    canvas->fit_to_camera();
}

engine::Vec2 GF::World2ScreenPoint(const engine::Camera& camera,
                                   const engine::Vec3& worldPoint) const {
    engine::Canvas* canvas = RootCanvas();
    auto* rect = canvas ? canvas->node().get_component<engine::RectTransform>() : nullptr;
    if (!rect) return {0, 0};
    const engine::Vec3 v = camera.world_to_viewport_point(worldPoint);
    const engine::Vec2 size = rect->size();
    // Viewport 0 to 1 becomes an offset from the centre: on a canvas 1000 units wide, x = 0.75
    // gives 750 - 500 = 250.
    return {v.x * size.x - size.x * 0.5f, v.y * size.y - size.y * 0.5f};
}

// One WebRequestLoad under way; it is also the request's user data, so that the handlers
// recognise their own request.

namespace {

using PendingLoadPtr = std::shared_ptr<GF::PendingLoad>;

// The pointer form of any_cast gives null for user data of another type, so events of foreign
// requests are refused without an exception. Two loads of the same name stay apart because the
// object's address is compared.
bool IsLoad(const fw::UserData& userData, const GF::PendingLoad* load) {
    const auto* p = std::any_cast<PendingLoadPtr>(&userData);
    return p && p->get() == load;
}

}  // namespace

// Waits for the request to finish, then reports it. Only plain pointers cross into the
// routine; the GF owns the load and outlives its routines (they stop when it is destroyed).
engine::Routine GF::WaitForLoad(GF* self, PendingLoad* load) {
    co_await engine::wait_until([load] { return load->done; });
    // Ends both handlers before the callback runs; the outcome is already in the load.
    load->success.reset();
    load->failure.reset();
    // Keep the load alive while its callback runs, then let it go.
    PendingLoadPtr keep;
    for (auto it = self->mLoads.begin(); it != self->mLoads.end(); ++it)
        if (it->get() == load) {
            keep = *it;
            // Removed before the callback, which may itself call WebRequestLoad and add to mLoads.
            self->mLoads.erase(it);
            break;
        }
    if (!load->ok) {
        engine::log_warning("WebRequestLoad: '" + load->name + "' failed: " + load->error);
        co_return;
    }
    if (load->onSuccess) load->onSuccess(load->bytes);
}

// Returns at once; the callback comes later from the routine. Without a request manager or event
// pool it only logs, and onSuccess is never called.
void GF::WebRequestLoad(const std::string& fullName,
                        std::function<void(const std::string& bytes)> onSuccess) {
    fw::WebRequestComponent* requests = WebRequest();
    fw::EventComponent* events = Event();
    if (!requests || !events) {
        engine::log_warning("WebRequestLoad: no web request manager or event pool; '" + fullName +
                            "' is not read.");
        return;
    }
    auto load = std::make_shared<PendingLoad>();
    load->name = fullName;
    load->onSuccess = std::move(onSuccess);
    PendingLoad* raw = load.get();
    // Both subscriptions are made before the request is added, so that no result can arrive
    // unheard.
    load->success = events->subscribe_scoped(
        fw::WebRequestSuccessEventArgs::EventId,
        [raw](fw::EventSender, const fw::GameEventArgs& e) {
            auto& a = static_cast<const fw::WebRequestSuccessEventArgs&>(e);
            if (!IsLoad(a.user_data, raw)) return;
            raw->done = raw->ok = true;
            raw->bytes = a.bytes;
        });
    load->failure = events->subscribe_scoped(
        fw::WebRequestFailureEventArgs::EventId,
        [raw](fw::EventSender, const fw::GameEventArgs& e) {
            auto& a = static_cast<const fw::WebRequestFailureEventArgs&>(e);
            if (!IsLoad(a.user_data, raw)) return;
            raw->done = true;
            raw->error = a.error_message;
        });
    // Text containing "://" is taken as a complete address; anything else is treated as a path and
    // converted by remote_path_of.
    const std::string uri =
        fullName.find("://") != std::string::npos ? fullName : fw::remote_path_of(fullName);
    // The load needs its owner in mLoads before the routine starts with the plain pointer.
    mLoads.push_back(load);
    requests->add_web_request(uri, fw::UserData(load));
    world().routines().start(this, WaitForLoad(this, raw));
}

void GF::Shutdown(fw::ShutdownType type) {
    if (fw::BaseComponent* base = Base())
        base->shutdown(type);
    else
        engine::log_warning("GF::Shutdown: there is no framework base component.");
}

bool GF::CheckNetwork() {
    return Network() && Network()->check_network();
}

bool GF::IsPointerOverUIObject(const engine::Vec2& screenPosition) {
    GF* gf = Instance();
    auto* ui = gf ? gf->world().service<engine::UiSystem>() : nullptr;
    return ui && ui->is_pointer_over_ui(screenPosition);
}

void GF::ListenToApplication() {
    mApplication = world().service<engine::ApplicationEvents>();
    if (!mApplication) return;  // tests and tools without a platform
    // The listeners capture this, which is why on_destroy removes them.
    mPauseListener = mApplication->on_pause([this](bool pause) { OnApplicationPause(pause); });
    mQuitListener = mApplication->on_quit([this] { OnApplicationQuit(); });
}

// A pause followed by a quit runs the exit step twice, so that step has to bear repetition.
void GF::OnApplicationPause(bool pause) {
    if (!pause) return;
    if (UserDataComponent* user = UserData()) user->RunExitStep();
}

void GF::OnApplicationQuit() {
    if (UserDataComponent* user = UserData()) user->RunExitStep();
}

}  // namespace game
