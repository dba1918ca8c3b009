/*
 * Carries the program from its first log line to its exit code. run() opens the platform once,
 * builds a session and an optional autoplay on top of it, then steps the world; after each frame
 * it collects the reasons to stop, takes pictures and swaps the window. The logs, window and audio
 * device belong to App and outlive every session, so a restart replaces just the session and the
 * autoplay. Autoplay refers to the session's world and is therefore destroyed before it.
 */
#include "app/app.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/autoplay.h"
#include "app/paths.h"
#include "app/quit_signal.h"
#include "app/update_server.h"
#include "engine/audio/audio_device.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "engine/sdl/screenshot.h"
#include "engine/sdl/sdl_input.h"
#include "engine/sdl/window.h"
#include "framework/core/base_component.h"
#include "framework/core/file_log.h"
#include "framework/core/procedure_component.h"

namespace app {

namespace {

// With this step a limit of 600 frames covers ten seconds of world time, however fast they are
// computed.
constexpr double kVirtualFrameSeconds = 1.0 / 60.0;

// Offscreen runs (and any run without a display) have no one to listen: unless the caller
// chose an SDL audio driver, their sounds go to the headless device, which keeps every
// sound's state by the real clock with no audio thread mixing into nothing (and none to wait
// for at exit).
bool sounds_unheard(DisplayMode display) {
    // A driver named by the caller wins even offscreen. An empty variable counts as unset, here
    // and for the two display variables.
    const char* chosen = std::getenv("SDL_AUDIODRIVER");
    if (chosen && *chosen) return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool has_display = (x11 && *x11) || (wayland && *wayland);
    return display == DisplayMode::Offscreen || !has_display;
}

const char* signal_name(int sig) {
    return sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "a signal";
}

}  // namespace

App::App(Options options) : options_(std::move(options)) {}

// Defined here because the header only forward-declares the types its unique_ptr members own; they
// must be complete where they are destroyed.
App::~App() = default;

// The steps run in order of need: the console log first, so later failures can be reported, then
// the data folder, which the file log is written to. Each failure logs its reason and returns
// false, which run() turns into exit code 1.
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
    // Checked before the window opens, so a wrong assets folder ends the run with a message and no
    // window.
    if (!has_launch_scene(assets_dir_)) {
        engine::log_error("Assets: '" + assets_dir_ + "' holds no launch scene (" +
                          kLaunchSceneAsset + ")");
        return false;
    }
    engine::log_info(std::string("ParkPilot ") + PP_VERSION + ": data in '" + data_dir_ +
                     "', assets in '" + assets_dir_ + "'");

    choose_update_server(options_.update_url);

    // Headless leaves window_ null, and the frame loop then skips both screenshots and the swap.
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
    // Headless is left out because it gets the headless device anyway; the message below is for
    // runs that have a window but no listener.
    const bool unheard = !headless && sounds_unheard(options_.display);
    if (unheard)
        engine::log_info(
            "Audio: offscreen or no display, sounds play without output "
            "(SDL_AUDIODRIVER chooses a driver)");
    audio_ = engine::make_audio_device(headless || unheard);
    engine::log_info(std::string("Audio device: ") + audio_->backend_name());
    return true;
}

// Used for the first start and for each restart. The session borrows the window (null when
// headless) and the audio device, so both must outlive it.
std::unique_ptr<Session> App::start_session() {
    return Session::start(assets_dir_, data_dir_, window_.get(), *audio_);
}

void App::stop_session(Session& s) {
    // The exit step of the game listens for the quit; then the current procedure leaves.
    s.application.notify_quit();
    // A shutdown already requested, as when the framework itself asked to quit, is not asked for
    // twice. Without a base component the procedures are shut down directly.
    if (auto* base = s.world->service<fw::BaseComponent>()) {
        if (!base->shutdown_requested()) base->shutdown(fw::ShutdownType::Quit);
    } else if (auto* procedures = s.world->service<fw::ProcedureComponent>()) {
        procedures->shutdown();
    }
}

