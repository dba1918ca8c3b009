/*
 * Builds node trees from JSON templates, with components made through the world's registry. The
 * public functions narrow down to instantiate_template_json: an asset is read to text, text is
 * parsed to JSON, and a Builder then recurses through build(), apply() and add_component(). A node
 * with a "template" key is first built from the included asset, and its own keys are applied on
 * top. A failure keeps its message in the Builder and unwinds through null or false returns, after
 * which the first node created is destroyed with all below it.
 */
#include "engine/core/templates.h"

#include <map>
#include <memory>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

// The pointer leads into the registry's own table; nullptr means that no type has this name, which
// add_component() reports as an error.
const ComponentType* ComponentRegistry::find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
}

std::vector<std::string> ComponentRegistry::names() const {
    std::vector<std::string> out;
    for (auto& [n, t] : types_) out.push_back(n);
    return out;
}

namespace {

// Sixteen includes may nest and the seventeenth fails, which also ends a template that includes
// itself.
constexpr int kMaxIncludeDepth = 16;
// Children below children, counted through included templates. Far beyond any real
// content; it bounds the builder's recursion so that hostile content cannot exhaust the
// stack.
constexpr int kMaxNodeDepth = 64;

// Templates included by others, parsed once per world while their file stays the same (a
// level includes its kerb, tree and lot parts dozens of times). A source without files
// (no stamp) has its templates parsed at each include.
struct IncludedTemplates {
    struct Entry {
        AssetStamp stamp;
        // Shared, so a build still walking this document keeps it alive when a nested include of
        // the same asset replaces the cache entry.
        std::shared_ptr<const Json> json;
    };
    std::map<std::string, Entry, std::less<>> by_asset;
};

struct Builder {
    World& world;
    std::string error;
    Node* first = nullptr;  // the first node created: the root of everything built

    // Keeps the first message only. Returns false so that apply() and add_component() can return
    // the call directly.
    bool fail(std::string_view file, const std::string& path, const std::string& what) {
        if (error.empty()) error = std::string(file) + ": node '" + path + "': " + what;
        return false;
    }

    // `depth`: templates included on the way here; `level`: nodes above this one.
    Node* build(const Json& node_json, std::string_view file, Node* parent,
                const std::string& parent_path, int depth, int level) {
        // Levels 0 to 63 pass, so a path from the root holds at most 64 nodes.
        if (level >= kMaxNodeDepth) {
            fail(file, parent_path,
                 "nodes nest deeper than " + std::to_string(kMaxNodeDepth) + " levels");
            return nullptr;
        }
        if (!node_json.is_object()) {
            fail(file, parent_path.empty() ? "(root)" : parent_path,
                 "a node must be a JSON object");
            return nullptr;
        }
        // Used when neither this node nor an included template gives a name.
        std::string name = "Node";
        if (auto it = node_json.find("name"); it != node_json.end()) {
            if (!it->is_string()) {
                fail(file, parent_path + "/?", "\"name\" must be a text");
                return nullptr;
            }
            name = it->get<std::string>();
        }
        Node* node = nullptr;
        if (auto it = node_json.find("template"); it != node_json.end()) {
            const std::string path = parent_path.empty() ? name : parent_path + "/" + name;
            if (!it->is_string()) {
                fail(file, path, "\"template\" must be an asset name");
                return nullptr;
            }
            if (depth >= kMaxIncludeDepth) {
                fail(file, path, "templates include each other too deeply");
                return nullptr;
            }
            const std::string asset = it->get<std::string>();
            const std::shared_ptr<const Json> included = read_included(asset, file, path);
            if (!included) return nullptr;
            // The included root takes the place of this node, so it gets the same parent and level
            // and only the include depth grows. Errors inside it name the included asset as their
            // file.
            node = build(*included, asset, parent, parent_path, depth + 1, level);
            if (!node) return nullptr;
            // Without a "name" of its own the node keeps the one from the included template.
            if (node_json.contains("name")) node->set_name(name);
        } else {
            node = &world.create_node(name, parent);
            // Set once per Builder, even when the root comes out of an include, because the
            // innermost build creates that node before any other.
            if (!first) first = node;
        }
        // Taken from the node, not from `name`, since an included template may have supplied the
        // name.
        const std::string path =
            parent_path.empty() ? node->name() : parent_path + "/" + node->name();
        // For an include this is the second pass over the same node: a position of [1,0,0] in the
        // template is replaced by [0,2,0] here, while components and children add to those of the
        // template.
        if (!apply(node_json, file, *node, path, depth, level)) return nullptr;
        return node;
    }

