#pragma once
// One start of the framework: a world with its services (asset folder, data folder,
// application events, audio, the GLES or headless renderer, UI system, tweens, physics,
// input, vibration), every module's components registered, the launch scene loaded and the
// procedure manager given the game's procedures. A restart throws the whole session away
// and builds a new one, so nothing of the old run survives.
//
// The program builds one per start; tests build headless ones to run the real flow.
#include <memory>
#include <string>

#include "engine/core/application.h"
#include "engine/core/assets.h"
#include "framework/core/setting_component.h"

namespace engine {
class AudioDevice;
class AudioHookup;
class PhysicsWorld;
class Renderer;
class SdlInput;
class SdlWindow;
class UiSystem;
class Vibrator;
class World;
}  // namespace engine
namespace tween {
class TweenManager;
}

namespace app {

// The launch scene's name and file.
inline constexpr const char* kLaunchSceneName = "Launch";
inline constexpr const char* kLaunchSceneAsset = "Assets/MainGame/Scene/Launch.scene.json";

struct Session {
    std::unique_ptr<engine::World> world;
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

    // A session over the assets in `assets_dir` and the player's data in `data_dir`,
    // drawing into `window` (GLES) or, without one, headless. Null (logged) when the
    // renderer or the launch scene cannot start.
    static std::unique_ptr<Session> start(const std::string& assets_dir,
                                          const std::string& data_dir, engine::SdlWindow* window,
                                          engine::AudioDevice& audio_device);

    explicit Session(std::string assets_root);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

}  // namespace app
