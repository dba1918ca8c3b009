#include "app/app.h"

#include <chrono>
#include <csignal>
#include <cstdlib>

#include "app/components.h"
#include "app/paths.h"
#include "app/quit_signal.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_hookup.h"
#include "engine/core/application.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/scenes.h"
#include "engine/core/templates.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/render/gles_backend.h"
#include "engine/render/renderer.h"
#include "engine/sdl/screenshot.h"
#include "engine/sdl/sdl_input.h"
#include "engine/sdl/vibration.h"
#include "engine/sdl/window.h"
#include "engine/ui/ui_system.h"
#include "framework/core/base_component.h"
#include "framework/core/file_log.h"
#include "framework/core/procedure_component.h"
#include "framework/core/setting_component.h"
#include "framework/runtime/resource_component.h"
#include "game/core/const.h"
#include "tween/tween.h"

namespace app {

namespace {

constexpr double kVirtualFrameSeconds = 1.0 / 60.0;

// Offscreen runs (and any run without a display) have no one to listen: unless the caller
// chose a driver, SDL's dummy audio driver keeps SDL2_mixer from probing ALSA or PulseAudio.
void choose_audio_driver(DisplayMode display) {
    const char* chosen = std::getenv("SDL_AUDIODRIVER");
    if (chosen && *chosen) return;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool has_display = (x11 && *x11) || (wayland && *wayland);
    if (display == DisplayMode::Offscreen || !has_display) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        engine::log_info("Audio: offscreen or no display, using SDL's dummy audio driver");
    }
}

// With an update server the resources are updatable (downloads kept in the data folder);
// without one they stay packaged and nothing is requested. The launch scene itself always
// comes from the package: it is shown before any update is looked for.
void use_update_server(engine::World& world) {
    auto* resources = world.service<fw::ResourceComponent>();
    if (!resources || resources->resource_mode() != fw::ResourceMode::Package) return;
    if (!game::Const::HasHotfixUrl()) return;
    resources->set_mode(fw::ResourceMode::Updatable);
    engine::log_info("Resources: updatable from '" + game::Const::HotfixUrl() +
                     "', downloads in '" + resources->read_write_folder() + "'");
}

const char* signal_name(int sig) {
    return sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "a signal";
}

}  // namespace

// One start of the framework: the world with its services and the launch scene. A restart
// throws the whole session away and builds a new one, so nothing of the old run survives.
struct App::Session {
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    engine::FileAssetSource assets;
    fw::DataFolder data_folder;
    engine::ApplicationEvents application;
    std::unique_ptr<engine::AudioHookup> audio;
    std::unique_ptr<engine::Renderer> renderer;
    std::unique_ptr<engine::UiSystem> ui;
    std::unique_ptr<tween::TweenManager> tweens;
    std::unique_ptr<engine::PhysicsWorld> physics;
    std::unique_ptr<engine::SdlInput> input;
    std::unique_ptr<engine::Vibrator> vibrator;
    bool quit_requested = false;  // the window was closed
    bool framework_stopped = false;

    explicit Session(std::string assets_root) : assets(std::move(assets_root)) {}
    ~Session() {
        // Every node (and so every component) goes before the services they use.
        world->destroy_all();
        world->frame(0);  // frees the destroyed nodes
        input.reset();
        ui.reset();
        tweens.reset();
        physics.reset();
        renderer.reset();
        audio.reset();
        world.reset();
    }
};

App::App(Options options) : options_(std::move(options)) {}

App::~App() = default;

bool App::open_platform() {
    engine::set_log_threshold(options_.log_level);
    console_ = std::make_unique<fw::StderrLog>();

    data_dir_ = options_.data_dir.empty() ? default_data_dir() : options_.data_dir;
    std::string error;
    if (!ensure_dir(data_dir_, error)) {
        engine::log_error("Data folder: " + error);
        return false;
    }
    file_log_ = std::make_unique<fw::FileLog>(data_dir_ + "/" + fw::FileLog::kFileName);

    assets_dir_ = options_.assets_dir.empty() ? default_assets_dir() : options_.assets_dir;
    if (!has_launch_scene(assets_dir_)) {
        engine::log_error("Assets: '" + assets_dir_ + "' holds no launch scene (" +
                          kLaunchSceneAsset + ")");
        return false;
    }
    engine::log_info(std::string("ParkPilot ") + PP_VERSION + ": data in '" + data_dir_ +
                     "', assets in '" + assets_dir_ + "'");

    // The game reads the update server from the environment (game::Const::HotfixUrl).
    if (!options_.update_url.empty()) setenv("PP_UPDATE_URL", options_.update_url.c_str(), 1);
    if (const char* url = std::getenv("PP_UPDATE_URL"); url && *url && !is_update_url(url)) {
        engine::log_error(
            std::string("PP_UPDATE_URL must be an http:// or https:// address, not '") + url +
            "'; no update is looked for");
        unsetenv("PP_UPDATE_URL");
    }

    const bool headless = options_.display == DisplayMode::Headless;
    if (!headless) {
        engine::WindowOptions wo;
        wo.fullscreen = options_.fullscreen;
        wo.width = options_.width;
        wo.height = options_.height;
        wo.offscreen = options_.display == DisplayMode::Offscreen;
        window_ = engine::SdlWindow::create(wo);
        if (!window_) {
            engine::log_error("Cannot open the window; try --headless");
            return false;
        }
    }
    if (!headless) choose_audio_driver(options_.display);
    audio_ = engine::make_audio_device(headless);
    engine::log_info(std::string("Audio device: ") + audio_->backend_name());
    return true;
}

