#pragma once
// Events of the UI manager, fired through the framework's event pool. Success and failure
// are delivered from the UI manager's update (never inside open_ui_form); the close event
// is queued for the next event dispatch. Handlers compare the serial id or the user data
// with their own; an args object is cleared after delivery, so copy what you keep.
#include <string>

#include "framework/core/event.h"
#include "framework/core/params.h"

namespace fw {

class UIForm;

// The form is open: its OnOpen ran. `ui_form` is valid while get_ui_form(serial_id)
// returns it.
class OpenUIFormSuccessEventArgs : public GameEventArgs {
  public:
    static constexpr int EventId = event_id_of("OpenUIFormSuccessEventArgs");
    int Id() const override { return EventId; }
    void Clear() override { *this = OpenUIFormSuccessEventArgs(); }

    int serial_id = 0;
    UIForm* ui_form = nullptr;
    float duration = 0;  // real seconds from the open request
    UserData user_data;
};

// The open failed (missing or broken template, no form logic on its root); nothing opened.
class OpenUIFormFailureEventArgs : public GameEventArgs {
  public:
    static constexpr int EventId = event_id_of("OpenUIFormFailureEventArgs");
    int Id() const override { return EventId; }
    void Clear() override { *this = OpenUIFormFailureEventArgs(); }

    int serial_id = 0;
    std::string ui_form_asset_name;
    std::string ui_group_name;
    bool pause_covered_ui_form = false;
    std::string error_message;
    UserData user_data;
};

// An open form was closed (its OnClose ran); the user data is the close call's.
class CloseUIFormCompleteEventArgs : public GameEventArgs {
  public:
    static constexpr int EventId = event_id_of("CloseUIFormCompleteEventArgs");
    int Id() const override { return EventId; }
    void Clear() override { *this = CloseUIFormCompleteEventArgs(); }

    int serial_id = 0;
    std::string ui_form_asset_name;
    std::string ui_group_name;
    UserData user_data;
};

}  // namespace fw
