/*
 * Serves assets by name to the world, from a packaged folder or from downloaded files that
 * override it, and runs the update that brings those files in. Load requests and deferred
 * callbacks are queued and answered in update(), once per Framework phase; read() and
 * read_template() answer at once. An update goes through check_version_list, update_version_list,
 * check_resources and update_resources in that order, sharing stage_, batch_, list_updated_ and
 * to_update_. The new set replaces the active one when its pending list is committed, after which
 * the template cache is emptied.
 */
#include "framework/runtime/resource_component.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/system_order.h"
#include "engine/core/templates.h"
#include "framework/core/self_service.h"
#include "framework/core/setting_component.h"
#include "framework/runtime/resource_downloader.h"
#include "framework/runtime/resource_store.h"

namespace fw {

namespace {

// LoadedAsset::text() returns a reference to this, so it has to outlive every caller's use.
const std::string kEmpty;

std::string default_editor_root() {
    return std::string(PP_SOURCE_DIR) + "/assets";
}

// The asset's path relative to the root ("Assets/" dropped, normalised); "" for a name that
// would leave the root ("..", an absolute path) or that holds a NUL byte.
std::string relative_asset_name(std::string_view name) {
    // A NUL is refused here because the system's file calls would end the path at it and open
    // another file than the one named.
    if (name.empty() || name.find('\0') != std::string_view::npos) return {};
    constexpr std::string_view kPrefix = "Assets/";
    if (name.substr(0, kPrefix.size()) == kPrefix) name.remove_prefix(kPrefix.size());
    // Normalising is done on the text alone, so the file need not exist.
    // "Assets/UI/../Table/a.txt" becomes "Table/a.txt", while "Assets/../x" becomes "../x" and is
    // refused below.
    const std::filesystem::path rel = std::filesystem::path(name).lexically_normal();
    if (rel.empty() || rel.is_absolute() || rel.has_root_name()) return {};
    // After normalisation a name that climbs out starts with "..", and "." is the root itself.
    const auto first = rel.begin()->native();
    if (first == ".." || first == ".") return {};
    return rel.generic_string();
}

// The error_code overload keeps a missing file from throwing; it counts as a wrong length.
bool file_has_length(const std::string& path, int64_t length) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return !ec && static_cast<int64_t>(size) == length;
}

}  // namespace

const char* resource_mode_name(ResourceMode mode) {
    switch (mode) {
        case ResourceMode::Editor:
            return "Editor";
        case ResourceMode::Package:
            return "Package";
        case ResourceMode::Updatable:
            return "Updatable";
    }
    return "Editor";
}

const char* check_version_list_result_name(CheckVersionListResult result) {
    return result == CheckVersionListResult::Updated ? "Updated" : "NeedUpdate";
}

const char* load_resource_status_name(LoadResourceStatus status) {
    switch (status) {
        case LoadResourceStatus::NotExist:
            return "NotExist";
        case LoadResourceStatus::NotReady:
            return "NotReady";
        case LoadResourceStatus::AssetError:
            return "AssetError";
    }
    return "AssetError";
}

// Returns "" when there is no root or the name is refused, and callers treat that as "no such
// path". The file itself is not looked for.
std::string resolve_asset_path(std::string_view root, std::string_view name) {
    const std::string rel = relative_asset_name(name);
    if (root.empty() || rel.empty()) return {};
    return (std::filesystem::path(root) / rel).string();
}

engine::Node* TemplateAsset::instantiate(engine::World& world, engine::Node* parent,
                                         std::string* error) const {
    return engine::instantiate_template_json(world, json, name, parent, error);
}

const std::string& LoadedAsset::text() const {
    return data ? *data : kEmpty;
}

ResourceComponent::ResourceComponent() = default;
ResourceComponent::~ResourceComponent() = default;

// Dropping the store makes the next store() call decide again, by the new mode, whether there is
// one. Cached templates go too, since they are keyed by asset name and could come from the other
// mode's files.
void ResourceComponent::set_mode(ResourceMode mode) {
    mode_ = mode;
    clear_template_cache();
    store_.reset();
}

