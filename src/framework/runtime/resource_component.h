#pragma once
// The resource manager: reads assets by name from a folder and loads them asynchronously.
//
// Modes: Editor reads the repository's assets/ folder directly; Package reads an installed,
// read-only copy in a folder the app gives; Updatable reads the packaged copy plus a
// read-write folder of downloaded files (resource_store.h): an asset comes from the
// read-write folder when that holds the content the active version list names, else from
// the packaged copy.
//
// Updating (Updatable mode, from an update prefix address): check the version list against
// the server's internal resource version, download the newer list, check which files differ
// from what the device holds, download those (resource_downloader.h) and make the new list
// active last. Every callback runs at a later update, never inside the call that asked.
//
// It is also the world's engine::AssetSource (installed when the component is created), so
// templates, scenes, configuration, data tables and dictionaries all read through it.
//
// Loads never complete inside the call: a load requested now completes at the component's
// next update (Phase::Framework, order 0), on the main thread, with the caller's user data.
// Loads requested from inside a completion callback complete at the update after that.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/file_cache.h"
#include "engine/core/json_value.h"
#include "engine/core/world.h"
#include "framework/core/params.h"
#include "framework/runtime/version_list.h"

namespace engine {
class ComponentRegistry;
}

namespace fw {

enum class ResourceMode {
    Editor,     // the repository's assets/ folder (development)
    Package,    // an installed read-only copy
    Updatable,  // the installed copy plus downloaded files in the user data folder
};

const char* resource_mode_name(ResourceMode mode);

enum class CheckVersionListResult {
    Updated,     // the device's resources are of the server's internal version
    NeedUpdate,  // the version list must be updated first
};

const char* check_version_list_result_name(CheckVersionListResult result);

struct UpdateVersionListCallbacks {
    std::function<void(const std::string& download_path, const std::string& download_uri)> success;
    std::function<void(const std::string& download_uri, const std::string& error)> failure;
};
// Moved: files the new list names that the read-write folder already holds; removed: files
// of the active set the new list no longer names; update: files to download, with their
// total plain and compressed lengths.
using CheckResourcesCallback =
    std::function<void(int moved_count, int removed_count, int update_count,
                       int64_t update_total_length, int64_t update_total_zip_length)>;
// The group is "" (all resources); `result` false when any file failed.
using UpdateResourcesCallback = std::function<void(const std::string& group, bool result)>;

class ResourceStore;
class ResourceDownloader;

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

    // Updatable mode. The read-write folder (default: "Resources" in the user data folder,
    // world service fw::DataFolder); set it before the first read.
    void set_read_write_folder(std::string folder) { read_write_folder_ = std::move(folder); }
    std::string read_write_folder() const;
    // The address the version list and the files are fetched below (http or https).
    void set_update_prefix_uri(std::string uri) { update_prefix_uri_ = std::move(uri); }
    const std::string& update_prefix_uri() const { return update_prefix_uri_; }
    // The internal version of the active downloaded set; 0 with packaged resources only.
    int32_t internal_resource_version();
    // Updated when `latest` equals the device's internal version, NeedUpdate otherwise (a
    // server may also go back to an older version).
    CheckVersionListResult check_version_list(int32_t latest_internal_resource_version);
    // Downloads the list "version.txt" describes and checks it against these four values;
    // a list that does not match, does not parse, names a file outside the folder or asks
    // for more than the caps is refused. The active list stays until the files are in.
    void update_version_list(int64_t length, int32_t hash_code, int64_t zip_length,
                             int32_t zip_hash_code, UpdateVersionListCallbacks callbacks);
    // Compares the updated list (or the active one when none was updated) with what the
    // device holds. When nothing is to download the updated list becomes active at once.
    void check_resources(CheckResourcesCallback done);
    // Downloads the files the last check found; when all arrived, makes the list active.
    void update_resources(UpdateResourcesCallback done);
    // Aborts a running list or file update; its callback never runs. Files already in stay
    // for a later update to reuse.
    void stop_update();
    bool updating() const { return stage_ != UpdateStage::None; }
    // Compressed bytes of the running update received so far, and the total expected.
    int64_t update_downloaded_length() const;
    int64_t update_total_zip_length() const { return update_total_zip_length_; }

