/*
 * Turns a scene name into a text load and then into a built scene, reporting each outcome through
 * pooled events. A name enters loading_ when load_scene accepts it, leaves when a resource
 * callback arrives, and enters loaded_ only once engine::Scenes has built the scene. Refusals,
 * read errors and build errors all end in fail. The callbacks hold a raw pointer to the component,
 * so they test a weak guard on lifetime_ before using it.
 */
#include "framework/runtime/scene_component.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scenes.h"
#include "engine/core/templates.h"
#include "engine/core/world.h"
#include "framework/core/event.h"
#include "framework/core/self_service.h"
#include "framework/runtime/resource_component.h"
#include "framework/runtime/scene_events.h"

namespace fw {

namespace {

bool contains(const std::vector<std::string>& v, std::string_view s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

SceneComponent::SceneComponent() = default;
SceneComponent::~SceneComponent() = default;

void SceneComponent::on_created() {
    publish_service(world(), this);
}

void SceneComponent::on_destroy() {
    // Dropping the one strong reference comes first, so a load callback that runs during or after
    // the teardown returns before it touches the component.
    lifetime_.reset();
    unload_all_scenes();
    loading_.clear();
    withdraw_service(world(), this);
}

bool SceneComponent::load_scene(std::string name, UserData user_data) {
    // The refusal happens before loading_ is touched, so the entry of the earlier request for the
    // same name stays in place.
    if (scene_is_loaded(name) || scene_is_loading(name)) {
        fail(name, "the scene is already loaded or loading", user_data);
        return false;
    }
    auto* resources = world().service<ResourceComponent>();
    if (!resources) {
        fail(name, "there is no resource manager", user_data);
        return false;
    }
    // Recorded before the read starts, so a second request for this name is refused while the
    // first is under way.
    loading_.push_back(name);
    const double requested_at = world().time().unscaled_time;
    std::weak_ptr<char> guard = lifetime_;
    LoadAssetCallbacks callbacks;
    callbacks.success = [this, guard, requested_at](const LoadedAsset& asset, float,
                                                    const UserData& ud) {
        if (!guard.expired()) loaded(asset.name, asset.text(), requested_at, ud);
    };
    callbacks.failure = [this, guard](const std::string& asset_name, LoadResourceStatus status,
                                      const std::string& error, const UserData& ud) {
        if (guard.expired()) return;
        std::erase(loading_, asset_name);
        fail(asset_name, std::string(load_resource_status_name(status)) + ": " + error, ud);
    };
    // The name can be moved away here because loading_ has its own copy; the callbacks get it back
    // as the asset name and use that to erase the entry.
    resources->load_text(std::move(name), std::move(callbacks), std::move(user_data));
    return true;
}

void SceneComponent::loaded(const std::string& name, const std::string& text, double requested_at,
                            const UserData& user_data) {
    // Leaves the loading list before the build, so a scene whose text fails to build can be
    // requested again.
    std::erase(loading_, name);
    auto* events = world().service<EventComponent>();
    if (events) {
        auto progress = events->acquire<LoadSceneUpdateEventArgs>();
        progress->scene_asset_name = name;
        progress->progress = 1;
        progress->user_data = user_data;
        events->fire(this, std::move(progress));
    }
    std::string error;
    // The progress event is already queued here, so a failed build is heard as progress 1 followed
    // by the failure event. The name joins loaded_ only after success, so unloading never meets a
    // scene that was not built.
    if (!world().scenes().load(name, text, name, &error)) return fail(name, error, user_data);
    loaded_.push_back(name);
    if (events) {
        auto args = events->acquire<LoadSceneSuccessEventArgs>();
        args->scene_asset_name = name;
        args->duration = static_cast<float>(world().time().unscaled_time - requested_at);
        args->user_data = user_data;
        events->fire(this, std::move(args));
    }
}

void SceneComponent::fail(const std::string& name, const std::string& error,
                          const UserData& user_data) {
    // Logged before the event service is looked up, so the failure leaves a trace even in a world
    // without one.
    engine::log_error("Load scene '" + name + "' failed: " + error);
    auto* events = world().service<EventComponent>();
    if (!events) return;
    auto args = events->acquire<LoadSceneFailureEventArgs>();
    args->scene_asset_name = name;
    args->error_message = error;
    args->user_data = user_data;
    events->fire(this, std::move(args));
}

bool SceneComponent::unload_scene(std::string_view name) {
    if (!contains(loaded_, name)) {
        engine::log_warning("Scene '" + std::string(name) + "' is not loaded by the scene manager");
        return false;
    }
    std::erase(loaded_, name);
    world().scenes().unload(name);
    return true;
}

// Unloads the latest scene first. Each name is copied because unload_scene takes a view and uses
// it again after erasing the string from loaded_; a view into that list would dangle.
void SceneComponent::unload_all_scenes() {
    while (!loaded_.empty()) unload_scene(std::string(loaded_.back()));
}

// loaded_ tells that this manager loaded the scene, and engine::Scenes tells that it still exists.
// Both are needed, since a scene can also be unloaded directly through engine::Scenes.
bool SceneComponent::scene_is_loaded(std::string_view name) const {
    return contains(loaded_, name) && world().scenes().is_loaded(name);
}

bool SceneComponent::scene_is_loading(std::string_view name) const {
    return contains(loading_, name);
}

std::vector<std::string> SceneComponent::get_loaded_scene_asset_names() const {
    std::vector<std::string> out;
    for (auto& n : loaded_)
        if (scene_is_loaded(n)) out.push_back(n);
    return out;
}

void register_scene_component(engine::ComponentRegistry& registry) {
    registry.add<SceneComponent>("SceneComponent");
}

}  // namespace fw
