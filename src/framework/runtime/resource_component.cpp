#include "framework/runtime/resource_component.h"

#include <filesystem>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/templates.h"
#include "framework/core/self_service.h"

namespace fw {

namespace {

constexpr int kResourceOrder = 0;  // first in the framework phase: loads feed everything else
const std::string kEmpty;

std::string default_editor_root() {
    return std::string(PP_SOURCE_DIR) + "/assets";
}

}  // namespace

const char* resource_mode_name(ResourceMode mode) {
    switch (mode) {
        case ResourceMode::Editor:
            return "Editor";
        case ResourceMode::Package:
            return "Package";
    }
    return "Editor";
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

std::string resolve_asset_path(std::string_view root, std::string_view name) {
    if (root.empty() || name.empty() || name.find('\0') != std::string_view::npos) return {};
    constexpr std::string_view kPrefix = "Assets/";
    if (name.substr(0, kPrefix.size()) == kPrefix) name.remove_prefix(kPrefix.size());
    const std::filesystem::path rel = std::filesystem::path(name).lexically_normal();
    if (rel.empty() || rel.is_absolute() || rel.has_root_name()) return {};
    // After normalisation a name that climbs out starts with "..", and "." is the root itself.
    const auto first = rel.begin()->native();
    if (first == ".." || first == ".") return {};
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

void ResourceComponent::set_mode(ResourceMode mode) {
    mode_ = mode;
    templates_.clear();
}

void ResourceComponent::set_root(std::string root) {
    root_ = std::move(root);
    templates_.clear();
}

std::string ResourceComponent::root() const {
    if (!root_.empty()) return root_;
    if (!inherited_root_.empty()) return inherited_root_;
    return mode_ == ResourceMode::Editor ? default_editor_root() : std::string();
}

void ResourceComponent::on_created() {
    previous_assets_ = world().assets();
    if (auto* files = dynamic_cast<engine::FileAssetSource*>(previous_assets_))
        inherited_root_ = files->root();
    if (root().empty())
        engine::log_error(
            "Resource manager: package mode needs the folder of the installed assets");
    world().set_assets(this);
    publish_service(world(), this);
    system_ = world().add_system(
        engine::Phase::Framework, [this] { update(); }, kResourceOrder);
    engine::log_info(std::string("Resource manager: ") + resource_mode_name(mode_) +
                     " mode, root '" + root() + "'");
}

void ResourceComponent::on_destroy() {
    world().remove_system(system_);
    if (world().assets() == this) world().set_assets(previous_assets_);
    withdraw_service(world(), this);
    pending_.clear();
    init_done_.clear();
}

bool ResourceComponent::exists(std::string_view asset_name) const {
    const std::string path = resolve_asset_path(root(), asset_name);
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

std::optional<std::string> ResourceComponent::read(std::string_view asset_name) const {
    if (!exists(asset_name)) return std::nullopt;
    return engine::read_file(resolve_asset_path(root(), asset_name));
}

void ResourceComponent::init_resources(std::function<void()> done) {
    if (done) init_done_.push_back(std::move(done));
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
    pending_.push_back({kind, std::move(name), std::move(callbacks), std::move(user_data), now()});
}

double ResourceComponent::now() const {
    return world().time().unscaled_time;
}

void ResourceComponent::update() {
    // Take this frame's batch first: callbacks may queue more, which wait for the next update.
    std::vector<std::function<void()>> done = std::move(init_done_);
    init_done_.clear();
    std::vector<Request> batch = std::move(pending_);
    pending_.clear();
    for (auto& d : done) d();
    for (Request& r : batch) {
        if (is_destroyed()) return;  // a callback tore the framework down
        complete(r);
    }
}

void ResourceComponent::complete(Request& r) {
    auto fail = [&](LoadResourceStatus status, const std::string& error) {
        engine::log_warning("Load asset '" + r.name + "' failed: " + error);
        if (r.callbacks.failure) r.callbacks.failure(r.name, status, error, r.user_data);
    };
    auto succeed = [&](LoadedAsset asset) {
        if (r.callbacks.success)
            r.callbacks.success(asset, static_cast<float>(now() - r.requested_at), r.user_data);
    };

    const std::string root_dir = root();
    if (root_dir.empty()) return fail(LoadResourceStatus::NotReady, "no resource folder is set");
    if (r.kind == AssetKind::Template) {
        if (auto it = templates_.find(r.name); it != templates_.end())
            return succeed({r.name, AssetKind::Template, nullptr, it->second});
    }
    if (resolve_asset_path(root_dir, r.name).empty())
        return fail(LoadResourceStatus::NotExist, "the asset name is not inside the resources");
    if (!exists(r.name)) return fail(LoadResourceStatus::NotExist, "the asset does not exist");
    std::optional<std::string> bytes = read(r.name);
    if (!bytes) return fail(LoadResourceStatus::AssetError, "the asset cannot be read");
    auto data = std::make_shared<const std::string>(std::move(*bytes));
    if (r.kind != AssetKind::Template) return succeed({r.name, r.kind, data, nullptr});

    auto parsed = std::make_shared<TemplateAsset>();
    parsed->name = r.name;
    parsed->json = engine::Json::parse(*data, nullptr, false);
    if (parsed->json.is_discarded() || !parsed->json.is_object())
        return fail(LoadResourceStatus::AssetError, "the template is not a JSON object");
    TemplatePtr shared = std::move(parsed);
    templates_[r.name] = shared;
    succeed({r.name, AssetKind::Template, data, shared});
}

void register_resource_component(engine::ComponentRegistry& registry) {
    using Reader = std::function<bool(ResourceComponent&, const engine::Json&, std::string&)>;
    registry.add<ResourceComponent>("ResourceComponent")
        .field("mode", Reader([](ResourceComponent& c, const engine::Json& j, std::string& e) {
                   std::string v;
                   if (!engine::read_json_value(j, v, e)) return false;
                   if (v == "Editor")
                       c.set_mode(ResourceMode::Editor);
                   else if (v == "Package")
                       c.set_mode(ResourceMode::Package);
                   else {
                       e = "expected \"Editor\" or \"Package\"";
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
