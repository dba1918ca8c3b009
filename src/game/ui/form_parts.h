#pragma once
// Resolving a form's template fields: node paths below the form's node (Node::find) turned
// into the nodes and components they name. A missing part logs a warning naming the form
// and the path and gives null, so a form with an incomplete template still opens.
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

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

// Page dots: makes dots from `dotJson` below `dots` until there are `count`, then switches
// on the toggle of dot `index` and off the others. The dot on goes first, so that a group
// that keeps one dot on lets the others go.
inline void ShowPageDot(engine::World& world, engine::Node& dots, const engine::Json& dotJson,
                        size_t count, int index, const std::string& formName) {
    while (dots.child_count() < count) {
        if (!dotJson.is_object()) {
            engine::log_warning(formName + ": no page dot template to make more dots from");
            break;
        }
        std::string error;
        if (!engine::instantiate_template_json(world, dotJson, formName + ".pageDot", &dots,
                                               &error))
            break;  // the load logged its error
    }
    engine::Node* current = index >= 0 && static_cast<size_t>(index) < dots.child_count()
                                ? dots.child(static_cast<size_t>(index))
                                : nullptr;
    if (auto* toggle = current ? current->get_component<engine::Toggle>() : nullptr)
        toggle->set_is_on(true);
    for (size_t k = 0; k < dots.child_count(); ++k)
        if (auto* toggle = dots.child(k)->get_component<engine::Toggle>();
            toggle && static_cast<int>(k) != index)
            toggle->set_is_on(false);
}

}  // namespace game::FormParts