std::unique_ptr<App::Session> App::start_session() {
    auto s = std::make_unique<Session>(assets_dir_);
    engine::World& world = *s->world;
    world.set_assets(&s->assets);
    s->data_folder.path = data_dir_;
    world.set_service<fw::DataFolder>(&s->data_folder);
    world.set_service<engine::ApplicationEvents>(&s->application);
    register_all_components(world.registry());

    s->audio = std::make_unique<engine::AudioHookup>(world, *audio_);
    if (window_) {
        window_->update_screen(world.screen());
        auto backend = engine::GlesBackend::create();
        if (!backend) {
            engine::log_error("Cannot start the GLES renderer");
            return nullptr;
        }
        s->renderer = std::make_unique<engine::Renderer>(world, std::move(backend));
        s->input = std::make_unique<engine::SdlInput>(*window_, world.screen());
        world.input().add_source(s->input.get());
        Session* session = s.get();
        engine::AudioDevice* audio = audio_.get();
        s->input->on_paused = [session, audio] {
            audio->pause_all();
            session->application.notify_pause(true);
        };
        s->input->on_resumed = [session, audio] {
            audio->resume_all();
            session->application.notify_pause(false);
        };
        s->input->on_quit = [session] { session->quit_requested = true; };
        engine::SdlInput* input = s->input.get();
        s->vibrator = std::make_unique<engine::SdlVibrator>([input] { return input->gamepad(); });
    } else {
        s->renderer =
            std::make_unique<engine::Renderer>(world, std::make_unique<engine::HeadlessBackend>());
        s->vibrator = std::make_unique<engine::SdlVibrator>([] { return nullptr; });
    }
    world.set_service<engine::Vibrator>(s->vibrator.get());
    s->ui = std::make_unique<engine::UiSystem>(world);
    s->tweens = std::make_unique<tween::TweenManager>(world);
    world.set_service<tween::TweenManager>(s->tweens.get());
    s->physics = std::make_unique<engine::PhysicsWorld>(world);  // publishes itself

    std::string error;
    if (!world.scenes().load_asset(kLaunchSceneName, kLaunchSceneAsset, &error)) {
        engine::log_error("Cannot load the launch scene: " + error);
        return nullptr;
    }
    engine::log_info(std::string("Launch scene '") + kLaunchSceneName + "' loaded");
    use_update_server(world);

    if (auto* procedures = world.service<fw::ProcedureComponent>()) {
        procedures->set_procedures(make_procedures(), procedures->entrance_procedure);
    } else {
        engine::log_warning("The launch scene has no procedure manager; no procedure runs");
    }
    return s;
}

void App::stop_session(Session& s) {
    // The exit step of the game listens for the quit; then the current procedure leaves.
    s.application.notify_quit();
    if (auto* base = s.world->service<fw::BaseComponent>()) {
        if (!base->shutdown_requested()) base->shutdown(fw::ShutdownType::Quit);
    } else if (auto* procedures = s.world->service<fw::ProcedureComponent>()) {
        procedures->shutdown();
    }
}

int App::run() {
    QuitSignal signals;
    if (!open_platform()) return 1;
    std::unique_ptr<Session> session = start_session();
    if (!session) return 1;

    const bool virtual_clock = options_.display != DisplayMode::Window;
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    uint64_t frames = 0;
    int exit_code = 0;
    while (true) {
        double dt = kVirtualFrameSeconds;
        if (!virtual_clock) {
            const auto now = Clock::now();
            dt = std::chrono::duration<double>(now - last).count();
            last = now;
        }
        session->world->frame(dt);
        ++frames;

        bool stop = false;
        if (options_.frames && frames >= *options_.frames) {
            engine::log_info("Quit after " + std::to_string(frames) + " frames");
            stop = true;
        } else if (const int sig = signals.received()) {
            engine::log_info(std::string("Quit on ") + signal_name(sig));
            stop = true;
        } else if (session->quit_requested) {
            engine::log_info("Quit: the window was closed");
            stop = true;
        }
        auto* base = session->world->service<fw::BaseComponent>();
        const fw::ShutdownType shutdown =
            base && base->shutdown_requested() ? base->shutdown_type() : fw::ShutdownType::None;
        if (shutdown == fw::ShutdownType::Quit && !stop) {
            engine::log_info("Quit: the framework shut down");
            stop = true;
        }

        if (window_) {
            const bool f12 = session->input && session->input->take_screenshot_request();
            if (stop && !options_.screenshot.empty()) {
                if (!engine::save_screenshot(*session->renderer, options_.screenshot))
                    exit_code = 1;
                else
                    engine::log_info("Screenshot saved to '" + options_.screenshot + "'");
            } else if (f12) {
                const std::string path =
                    data_dir_ + "/screenshot-" + std::to_string(frames) + ".png";
                if (engine::save_screenshot(*session->renderer, path))
                    engine::log_info("Screenshot saved to '" + path + "'");
            }
            window_->swap();
        }
        if (stop) break;

        if (shutdown == fw::ShutdownType::Restart) {
            engine::log_info("Restarting the framework from the launch scene");
            session.reset();
            session = start_session();
            if (!session) return 1;
            continue;
        }
        if (base && base->shutdown_requested() && !session->framework_stopped) {
            session->framework_stopped = true;  // ShutdownType::None: the program runs on
            engine::log_info("The framework stopped; the program runs on until it quits");
        }
    }
    stop_session(*session);
    session.reset();
    engine::log_info("Bye");
    return exit_code;
}

}  // namespace app