void ResourceComponent::set_root(std::string root) {
    root_ = std::move(root);
    clear_template_cache();
}

// The first non-empty one wins: the root set on the component, the root of the asset source it
// replaced, then in Editor mode the source tree's assets folder. In the other modes the result may
// be empty, which loads report as NotReady.
std::string ResourceComponent::root() const {
    if (!root_.empty()) return root_;
    if (!inherited_root_.empty()) return inherited_root_;
    return mode_ == ResourceMode::Editor ? default_editor_root() : std::string();
}

void ResourceComponent::on_created() {
    // The earlier source is kept for two reasons: its folder is the fallback root, so it must be
    // read before root() is called below, and on_destroy() puts it back.
    previous_assets_ = world().assets();
    if (auto* files = dynamic_cast<engine::FileAssetSource*>(previous_assets_))
        inherited_root_ = files->root();
    if (root().empty())
        engine::log_error(
            "Resource manager: package mode needs the folder of the installed assets");
    world().set_assets(this);
    publish_service(world(), this);
    system_ = world().add_system(
        engine::Phase::Framework, [this] { update(); }, engine::system_order::kResources);
    engine::log_info(std::string("Resource manager: ") + resource_mode_name(mode_) +
                     " mode, root '" + root() + "'");
}

void ResourceComponent::on_destroy() {
    // The downloader is stopped first, so no transfer keeps running for a component that is going
    // away.
    if (downloader_) downloader_->stop();
    stage_ = UpdateStage::None;
    world().remove_system(system_);
    // Restores the earlier source only while this one is still installed; a source set by someone
    // else in the meantime stays.
    if (world().assets() == this) world().set_assets(previous_assets_);
    withdraw_service(world(), this);
    // Requests still waiting are dropped without their success or failure callback being called.
    pending_.clear();
    deferred_.clear();
}

// Opened on first use and then kept until set_mode() drops it. Null outside Updatable mode or
// while no read-write folder is known; that outcome is not remembered, so a later call tries again
// once a folder is there.
ResourceStore* ResourceComponent::store() const {
    if (mode_ != ResourceMode::Updatable) return nullptr;
    if (!store_) {
        const std::string folder = read_write_folder();
        if (folder.empty()) return nullptr;
        store_ = std::make_unique<ResourceStore>(folder);
        store_->open();
    }
    return store_.get();
}

std::string ResourceComponent::read_write_folder() const {
    if (!read_write_folder_.empty()) return read_write_folder_;
    // The world is asked for its data folder only when the component sits on a node.
    if (!node_or_null()) return {};
    const DataFolder* data = world().service<DataFolder>();
    return data && !data->path.empty() ? (std::filesystem::path(data->path) / "Resources").string()
                                       : std::string();
}

// Picks the downloaded file when the active list names the asset and the file on disk has the
// listed length, else the packaged path. A file listed with 1200 bytes but cut off at 800 thus
// falls back. The content is not checked here, as that would mean reading it; read() does that.
// The returned packaged path may not exist.
std::string ResourceComponent::path_of(std::string_view asset_name) const {
    std::string packaged = resolve_asset_path(root(), asset_name);
    if (packaged.empty()) return packaged;
    if (const ResourceStore* s = store(); s && s->active()) {
        if (const VersionFile* f = s->active()->find(relative_asset_name(asset_name))) {
            std::string downloaded = s->file_path(*f);
            if (file_has_length(downloaded, f->length)) return downloaded;
        }
    }
    return packaged;
}

