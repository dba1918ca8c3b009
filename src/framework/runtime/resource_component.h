#pragma once
// The resource manager: reads assets by name from a folder and loads them asynchronously.
//
// Modes: Editor reads the repository's assets/ folder directly; Package reads an installed,
// read-only copy in a folder the app gives. An updatable mode (downloaded files over the
// packaged ones) can be added as one more root searched before the package root.
//
// It is also the world's engine::AssetSource (installed when the component is created), so
// templates, scenes, configuration, data tables and dictionaries all read through it.
//
// Loads never complete inside the call: a load requested now completes at the component's
// next update (Phase::Framework, order 0), on the main thread, with the caller's user data.
// Loads requested from inside a completion callback complete at the update after that.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/json_value.h"
#include "engine/core/world.h"
#include "framework/core/params.h"

namespace engine {
class ComponentRegistry;
}

namespace fw {

enum class ResourceMode {
    Editor,   // the repository's assets/ folder (development)
    Package,  // an installed read-only copy
};

const char* resource_mode_name(ResourceMode mode);

// The file for `asset_name` below `root`: a leading "Assets/" stands for the root itself, and
// names without it are taken as relative to the root. Returns "" for a name that would leave
// the root ("..", an absolute path) or that holds a NUL byte, and for an empty root.
std::string resolve_asset_path(std::string_view root, std::string_view asset_name);

// Why a load failed.
enum class LoadResourceStatus {
    NotExist,    // no such asset (or a name that leaves the root)
    NotReady,    // the resource manager has no root configured
    AssetError,  // the asset exists but cannot be read or parsed
};

const char* load_resource_status_name(LoadResourceStatus status);

// A parsed object template, shared by every load of the same asset name.
struct TemplateAsset {
    std::string name;  // the asset name, used in error messages
    engine::Json json;
    // Builds the template under `parent` (nullptr: a root node). Returns the new root, or
    // nullptr with `error` set (and logged) when a component type or field is wrong.
    engine::Node* instantiate(engine::World& world, engine::Node* parent,
                              std::string* error = nullptr) const;
};
using TemplatePtr = std::shared_ptr<const TemplateAsset>;

enum class AssetKind { Text, Bytes, Template };

// A loaded asset. Text and bytes hold the file's bytes unchanged (text is UTF-8 as stored);
// a template holds its parsed form. The data is shared; keep the pointers as long as needed.
struct LoadedAsset {
    std::string name;
    AssetKind kind = AssetKind::Bytes;
    std::shared_ptr<const std::string> data;  // text and bytes (null for a cached template)
    TemplatePtr template_asset;               // templates only
    const std::string& text() const;          // "" when there is no data
};

struct LoadAssetCallbacks {
    // `duration` is real seconds from the request to its completion.
    std::function<void(const LoadedAsset& asset, float duration, const UserData& user_data)>
        success;
    std::function<void(const std::string& asset_name, LoadResourceStatus status,
                       const std::string& error, const UserData& user_data)>
        failure;
};

class ResourceComponent : public engine::Component, public engine::AssetSource {
  public:
    ResourceComponent();
    ~ResourceComponent() override;

    // The mode and its root folder (the folder that stands for "Assets/"). Without a root of
    // its own the component takes the folder of the world's engine::FileAssetSource (the one
    // the app loaded the launch scene from) and, in Editor mode without that either, the
    // repository's assets/ folder. Set both before loading; a change drops the template cache.
    void set_mode(ResourceMode mode);
    void set_root(std::string root);
    ResourceMode resource_mode() const { return mode_; }
    // The folder reads go to; "" when there is none (every load then fails with NotReady).
    std::string root() const;

    // Packaged resources: readies them and calls `done` at the next update (never inside).
    void init_resources(std::function<void()> done);

    // engine::AssetSource, synchronous, on the calling thread: for readers that need the
    // bytes now (configuration, tables, included templates).
    bool exists(std::string_view asset_name) const override;
    std::optional<std::string> read(std::string_view asset_name) const override;
    bool has_asset(std::string_view asset_name) const { return exists(asset_name); }

    // Asynchronous loads; see the header comment for when callbacks run. A missing callback
    // is simply not called.
    void load_text(std::string asset_name, LoadAssetCallbacks callbacks, UserData user_data = {});
    void load_bytes(std::string asset_name, LoadAssetCallbacks callbacks, UserData user_data = {});
    // Parses a template once and caches it by asset name; later loads reuse the parsed form.
    void load_template(std::string asset_name, LoadAssetCallbacks callbacks,
                       UserData user_data = {});

    // Loads requested and not yet completed.
    size_t loading_count() const { return pending_.size(); }
    size_t cached_template_count() const { return templates_.size(); }
    void clear_template_cache() { templates_.clear(); }

    // Completes the loads queued before this call. Run by the framework phase each frame.
    void update();

  protected:
    void on_created() override;
    void on_destroy() override;

  private:
    struct Request {
        AssetKind kind;
        std::string name;
        LoadAssetCallbacks callbacks;
        UserData user_data;
        double requested_at;  // real time
    };
    void enqueue(AssetKind kind, std::string name, LoadAssetCallbacks callbacks,
                 UserData user_data);
    void complete(Request& request);
    double now() const;

    ResourceMode mode_ = ResourceMode::Editor;
    std::string root_;            // set explicitly
    std::string inherited_root_;  // of the asset source installed before this one
    std::vector<Request> pending_;
    std::vector<std::function<void()>> init_done_;
    std::map<std::string, TemplatePtr, std::less<>> templates_;
    engine::World::SystemId system_ = 0;
    engine::AssetSource* previous_assets_ = nullptr;  // put back when this one is destroyed
};

void register_resource_component(engine::ComponentRegistry& registry);

}  // namespace fw
