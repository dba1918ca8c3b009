#pragma once
// Resolving a form's template fields: node paths below the form's node (Node::find) turned
// into the nodes and components they name. A missing part logs a warning naming the form
// and the path and gives null, so a form with an incomplete template still opens.
#include <string>
#include <vector>

#include "platform/engine.h"

namespace game::FormParts {

// The node at `path` below `form`; null (with a warning) when it is missing, null without
// one for an empty path.
inline engine::Node* Node(engine::Node& form, const std::string& path) {
    if (path.empty()) return nullptr;
    engine::Node* found = form.find(path);
    if (!found) engine::log_warning("UI form '" + form.name() + "' has no node '" + path + "'");
    return found;
}

// The component T on the node at `path`; null (with a warning) when either is missing.
template <class T>
T* Get(engine::Node& form, const std::string& path) {
    engine::Node* n = Node(form, path);
    T* part = n ? n->get_component<T>() : nullptr;
    if (n && !part)
        engine::log_warning("UI form '" + form.name() + "' has no part '" + path + "' of its kind");
    return part;
}

// One entry per path (null where a part is missing), so indices keep their meaning.
template <class T>
std::vector<T*> GetAll(engine::Node& form, const std::vector<std::string>& paths) {
    std::vector<T*> parts;
    parts.reserve(paths.size());
    for (const std::string& path : paths) parts.push_back(Get<T>(form, path));
    return parts;
}

}  // namespace game::FormParts