int App::run() {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    // The cast drops the fraction: 12.9 ms is printed as 12.
    auto ms_since = [](Clock::time_point from) {
        return std::to_string(static_cast<long>(
            std::chrono::duration<double, std::milli>(Clock::now() - from).count()));
    };
    QuitSignal signals;
    if (!open_platform()) return 1;
    const std::string platform_ms = ms_since(started);
    const auto session_started = Clock::now();
    std::unique_ptr<Session> session = start_session();
    if (!session) return 1;
    const std::string session_ms = ms_since(session_started);

    // The program playing itself: rebuilt with every session, gone before its world.
    std::unique_ptr<Autoplay> autoplay;
    auto start_autoplay = [&] {
        if (!options_.autoplay) return;
        Autoplay::SaveScreen save;
        if (!options_.screens_dir.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(options_.screens_dir, ec);
            // Captures the session variable and not the object it holds, so the renderer is looked
            // up at the time of the call. At 1280 by 720 the name "menu" is saved as
            // "menu-1280x720.png".
            save = [this, &session](const std::string& name) {
                const std::string path = options_.screens_dir + "/" + name + "-" +
                                         std::to_string(options_.width) + "x" +
                                         std::to_string(options_.height) + ".png";
                if (!engine::save_screenshot(*session->renderer, path)) return false;
                engine::log_info("Screen saved to '" + path + "'");
                return true;
            };
        }
        autoplay = std::make_unique<Autoplay>(*session->world, *options_.autoplay, std::cout,
                                              std::move(save), options_.car);
    };
    start_autoplay();

    const bool virtual_clock = options_.display != DisplayMode::Window;
    // Read after the start-up, so the first frame's time step does not include loading.
    auto last = Clock::now();
    const auto loop_started = last;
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
        // The first reason that holds wins, and autoplay comes first because it alone brings its
        // own exit code; the other reasons leave the code at 0. The frame was counted above, so a
        // limit of 1 runs exactly one frame.
        if (const std::optional<int> done = autoplay ? autoplay->AfterFrame() : std::nullopt) {
            exit_code = *done;
            stop = true;
        } else if (options_.frames && frames >= *options_.frames) {
            engine::log_info("Quit after " + std::to_string(frames) + " frames");
            stop = true;
        } else if (const int sig = signals.received()) {
            engine::log_info(std::string("Quit on ") + signal_name(sig));
            stop = true;
        } else if (session->quit_requested) {
            engine::log_info("Quit: the window was closed");
            stop = true;
        }
        // Looked up again every frame, since a restart replaces the world that owns it.
        auto* base = session->world->service<fw::BaseComponent>();
        const fw::ShutdownType shutdown =
            base && base->shutdown_requested() ? base->shutdown_type() : fw::ShutdownType::None;
        if (shutdown == fw::ShutdownType::Quit && !stop) {
            engine::log_info("Quit: the framework shut down");
            stop = true;
        }

        // Pictures are taken before the swap, because a swap leaves the content of the back buffer
        // undefined.
        if (window_) {
            // The request is taken even on the last frame, where the screenshot wanted by the
            // options goes first and the F12 one is dropped.
            const bool f12 = session->input && session->input->take_screenshot_request();
            if (stop && !options_.screenshot.empty()) {
                // A failed write replaces whatever exit code was set before, including autoplay's.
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
        // The start-up benchmark (bench/startup.cpp) waits for this line.
        if (frames == 1) {
            // The frame count runs on across restarts, so these lines appear once per run.
            engine::log_debug("First frame shown");
            engine::log_debug("Start-up: platform (window, GL context, audio) " + platform_ms +
                              " ms, session (renderer, launch scene) " + session_ms +
                              " ms, first frame " + ms_since(loop_started) + " ms; " +
                              ms_since(started) + " ms from the start of the run");
        }
        // Tested before the restart, so a quit in the same frame wins over it.
        if (stop) break;

        if (shutdown == fw::ShutdownType::Restart) {
            engine::log_info("Restarting the framework from the launch scene");
            autoplay.reset();
            // The old session is gone before the new one is built, as both use the same window and
            // audio device.
            session.reset();
            session = start_session();
            if (!session) return 1;
            start_autoplay();
            // base still points into the destroyed world, so the loop must begin again before the
            // test below could read it.
            continue;
        }
        // The flag belongs to the session, so the message is logged once for each session that
        // stops this way.
        if (base && base->shutdown_requested() && !session->framework_stopped) {
            session->framework_stopped = true;  // ShutdownType::None: the program runs on
            engine::log_info("The framework stopped; the program runs on until it quits");
        }
    }
    // Autoplay's destructor may still look up the user data to end a test drive, so it runs while
    // the session is whole.
    autoplay.reset();
    stop_session(*session);
    session.reset();
    engine::log_info("Bye");
    return exit_code;
}

}  // namespace app
