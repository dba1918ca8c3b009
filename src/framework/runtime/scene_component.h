#pragma once
// The scene manager: loads scene assets (engine::Scenes files, see engine/core/scenes.h)
// additively by asset name and unloads them. The asset name is also the scene's name in
// engine::Scenes.
//
// A load never completes inside load_scene: the file is read through the resource manager
// at its next update, the scene is built there, and LoadSceneUpdateEventArgs (progress 1),
// then LoadSceneSuccessEventArgs or LoadSceneFailureEventArgs are queued for that frame's
// event dispatch. A load that is refused (already loaded or loading) fails the same way.
//
// It manages only the scenes it loaded: the launch scene that carries the framework is not
// among them, so unload_all_scenes() leaves the framework alone. Scenes it loaded are
// unloaded when the component is destroyed (a framework restart starts without them).
// World service fw::SceneComponent while alive. Main thread only.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "framework/core/params.h"

namespace engine {
class ComponentRegistry;
}

namespace fw {

class SceneComponent : public engine::Component {
  public:
    SceneComponent();
    ~SceneComponent() override;

    // Starts loading; false (with an error line and a failure event) when the scene is
    // already loaded or loading.
    bool load_scene(std::string scene_asset_name, UserData user_data = {});
    // Destroys a loaded scene's root nodes now. False with a warning when it is not loaded by
    // this manager (a scene still loading cannot be unloaded).
    bool unload_scene(std::string_view scene_asset_name);
    void unload_all_scenes();

    bool scene_is_loaded(std::string_view scene_asset_name) const;
    bool scene_is_loading(std::string_view scene_asset_name) const;
    // In load order.
    std::vector<std::string> get_loaded_scene_asset_names() const;
    std::vector<std::string> get_loading_scene_asset_names() const { return loading_; }

  protected:
    void on_created() override;
    void on_destroy() override;

  private:
    void loaded(const std::string& name, const std::string& text, double requested_at,
                const UserData& user_data);
    void fail(const std::string& name, const std::string& error, const UserData& user_data);

    std::vector<std::string> loaded_;
    std::vector<std::string> loading_;
    // Load callbacks hold a weak reference: a destroyed manager ignores late completions.
    std::shared_ptr<char> lifetime_ = std::make_shared<char>();
};

void register_scene_component(engine::ComponentRegistry& registry);

}  // namespace fw
