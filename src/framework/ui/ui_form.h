#pragma once
// A UI form is one instance of a UI template opened in a UI group under a serial id the
// manager gives at every opening. The UI manager owns forms; a UIForm object is reused with
// a new serial id each time its pooled instance opens again, so hold forms by serial id and
// look them up (UIComponent::get_ui_form) instead of keeping pointers.
//
// A UI group is a stack of open forms: the form opened (or refocused) last is on top and is
// the group's current form. Below a form opened with the pause-covered flag every form is
// paused (no updates); every form below the top one is covered.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"

namespace fw {

class UIFormLogic;
class UIGroup;
class UIGroupHelper;

class UIForm {
  public:
    int serial_id() const { return serial_id_; }
    const std::string& asset_name() const { return asset_name_; }
    UIGroup& group() const { return *group_; }
    // The logic; null once the instance's node was destroyed (also when that happened
    // outside the UI manager, before the manager noticed).
    UIFormLogic* logic() const;
    // The instance's root node (the template root, below the group's node); null once the
    // node was freed (a destroyed node is freed at the end of its frame).
    engine::Node* node() const;
    // Position in the group's stack: 1 for the bottom form, the form count for the top one.
    int depth_in_group() const { return depth_in_group_; }
    bool pause_covered_ui_form() const { return pause_covered_; }
    bool paused() const { return paused_; }
    bool covered() const { return covered_; }

  private:
    friend class UIComponent;
    friend class UIGroup;
    int serial_id_ = 0;
    std::string asset_name_;
    UIGroup* group_ = nullptr;
    engine::NodeRef node_;
    UIFormLogic* logic_ = nullptr;
    int depth_in_group_ = 0;
    int group_depth_seen_ = 0;  // the group depth OnDepthChanged last reported
    bool pause_covered_ = false;
    bool open_ = false;
    bool paused_ = false;
    bool covered_ = false;
};

class UIGroup {
  public:
    UIGroup(std::string name, int depth, engine::Node& node, UIGroupHelper* helper)
        : name_(std::move(name)), depth_(depth), node_(node.ref()), helper_(helper) {}
    UIGroup(const UIGroup&) = delete;
    UIGroup& operator=(const UIGroup&) = delete;

    const std::string& name() const { return name_; }
    int depth() const { return depth_; }
    // Paused as a whole: every form of the group is paused and covered.
    bool pause() const { return pause_; }
    // The node every form of the group hangs below (a child of the UI root); null when gone.
    engine::Node* node() const;
    UIGroupHelper* helper() const { return helper_; }

    size_t ui_form_count() const { return forms_.size(); }
    // The top form, or null when the group is empty.
    UIForm* current_ui_form() const { return forms_.empty() ? nullptr : forms_.back(); }
    bool has_ui_form(int serial_id) const { return get_ui_form(serial_id) != nullptr; }
    bool has_ui_form(std::string_view asset_name) const;
    UIForm* get_ui_form(int serial_id) const;
    // The top-most form of that asset, or null.
    UIForm* get_ui_form(std::string_view asset_name) const;
    // Forms of that asset, top first.
    std::vector<UIForm*> get_ui_forms(std::string_view asset_name) const;
    // Every form, top first.
    std::vector<UIForm*> get_all_ui_forms() const;

  private:
    friend class UIComponent;
    void add(UIForm& form) { forms_.push_back(&form); }
    void remove(UIForm& form);
    bool move_to_top(UIForm& form);

    std::string name_;
    int depth_;
    bool pause_ = false;
    engine::NodeRef node_;
    UIGroupHelper* helper_;
    std::vector<UIForm*> forms_;  // bottom first, top last
};

}  // namespace fw