bool ResourceComponent::exists(std::string_view asset_name) const {
    const std::string path = path_of(asset_name);
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

std::optional<std::string> ResourceComponent::read(std::string_view asset_name) const {
    const std::string path = path_of(asset_name);
    if (path.empty()) return std::nullopt;
    std::optional<std::string> bytes = files_.read(path);  // nothing for a missing file
    const std::string packaged = resolve_asset_path(root(), asset_name);
    // The paths differ only when path_of() chose a downloaded file, which implies a store with an
    // active list, so both can be dereferenced below.
    if (bytes && path != packaged) {
        // A downloaded file damaged since it arrived gives way to the packaged one.
        const VersionFile* f = store()->active()->find(relative_asset_name(asset_name));
        if (f && crc32_of(*bytes) != f->hash_code) {
            engine::log_warning("Resources: the downloaded '" + path +
                                "' is damaged; reading the packaged one");
            return files_.read(packaged);
        }
    }
    return bytes;
}

// The path is part of the stamp, so an asset that moves from the packaged file to a downloaded one
// gets a different stamp even if both files stay untouched.
std::optional<engine::AssetStamp> ResourceComponent::stamp(std::string_view asset_name) const {
    std::string path = path_of(asset_name);
    std::optional<engine::FileIdentity> id = engine::file_identity(path);
    if (!id) return std::nullopt;
    return engine::AssetStamp{std::move(path), *id};
}

void ResourceComponent::init_resources(std::function<void()> done) {
    if (done) later(std::move(done));
}

void ResourceComponent::load_text(std::string asset_name, LoadAssetCallbacks callbacks,
                                  UserData user_data) {
    enqueue(AssetKind::Text, std::move(asset_name), std::move(callbacks), std::move(user_data));
}

void ResourceComponent::load_bytes(std::string asset_name, LoadAssetCallbacks callbacks,
                                   UserData user_data) {
    enqueue(AssetKind::Bytes, std::move(asset_name), std::move(callbacks), std::move(user_data));
}

void ResourceComponent::load_template(std::string asset_name, LoadAssetCallbacks callbacks,
                                      UserData user_data) {
    enqueue(AssetKind::Template, std::move(asset_name), std::move(callbacks), std::move(user_data));
}

void ResourceComponent::enqueue(AssetKind kind, std::string name, LoadAssetCallbacks callbacks,
                                UserData user_data) {
    // The time is noted now so that complete() can report how long the request took, waiting in
    // the queue included.
    pending_.push_back({kind, std::move(name), std::move(callbacks), std::move(user_data), now()});
}

double ResourceComponent::now() const {
    return world().time().unscaled_time;
}

// Deferred callbacks run first, then finished downloads, then loads. A set committed by a download
// in this pass is therefore already in place when the batch's assets are read. After callbacks
// is_destroyed() is tested, because one of them may have torn this component down.
void ResourceComponent::update() {
    // Take this frame's batch first: callbacks may queue more, which wait for the next update.
    std::vector<std::function<void()>> done = std::move(deferred_);
    // A moved-from vector has no guaranteed content, so it is cleared explicitly before callbacks
    // add to it.
    deferred_.clear();
    std::vector<Request> batch = std::move(pending_);
    pending_.clear();
    for (auto& d : done) {
        d();
        if (is_destroyed()) return;
    }
    take_downloads();
    if (is_destroyed()) return;
    for (Request& r : batch) {
        if (is_destroyed()) return;  // a callback tore the framework down
        complete(r);
    }
}

void ResourceComponent::complete(Request& r) {
    LoadResourceStatus status = LoadResourceStatus::AssetError;
    std::string error;
    std::shared_ptr<const std::string> data;
    TemplatePtr parsed;
    if (r.kind == AssetKind::Template)
        parsed = template_of(r.name, status, error, &data);
    else
        data = read_asset(r.name, status, error);
    // Both are tested because a template found in the cache comes without its text: data is null
    // there and parsed is set, which is a success.
    if (!data && !parsed) {
        engine::log_warning("Load asset '" + r.name + "' failed: " + error);
        if (r.callbacks.failure) r.callbacks.failure(r.name, status, error, r.user_data);
        return;
    }
    if (r.callbacks.success)
        r.callbacks.success({r.name, r.kind, std::move(data), std::move(parsed)},
                            static_cast<float>(now() - r.requested_at), r.user_data);
}

// On failure returns null with status and error filled in; on success leaves both alone. An empty
// file is a success with an empty string, since only a missing optional counts as a failed read.
std::shared_ptr<const std::string> ResourceComponent::read_asset(std::string_view name,
                                                                 LoadResourceStatus& status,
                                                                 std::string& error) const {
    auto fail = [&](LoadResourceStatus s, const char* why) {
        status = s;
        error = why;
        return nullptr;
    };
    const std::string root_dir = root();
    if (root_dir.empty()) return fail(LoadResourceStatus::NotReady, "no resource folder is set");
    if (resolve_asset_path(root_dir, name).empty())
        return fail(LoadResourceStatus::NotExist, "the asset name is not inside the resources");
    std::optional<std::string> bytes = read(name);
    // Existence is asked only after a failed read, to tell a missing asset (NotExist) from one
    // that is there but cannot be read (AssetError).
    if (!bytes && !exists(name))
        return fail(LoadResourceStatus::NotExist, "the asset does not exist");
    if (!bytes) return fail(LoadResourceStatus::AssetError, "the asset cannot be read");
    return std::make_shared<const std::string>(std::move(*bytes));
}

// Looks in the cache, else reads, parses and remembers the template. `text` may be null and is
// filled only when the file was really read, so a cache hit leaves it as it was. Failures are not
// cached; the next call reads the file again.
TemplatePtr ResourceComponent::template_of(std::string_view name, LoadResourceStatus& status,
                                           std::string& error,
                                           std::shared_ptr<const std::string>* text) {
    if (root().empty()) {
        status = LoadResourceStatus::NotReady;
        error = "no resource folder is set";
        return nullptr;
    }
    if (TemplatePtr cached = cached_template(name)) return cached;
    std::shared_ptr<const std::string> data = read_asset(name, status, error);
    if (!data) return nullptr;
    auto parsed = std::make_shared<TemplateAsset>();
    parsed->name = std::string(name);
    // With exceptions off, broken JSON yields a discarded value, tested next. Valid JSON of
    // another kind, such as an array, is refused as well.
    parsed->json = engine::Json::parse(*data, nullptr, false);
    if (parsed->json.is_discarded() || !parsed->json.is_object()) {
        status = LoadResourceStatus::AssetError;
        error = "the template is not a JSON object";
        return nullptr;
    }
    TemplatePtr shared = std::move(parsed);
    remember_template(shared);
    if (text) *text = std::move(data);
    return shared;
}

// Shares template_of() with the queued loads, so both use one cache, but answers within the call.
// `status` and `error` may be null and are written only on failure.
TemplatePtr ResourceComponent::read_template(std::string_view asset_name,
                                             LoadResourceStatus* status, std::string* error) {
    LoadResourceStatus s = LoadResourceStatus::AssetError;
    std::string e;
    TemplatePtr t = template_of(asset_name, s, e, nullptr);
    if (!t) {
        engine::log_warning("Load asset '" + std::string(asset_name) + "' failed: " + e);
        if (status) *status = s;
        if (error) *error = std::move(e);
    }
    return t;
}

TemplatePtr ResourceComponent::cached_template(std::string_view name) {
    auto it = templates_.find(name);
    if (it == templates_.end()) return nullptr;
    // The map holds weak references, so an entry may outlive its template; such an entry is erased
    // here and the caller reads the file again.
    TemplatePtr t = it->second.lock();
    if (!t) {
        templates_.erase(it);
        return nullptr;
    }
    // A hit counts as a use and moves the template to the front of the recent ones.
    remember_template(t);
    return t;
}

// Two structures work together: templates_ finds a template by name without keeping it alive, and
// recent_templates_ keeps the latest kKeptRecentTemplates alive. A template pushed out of the
// recent ones can still be found while someone else holds it.
void ResourceComponent::remember_template(const TemplatePtr& t) {
    templates_[t->name] = t;
    // Removed before it is put in front, so a template takes one place however often it is used.
    std::erase(recent_templates_, t);
    recent_templates_.push_front(t);
    if (recent_templates_.size() <= kKeptRecentTemplates) return;
    recent_templates_.pop_back();
    // Dropping the oldest may have freed it, so dead map entries are swept at this point to keep
    // the map from growing with every name ever loaded.
    std::erase_if(templates_, [](const auto& entry) { return entry.second.expired(); });
}

// Counts living templates only, as expired entries can stay in the map until a lookup or a sweep.
size_t ResourceComponent::cached_template_count() const {
    return static_cast<size_t>(std::count_if(templates_.begin(), templates_.end(),
                                             [](const auto& e) { return !e.second.expired(); }));
}

void ResourceComponent::clear_template_cache() {
    templates_.clear();
    recent_templates_.clear();
}

// ---- Updatable resources ----

namespace {

// Adds exactly one slash when the prefix lacks one: "a/b" and "a/b/" with "c" both give "a/b/c".
std::string join_uri(const std::string& prefix, const std::string& name) {
    if (!prefix.empty() && prefix.back() == '/') return prefix + name;
    return prefix + "/" + name;
}

// A file of the packaged copy with exactly the listed content.
bool packaged_holds(const std::string& root, const VersionFile& f) {
    // The length is compared first because it is cheap; the file is read for its checksum only
    // when the length matches.
    const std::string path = resolve_asset_path(root, f.name);
    if (path.empty() || !file_has_length(path, f.length)) return false;
    std::optional<std::string> bytes = engine::read_file(path);
    return bytes && crc32_of(*bytes) == f.hash_code;
}

}  // namespace

ResourceDownloader& ResourceComponent::downloader() {
    if (!downloader_) downloader_ = std::make_unique<ResourceDownloader>();
    return *downloader_;
}

int32_t ResourceComponent::internal_resource_version() {
    const ResourceStore* s = store();
    return s ? s->internal_resource_version() : 0;
}

// Any difference asks for an update, not just a higher number: with local 7, both 6 and 8 give
// NeedUpdate. On NeedUpdate a pending list is kept, since update_version_list() may be able to use
// it. Without a store the local version is 0.
CheckVersionListResult ResourceComponent::check_version_list(int32_t latest) {
    ResourceStore* s = store();
    const int32_t local = s ? s->internal_resource_version() : 0;
    list_updated_ = false;
    if (latest != local) return CheckVersionListResult::NeedUpdate;
    // A list left pending by an earlier, cut-off update is of another version now.
    if (s && s->pending()) s->drop_pending();
    return CheckVersionListResult::Updated;
}

// Refusals are reported through later(), not from inside this call, and leave the stored callbacks
// and stage of a running update untouched. The downloaded list is only pending: check_resources()
// or update_resources() commits it.
void ResourceComponent::update_version_list(int64_t length, int32_t hash_code, int64_t zip_length,
                                            int32_t zip_hash_code,
                                            UpdateVersionListCallbacks callbacks) {
    const std::string name = version_list_file_name(hash_code) + ".z";
    const std::string uri = join_uri(update_prefix_uri_, name);
    auto fail = [&](std::string error) {
        engine::log_warning("Resources: the version list update failed: " + error);
        if (callbacks.failure) later([f = callbacks.failure, uri, error] { f(uri, error); });
    };
    ResourceStore* s = store();
    list_updated_ = false;
    if (!s) return fail("the resources are not updatable (no read-write folder)");
    if (updating()) return fail("an update is already running");
    if (update_prefix_uri_.empty()) return fail("no update address is set");
    if (length <= 0 || length > kMaxVersionListLength || zip_length <= 0 ||
        zip_length > kMaxVersionListLength)
        return fail("the version file names a list of " + std::to_string(length) + " (" +
                    std::to_string(zip_length) + " compressed) bytes, outside 1.." +
                    std::to_string(kMaxVersionListLength));

    // A list that an earlier, cut-off update already brought in is used as it is.
    if (std::optional<std::string> held = engine::read_file(s->pending_list_path());
        held && static_cast<int64_t>(held->size()) == length && crc32_of(*held) == hash_code) {
        std::string error;
        // A held list that matches in length and checksum but does not load falls through to a
        // fresh download.
        if (s->load_pending(error)) {
            list_updated_ = true;
            if (callbacks.success)
                later(
                    [f = callbacks.success, path = s->pending_list_path(), uri] { f(path, uri); });
            return;
        }
    }
    ResourceDownload d{"version list", uri,        s->pending_list_path(), length,
                       hash_code,      zip_length, zip_hash_code};
    list_uri_ = uri;
    list_callbacks_ = std::move(callbacks);
    update_total_zip_length_ = zip_length;
    stage_ = UpdateStage::VersionList;
    // The batch number ties later results to this update; take_downloads() ignores results that
    // carry another one.
    batch_ = downloader().start({std::move(d)});
}

// Sorts the listed files into those the store holds, those the package holds and those to fetch.
// Say the active list has a and b, the new one has a unchanged, b changed and c new, and only a is
// held: moved is 1, removed is 1 (the old b) and the count is 2 (b and c). Without a new list the
// active one is checked, which finds its missing files.
void ResourceComponent::check_resources(CheckResourcesCallback done) {
    ResourceStore* s = store();
    to_update_.clear();
    int moved = 0, removed = 0;
    int64_t total = 0, total_zip = 0;
    const VersionList* target = nullptr;
    if (s && list_updated_ && s->pending())
        target = &*s->pending();
    else if (s && s->active())
        target = &*s->active();
    if (target) {
        const std::string packaged = root();
        const VersionList* active = s->active() ? &*s->active() : nullptr;
        for (const VersionFile& f : target->files) {
            if (s->holds(f)) {
                if (target != active) ++moved;
            } else if (!packaged_holds(packaged, f)) {
                to_update_.push_back(f);
                total += f.length;
                total_zip += f.zip_length;
            }
        }
        if (active && target != active)
            for (const VersionFile& f : active->files) {
                const VersionFile* now = target->find(f.name);
                if (!now || !now->same_content(f)) ++removed;
            }
    }
    if (to_update_.empty() && list_updated_) {
        // Nothing to fetch: the new set is complete as it stands.
        std::string error;
        if (!s->commit_pending(error)) engine::log_error("Resources: " + error);
        list_updated_ = false;
        clear_template_cache();
    }
    // Copied into plain values because `done` runs later, when to_update_ may have changed.
    const int count = static_cast<int>(to_update_.size());
    if (done)
        later([done, moved, removed, count, total, total_zip] {
            done(moved, removed, count, total, total_zip);
        });
}

// Fetches what the last check_resources() put into to_update_, so that call has to come first.
// `done` gets true once the last file has arrived and, with a new list, the commit has succeeded.
void ResourceComponent::update_resources(UpdateResourcesCallback done) {
    ResourceStore* s = store();
    if (!s || updating()) {
        engine::log_warning(std::string("Resources: cannot update the resources: ") +
                            (s ? "an update is already running" : "they are not updatable"));
        if (done) later([done] { done("", false); });
        return;
    }
    resources_done_ = std::move(done);
    if (to_update_.empty()) {
        // With nothing to fetch the end is still deferred, and the stage is set because
        // finish_resources() does nothing outside UpdateStage::Resources.
        later([this] { finish_resources(true); });
        stage_ = UpdateStage::Resources;
        batch_ = 0;
        return;
    }
    std::vector<ResourceDownload> files;
    update_total_zip_length_ = 0;
    for (const VersionFile& f : to_update_) {
        files.push_back({f.name, join_uri(update_prefix_uri_, resource_file_name(f)),
                         s->file_path(f), f.length, f.hash_code, f.zip_length, f.zip_hash_code});
        update_total_zip_length_ += f.zip_length;
    }
    updated_count_ = 0;
    stage_ = UpdateStage::Resources;
    batch_ = downloader().start(std::move(files));
}

// The callbacks of the stopped update are dropped without being called. to_update_ and
// list_updated_ stay, so update_resources() can be called again without a new check.
void ResourceComponent::stop_update() {
    if (!updating()) return;
    engine::log_info("Resources: the running update is stopped");
    if (downloader_) downloader_->cancel();
    stage_ = UpdateStage::None;
    list_callbacks_ = {};
    resources_done_ = nullptr;
}

int64_t ResourceComponent::update_downloaded_length() const {
    return updating() && downloader_ ? downloader_->received() : 0;
}

void ResourceComponent::take_downloads() {
    if (!downloader_) return;
    for (ResourceDownloader::Result& r : downloader_->take_done()) {
        if (r.batch != batch_ || !updating()) continue;  // of a stopped update
        if (stage_ == UpdateStage::VersionList) {
            // The stage is cleared and the callbacks are moved out before any is called, so that a
            // callback can start the next step, which would be refused while an update is running
            // and would overwrite the stored callbacks.
            stage_ = UpdateStage::None;
            UpdateVersionListCallbacks callbacks = std::move(list_callbacks_);
            list_callbacks_ = {};
            std::string error = r.error;
            // A list that arrived intact can still be refused when it is loaded; this turns the
            // result into a failure with the loader's reason.
            if (r.ok && !store()->load_pending(error)) {
                r.ok = false;
                error = "the version list is refused: " + error;
            }
            if (r.ok) {
                list_updated_ = true;
                if (callbacks.success) callbacks.success(store()->pending_list_path(), list_uri_);
            } else {
                engine::log_warning("Resources: the version list update failed: " + error);
                if (callbacks.failure) callbacks.failure(list_uri_, error);
            }
        } else if (!r.ok) {
            engine::log_warning("Resources: a file update failed: " + r.error);
            // One failed file ends the whole update. finish_resources() resets the stage, so the
            // remaining results of this batch are skipped by the test at the top of the loop.
            downloader_->cancel();
            finish_resources(false);
        } else if (++updated_count_ == to_update_.size()) {
            finish_resources(true);
        }
        if (is_destroyed()) return;
    }
}

void ResourceComponent::finish_resources(bool ok) {
    if (stage_ != UpdateStage::Resources) return;  // stopped meanwhile
    stage_ = UpdateStage::None;
    ResourceStore* s = store();
    // Only a new list needs committing; when files of the active list were fetched again, the list
    // in force stays the same. A failed commit turns the result into false.
    if (ok && list_updated_) {
        std::string error;
        ok = s->commit_pending(error);
        if (!ok) engine::log_error("Resources: " + error);
        list_updated_ = false;
    }
    if (ok) {
        // After a failure the list is kept, so a repeated update_resources() requests the same
        // files again.
        to_update_.clear();
        clear_template_cache();  // templates read from now on may come from the new set
    }
    // Called last and from a local copy, because the callback may start another update or tear the
    // component down.
    UpdateResourcesCallback done = std::move(resources_done_);
    resources_done_ = nullptr;
    if (done) done("", ok);
}

void register_resource_component(engine::ComponentRegistry& registry) {
    using Reader = std::function<bool(ResourceComponent&, const engine::Json&, std::string&)>;
    // Both fields go through the setters, so cached templates are dropped as with a call from
    // code. Mode names are matched exactly: "editor" is refused with an error and the mode stays
    // as it was.
    registry.add<ResourceComponent>("ResourceComponent")
        .field("mode", Reader([](ResourceComponent& c, const engine::Json& j, std::string& e) {
                   std::string v;
                   if (!engine::read_json_value(j, v, e)) return false;
                   if (v == "Editor")
                       c.set_mode(ResourceMode::Editor);
                   else if (v == "Package")
                       c.set_mode(ResourceMode::Package);
                   else if (v == "Updatable")
                       c.set_mode(ResourceMode::Updatable);
                   else {
                       e = "expected \"Editor\", \"Package\" or \"Updatable\"";
                       return false;
                   }
                   return true;
               }))
        .field("root", Reader([](ResourceComponent& c, const engine::Json& j, std::string& e) {
                   std::string v;
                   if (!engine::read_json_value(j, v, e)) return false;
                   c.set_root(std::move(v));
                   return true;
               }));
}

}  // namespace fw
