/*
 * Builds and takes down one run of the game. `start` connects the services to a new world, loads
 * the launch scene on top of them and only then looks up the managers that come with that scene. A
 * failure on the way returns null, and the destructor clears away whatever was built so far.
 */
#include "app/session.h"

#include "app/components.h"
#include "app/update_server.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_hookup.h"
#include "engine/core/log.h"
#include "engine/core/scenes.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/render/gles_backend.h"
#include "engine/render/renderer.h"
#include "engine/sdl/sdl_input.h"
#include "engine/sdl/vibration.h"
#include "engine/sdl/window.h"
#include "engine/ui/ui_system.h"
#include "framework/core/procedure_component.h"
#include "tween/tween.h"

namespace app {

Session::Session(std::string assets_root)
    : world(std::make_unique<engine::World>()), assets(std::move(assets_root)) {}

// Also runs when `start` gives up halfway; services not built by then are null, and resetting them
// does nothing. The world goes last because the audio hookup, renderer, UI, tweens and physics
// were all constructed on it.
Session::~Session() {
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

std::unique_ptr<Session> Session::start(const std::string& assets_dir, const std::string& data_dir,
                                        engine::SdlWindow* window,
                                        engine::AudioDevice& audio_device) {
    auto s = std::make_unique<Session>(assets_dir);
    engine::World& world = *s->world;
    // The world receives plain pointers to members of the session. They stay valid because the
    // session lives on the heap and cannot be copied; returning the `unique_ptr` does not move it.
    world.set_assets(&s->assets);
    s->data_folder.path = data_dir;
    world.set_service<fw::DataFolder>(&s->data_folder);
    world.set_service<engine::ApplicationEvents>(&s->application);
    register_all_components(world.registry());

    s->audio = std::make_unique<engine::AudioHookup>(world, audio_device);
    // The fonts ship with the content, so an install is the program and its assets folder.
    const std::string fonts = assets_dir + "/Fonts";
    if (window) {
        window->update_screen(world.screen());
        // Linked shader programs kept by the driver for the next start.
        auto backend = engine::GlesBackend::create(data_dir + "/ShaderCache");
        if (!backend) {
            engine::log_error("Cannot start the GLES renderer");
            return nullptr;
        }
        s->renderer = std::make_unique<engine::Renderer>(world, std::move(backend), fonts);
        s->input = std::make_unique<engine::SdlInput>(*window, world.screen());
        world.input().add_source(s->input.get());
        // The callbacks outlive this function, so they capture the raw pointers and not the local
        // `s`. The input holding them belongs to the session, but the audio device is the caller's
        // and has to outlive it.
        Session* session = s.get();
        engine::AudioDevice* audio = &audio_device;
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
        // The gamepad is asked for through a function, not stored, so the vibrator is not tied to
        // the one found at start.
        s->vibrator = std::make_unique<engine::SdlVibrator>([input] { return input->gamepad(); });
    } else {
        s->renderer = std::make_unique<engine::Renderer>(
            world, std::make_unique<engine::HeadlessBackend>(), fonts);
        // Without a window nothing is shown: building frames would be work for nobody.
        s->renderer->set_drawing(false);
        s->vibrator = std::make_unique<engine::SdlVibrator>([] { return nullptr; });
    }
    world.set_service<engine::Vibrator>(s->vibrator.get());
    s->ui = std::make_unique<engine::UiSystem>(world, fonts);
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

    // The entrance procedure set on the component is handed back unchanged; only the list of
    // procedures comes from here. Without a manager the session is still returned.
    if (auto* procedures = world.service<fw::ProcedureComponent>()) {
        procedures->set_procedures(make_procedures(), procedures->entrance_procedure);
    } else {
        engine::log_warning("The launch scene has no procedure manager; no procedure runs");
    }
    return s;
}

}  // namespace app
