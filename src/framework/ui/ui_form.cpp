/*
 * Looks up forms in a group's stack and guards access to engine nodes that may be gone. Asset-name
 * searches walk the bottom-first vector backwards, so the top-most match wins.
 */
#include "framework/ui/ui_form.h"

#include <algorithm>

namespace fw {

// A destroyed node that is not yet freed is still returned here, unlike in the group's node().
engine::Node* UIForm::node() const {
    auto n = node_.lock();
    return n ? n.get() : nullptr;
}

// logic_ is a raw pointer, so it is handed out only while its node can be locked and is not
// destroyed.
UIFormLogic* UIForm::logic() const {
    auto n = node_.lock();
    return n && !n->is_destroyed() ? logic_ : nullptr;
}

engine::Node* UIGroup::node() const {
    auto n = node_.lock();
    return n && !n->is_destroyed() ? n.get() : nullptr;
}

bool UIGroup::has_ui_form(std::string_view asset_name) const {
    return get_ui_form(asset_name) != nullptr;
}

UIForm* UIGroup::get_ui_form(int serial_id) const {
    for (UIForm* f : forms_)
        if (f->serial_id_ == serial_id) return f;
    return nullptr;
}

UIForm* UIGroup::get_ui_form(std::string_view asset_name) const {
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
        if ((*it)->asset_name_ == asset_name) return *it;
    return nullptr;
}

std::vector<UIForm*> UIGroup::get_ui_forms(std::string_view asset_name) const {
    std::vector<UIForm*> out;
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
        if ((*it)->asset_name_ == asset_name) out.push_back(*it);
    return out;
}

std::vector<UIForm*> UIGroup::get_all_ui_forms() const {
    return {forms_.rbegin(), forms_.rend()};
}

void UIGroup::remove(UIForm& form) {
    std::erase(forms_, &form);
}

// Returns false for a form outside this group. Erasing before pushing keeps it from being listed
// twice.
bool UIGroup::move_to_top(UIForm& form) {
    auto it = std::find(forms_.begin(), forms_.end(), &form);
    if (it == forms_.end()) return false;
    forms_.erase(it);
    forms_.push_back(&form);
    return true;
}

}  // namespace fw
