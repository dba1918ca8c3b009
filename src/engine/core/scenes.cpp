/*
 * Loads scene files into root nodes tagged with the scene's name, and finds and destroys them
 * again by that tag. load() checks the document first, then builds each node through the template
 * builder and records the name only when all of them succeeded. unload() relies on roots(), which
 * compares the tags of the world's current roots, so the nodes themselves are not stored here.
 */
#include "engine/core/scenes.h"

#include <algorithm>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/templates.h"
#include "engine/core/world.h"

namespace engine {

bool Scenes::load(const std::string& name, std::string_view text, std::string_view file_name,
                  std::string* error) {
    auto fail = [&](const std::string& e) {
        log_error(e);
        if (error) *error = e;
        return false;
    };
    if (is_loaded(name)) return fail("Scene '" + name + "' is already loaded");
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return fail(std::string(file_name) + ": not a JSON object");
    // Checked before anything is built, so a misspelled key creates no nodes. "name" is accepted
    // but its value is not read; the scene goes by the `name` argument.
    for (auto& [key, value] : doc.items())
        if (key != "nodes" && key != "name")
            return fail(std::string(file_name) + ": unknown key \"" + key + "\"");
    auto it = doc.find("nodes");
    if (it == doc.end() || !it->is_array())
        return fail(std::string(file_name) + ": \"nodes\" must be an array");

    std::vector<Node*> built;
    world_.begin_batch();
    std::string e;
    for (const Json& node_json : *it) {
        Node* n = instantiate_template_json(world_, node_json, file_name, nullptr, &e);
        if (!n) break;
        n->set_scene(name);
        built.push_back(n);
    }
    // Building stops at the first failure, so a shorter list means an error. An empty array gives
    // 0 == 0 and loads as a scene without nodes.
    const bool ok = built.size() == it->size();
    if (!ok)
        for (Node* n : built) n->destroy();
    world_.end_batch();
    if (!ok) {
        // Not logged here: instantiate_template_json has already logged the message.
        if (error) *error = e;
        return false;
    }
    loaded_.push_back(name);
    log_info("Scene '" + name + "' loaded");
    return true;
}

bool Scenes::load_asset(const std::string& name, std::string_view asset_name, std::string* error) {
    std::optional<std::string> text =
        world_.assets() ? world_.assets()->read(asset_name) : std::nullopt;
    if (!text) {
        const std::string e = "Cannot read scene '" + std::string(asset_name) + "'";
        log_error(e);
        if (error) *error = e;
        return false;
    }
    return load(name, *text, asset_name, error);
}

bool Scenes::unload(std::string_view name) {
    auto it = std::find(loaded_.begin(), loaded_.end(), name);
    if (it == loaded_.end()) return false;
    // roots() returns a list of its own, so the loop does not walk the world's root list while
    // nodes leave it.
    for (Node* n : roots(name)) n->destroy();
    loaded_.erase(it);
    return true;
}

bool Scenes::is_loaded(std::string_view name) const {
    return std::find(loaded_.begin(), loaded_.end(), name) != loaded_.end();
}

std::vector<Node*> Scenes::roots(std::string_view name) const {
    std::vector<Node*> out;
    // Only current roots are compared: a node that was since moved under another node is found
    // through its new root, if at all.
    for (Node* n : world_.root_nodes())
        if (n->scene() == name) out.push_back(n);
    return out;
}

}  // namespace engine