    // The parsed template `asset`, included at `path` of `file`; nullptr after a failure.
    std::shared_ptr<const Json> read_included(const std::string& asset, std::string_view file,
                                              const std::string& path) {
        const AssetSource* assets = world.assets();
        // Taken before the text is read. If the file changes in between, the older stamp no longer
        // matches and the next include parses again; the other way round, old text would be kept
        // under the new stamp.
        std::optional<AssetStamp> stamp = assets ? assets->stamp(asset) : std::nullopt;
        auto& cache = world.cache<IncludedTemplates>().by_asset;
        if (auto it = cache.find(asset); it != cache.end()) {
            if (stamp && it->second.stamp == *stamp) return it->second.json;
            // The entry is stale or can no longer be checked, so it goes before the read, which
            // may fail.
            cache.erase(it);
        }
        std::optional<std::string> text = assets ? assets->read(asset) : std::nullopt;
        if (!text) {
            fail(file, path, "cannot read template '" + asset + "'");
            return nullptr;
        }
        // With exceptions off, a syntax error gives a discarded value, tested next.
        auto json = std::make_shared<const Json>(Json::parse(*text, nullptr, false));
        if (json->is_discarded()) {
            fail(asset, "(root)", "not valid JSON");
            return nullptr;
        }
        // Reached only with a valid document, so failures are not cached and a later include tries
        // again.
        if (stamp) cache[asset] = {std::move(*stamp), json};
        return json;
    }

    // Applies one JSON object to an existing node: plain settings first, then components, then
    // children. An unknown key is an error, so a typo does not pass unnoticed. A failure leaves
    // the node half set up, and instantiate_template_json destroys the tree.
    bool apply(const Json& node_json, std::string_view file, Node& node, const std::string& path,
               int depth, int level) {
        std::string e;
        for (auto& [key, value] : node_json.items()) {
            // The name and template were dealt with in build(); components and children wait until
            // the node's own settings are in place, whatever the order of the keys.
            if (key == "name" || key == "template" || key == "components" || key == "children")
                continue;
            if (key == "active") {
                bool v;
                if (!read_json_value(value, v, e)) return fail(file, path, "\"active\": " + e);
                node.set_active(v);
            } else if (key == "layer") {
                std::string v;
                if (!read_json_value(value, v, e)) return fail(file, path, "\"layer\": " + e);
                const int index = world.layers().index(v);
                // Stops a negative index from being stored as the node's layer.
                if (index < 0) return fail(file, path, "too many layers for '" + v + "'");
                node.set_layer(index);
            } else if (key == "position") {
                Vec3 v;
                if (!read_json_value(value, v, e)) return fail(file, path, "\"position\": " + e);
                node.set_local_position(v);
            } else if (key == "rotation") {
                Vec3 v;
                if (!read_json_value(value, v, e)) return fail(file, path, "\"rotation\": " + e);
                // Files give Euler angles in degrees; the node stores a quaternion.
                node.set_local_euler_angles(v);
            } else if (key == "scale") {
                Vec3 v;
                if (!read_json_value(value, v, e)) return fail(file, path, "\"scale\": " + e);
                node.set_local_scale(v);
            } else {
                return fail(file, path, "unknown key \"" + key + "\"");
            }
        }
        // Attached in array order and before the children, so a child is built under a parent that
        // already has its components.
        if (auto it = node_json.find("components"); it != node_json.end()) {
            if (!it->is_array()) return fail(file, path, "\"components\" must be an array");
            for (const Json& c : *it)
                if (!add_component(c, file, node, path)) return false;
        }
        if (auto it = node_json.find("children"); it != node_json.end()) {
            if (!it->is_array()) return fail(file, path, "\"children\" must be an array");
            // Children raise the level but not the include depth, as they belong to the same file.
            for (const Json& c : *it)
                if (!build(c, file, &node, path, depth, level + 1)) return false;
        }
        return true;
    }

