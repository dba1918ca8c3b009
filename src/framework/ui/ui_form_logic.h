#pragma once
// UI form logic: the behaviour of a form, a component on the root node of the form's
// template (the template names the class by its registered component type). The UI
// manager drives its hooks; being a component it also receives the engine's own hooks.
//
// Hooks, in the order of an instance's life:
//   OnInit          once per instance, before its first open, with that open's user data
//   OnOpen          at every open, with the open's user data
//   OnUpdate        every framework update while open and not paused (game and real
//                   seconds of the frame)
//   OnCover/OnReveal  another form of the group came on top of this one / went away
//   OnPause/OnResume  a form with the pause-covered flag came on top (or the group was
//                   paused) / that cover went away; paused forms get no OnUpdate
//   OnRefocus       the form was brought back to the top of its group
//   OnDepthChanged  the group's depth or the form's place in the group changed
//   OnClose         at every close; `is_shutdown` is true when the framework shuts down
// The manager keeps the available and visible flags itself, so overrides need not call
// the base hooks (which do nothing).
#include <string>

#include "engine/core/component.h"
#include "framework/core/params.h"

namespace fw {

class UIForm;
class UIGroup;

class UIFormLogic : public engine::Component {
  public:
    // The form this logic drives; null before its first open and after the instance was
    // released from the pool.
    UIForm* ui_form() const { return form_; }
    // The current opening's serial id (the last one after a close), 0 before the first.
    int serial_id() const;
    const std::string& asset_name() const;
    UIGroup* group() const;
    // True from just before OnOpen until just after OnClose.
    bool available() const { return available_; }
    // Whether the form is drawn (its node active). Only an available form can be shown.
    bool visible() const { return visible_; }
    void set_visible(bool visible);

    virtual void OnInit(const UserData& user_data);
    virtual void OnOpen(const UserData& user_data);
    // `elapsed_seconds` is game time (0 while the game is paused); `real_elapsed_seconds`
    // is real time.
    virtual void OnUpdate(float elapsed_seconds, float real_elapsed_seconds);
    virtual void OnClose(bool is_shutdown, const UserData& user_data);
    virtual void OnPause();
    virtual void OnResume();
    virtual void OnCover();
    virtual void OnReveal();
    virtual void OnRefocus(const UserData& user_data);
    virtual void OnDepthChanged(int ui_group_depth, int depth_in_ui_group);

  private:
    friend class UIComponent;
    UIForm* form_ = nullptr;
    bool available_ = false;
    bool visible_ = false;
};

}  // namespace fw