    // engine::AssetSource, synchronous, on the calling thread: for readers that need the
    // bytes now (configuration, tables, included templates).
    bool exists(std::string_view asset_name) const override;
    // Reads keep what they read (engine::FileCache) while the file stays the same.
    std::optional<std::string> read(std::string_view asset_name) const override;
    std::optional<engine::AssetStamp> stamp(std::string_view asset_name) const override;
    const engine::FileCache& file_cache() const { return files_; }
    bool has_asset(std::string_view asset_name) const { return exists(asset_name); }

    // Asynchronous loads; see the header comment for when callbacks run. A missing callback
    // is simply not called.
    void load_text(std::string asset_name, LoadAssetCallbacks callbacks, UserData user_data = {});
    void load_bytes(std::string asset_name, LoadAssetCallbacks callbacks, UserData user_data = {});
    // Parses a template and caches it by asset name; later loads reuse the parsed form while
    // it is cached (see kKeptRecentTemplates).
    void load_template(std::string asset_name, LoadAssetCallbacks callbacks,
                       UserData user_data = {});
    // The parsed template now, on the calling thread: from the cache, else read and parsed
    // (and cached). For a caller that loaded it before and must not wait a frame for it again.
    // Null when it cannot be had, with the status and the reason in `status` and `error`.
    TemplatePtr read_template(std::string_view asset_name, LoadResourceStatus* status = nullptr,
                              std::string* error = nullptr);

    // Parsed templates stay cached while anything else holds them, and the ones this many
    // loads asked for last besides: a session that shows every level keeps the parse trees of
    // the few levels and parts it shows now, not of every level it has shown.
    static constexpr size_t kKeptRecentTemplates = 8;

    // Loads requested and not yet completed.
    size_t loading_count() const { return pending_.size(); }
    // Templates a load would take from the cache now.
    size_t cached_template_count() const;
    void clear_template_cache();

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
    enum class UpdateStage { None, VersionList, Resources };
    void enqueue(AssetKind kind, std::string name, LoadAssetCallbacks callbacks,
                 UserData user_data);
    void complete(Request& request);
    double now() const;
    // The file an asset is read from: the read-write folder's when it holds the listed
    // content (checked by length), else the packaged one; "" for a name outside.
    std::string path_of(std::string_view asset_name) const;
    ResourceStore* store() const;
    ResourceDownloader& downloader();
    void take_downloads();
    void finish_resources(bool ok);
    void later(std::function<void()> call) { deferred_.push_back(std::move(call)); }

    ResourceMode mode_ = ResourceMode::Editor;
    std::string root_;            // set explicitly
    std::string inherited_root_;  // of the asset source installed before this one
    std::vector<Request> pending_;
    std::vector<std::function<void()>> deferred_;  // callbacks for the next update

    std::string read_write_folder_;
    std::string update_prefix_uri_;
    mutable std::unique_ptr<ResourceStore> store_;  // opened at the first use
    std::unique_ptr<ResourceDownloader> downloader_;
    UpdateStage stage_ = UpdateStage::None;
    int batch_ = 0;
    std::string list_uri_;
    UpdateVersionListCallbacks list_callbacks_;
    bool list_updated_ = false;  // the pending list is the one to check and update to
    std::vector<VersionFile> to_update_;
    size_t updated_count_ = 0;
    int64_t update_total_zip_length_ = 0;
    UpdateResourcesCallback resources_done_;
    // The asset's bytes; null with the status and the reason when it cannot be had.
    std::shared_ptr<const std::string> read_asset(std::string_view name, LoadResourceStatus& status,
                                                  std::string& error) const;
    // The parsed template, cached or read and parsed now (its text then in `text`).
    TemplatePtr template_of(std::string_view name, LoadResourceStatus& status, std::string& error,
                            std::shared_ptr<const std::string>* text);
    // The cached template of `name`, moved to the front of the recent ones; null when none.
    TemplatePtr cached_template(std::string_view name);
    void remember_template(const TemplatePtr& t);

    std::map<std::string, std::weak_ptr<const TemplateAsset>, std::less<>> templates_;
    std::deque<TemplatePtr> recent_templates_;  // the one asked for last first
    mutable engine::FileCache files_;
    engine::World::SystemId system_ = 0;
    engine::AssetSource* previous_assets_ = nullptr;  // put back when this one is destroyed
};

void register_resource_component(engine::ComponentRegistry& registry);

}  // namespace fw