    // Makes the component, sets its fields and only then attaches it, so the node never holds a
    // partly configured one. On a failure the unique_ptr frees it unattached.
    bool add_component(const Json& c, std::string_view file, Node& node, const std::string& path) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
            return fail(file, path, "a component needs a \"type\" text");
        const std::string type_name = c["type"].get<std::string>();
        const ComponentType* type = world.registry().find(type_name);
        if (!type) return fail(file, path, "unknown component type '" + type_name + "'");
        std::unique_ptr<Component> comp = type->make();
        std::string e;
        for (auto& [key, value] : c.items()) {
            if (key == "type") continue;
            // Handled for every component type ahead of the field table, so a registered field
            // called "enabled" would not be reached.
            if (key == "enabled") {
                bool v;
                if (!read_json_value(value, v, e))
                    return fail(file, path, type_name + ".enabled: " + e);
                comp->set_enabled(v);
                continue;
            }
            auto f = type->fields.find(key);
            if (f == type->fields.end())
                return fail(file, path, "component '" + type_name + "' has no field '" + key + "'");
            // The registered setter converts the value and, when it cannot, describes the reason
            // in `e`.
            if (!f->second(*comp, value, e))
                return fail(file, path, type_name + "." + key + ": " + e);
        }
        node.attach(std::move(comp));
        return true;
    }
};

}  // namespace

Node* instantiate_template_json(World& world, const Json& node_json, std::string_view file_name,
                                Node* parent, std::string* error) {
    Builder b{world, {}};
    // Spans the clean-up after a failure too. Scenes::load calls this with a batch already open,
    // so batches must nest.
    world.begin_batch();
    // The root is created first so that a failure can take every node built so far with it.
    Node* root = b.build(node_json, file_name, parent, std::string(), 0, 0);
    // Every node of a failed build hangs below the first node it created.
    if (!root && b.first) b.first->destroy();
    world.end_batch();
    if (!root) {
        log_error(b.error);
        // `error` is written only on failure; on success the caller's string keeps its old
        // content.
        if (error) *error = b.error;
    }
    return root;
}

// Parses the text on each call; only templates included by others go through the cache.
Node* instantiate_template(World& world, std::string_view text, std::string_view file_name,
                           Node* parent, std::string* error) {
    Json node_json = Json::parse(text, nullptr, false);
    if (node_json.is_discarded()) {
        const std::string e = std::string(file_name) + ": not valid JSON";
        log_error(e);
        if (error) *error = e;
        return nullptr;
    }
    return instantiate_template_json(world, node_json, file_name, parent, error);
}

Node* instantiate_template_asset(World& world, std::string_view asset_name, Node* parent,
                                 std::string* error) {
    // A world without an asset source is treated like an asset that cannot be read.
    std::optional<std::string> text =
        world.assets() ? world.assets()->read(asset_name) : std::nullopt;
    if (!text) {
        const std::string e = "Cannot read template '" + std::string(asset_name) + "'";
        log_error(e);
        if (error) *error = e;
        return nullptr;
    }
    // The asset name doubles as the file name in error messages.
    return instantiate_template(world, *text, asset_name, parent, error);
}

}  // namespace engine
