/*
 * Turns the UI manager's hooks and events into journal lines that tests compare as text. Hooks
 * write while the manager calls them and event handlers write on delivery, so one journal shows
 * the order of both. SetUp registers the types and writes the templates first, then starts the
 * framework with its groups, and subscribes last. Tests then open forms through open(), which runs
 * the frames a load needs. Forms and helpers look the journal up as a world service and stay
 * silent without one.
 */
#pragma once
// A headless world with the framework's events, resources and UI manager on one root node
// over a temporary assets folder, a form logic that writes its hooks to a journal, and
// small form templates.
#include <string>

#include "engine/core/templates.h"
#include "framework/ui/ui_component.h"
#include "framework/ui/ui_events.h"
#include "framework_runtime/framework_test.h"

namespace uitest {

using fwtest::Journal;

// Writes every hook as "<hook>:<serial id>"; a user data text "close-in-open" makes the
// form close itself inside OnOpen, "close-in-update" inside its first OnUpdate.
class JournalForm : public fw::UIFormLogic {
  public:
    void OnInit(const fw::UserData&) override { write("init"); }
    void OnOpen(const fw::UserData& ud) override {
        write("open");
        // The pointer form of any_cast gives null for empty data or another type, which then
        // counts as no action. The action is set anew on each open, so a pooled instance does not
        // carry over the one from its last use.
        action_ = std::any_cast<std::string>(&ud) ? std::any_cast<std::string>(ud) : "";
        if (action_ == "close-in-open") manager().close_ui_form(serial_id());
    }
    void OnUpdate(float, float) override {
        write("update");
        if (action_ == "close-in-update") manager().close_ui_form(serial_id());
    }
    void OnClose(bool is_shutdown, const fw::UserData&) override {
        write("close", is_shutdown ? ":shutdown" : "");
    }
    void OnPause() override { write("pause"); }
    void OnResume() override { write("resume"); }
    void OnCover() override { write("cover"); }
    void OnReveal() override { write("reveal"); }
    void OnRefocus(const fw::UserData&) override { write("refocus"); }
    void OnDepthChanged(int group_depth, int depth) override {
        // Form 2 at place 2 in a group of depth 1 gives "depth:2:1/2".
        write("depth", ":" + std::to_string(group_depth) + "/" + std::to_string(depth));
    }

  private:
    fw::UIComponent& manager() { return *world().service<fw::UIComponent>(); }
    void write(const std::string& hook, const std::string& detail = "") {
        if (auto* j = world().service<Journal>())
            j->add(hook + ":" + std::to_string(serial_id()) + detail);
    }
    std::string action_;
};

// Records every depth it is given.
class RecordingHelper : public fw::UIGroupHelper {
  public:
    void SetDepth(int depth) override {
        if (auto* j = world().service<Journal>())
            j->add("helper:" + node().name() + ":" + std::to_string(depth));
    }
};

inline constexpr const char* kMenu = "Assets/MainGame/Templates/UI/Menu.json";
inline constexpr const char* kDialog = "Assets/MainGame/Templates/UI/Dialog.json";

class UIFixture : public fwtest::FrameworkTest {
  protected:
    void SetUp() override {
        world.registry().add<JournalForm>("JournalForm");
        world.registry().add<RecordingHelper>("RecordingHelper");
        files.write("MainGame/Templates/UI/Menu.json",
                    R"({"name": "Menu", "components": [{"type": "JournalForm"}]})");
        files.write("MainGame/Templates/UI/Dialog.json",
                    R"({"name": "Dialog", "components": [{"type": "JournalForm"}],
                        "children": [{"name": "Panel"}]})");
        start_framework([this](engine::Node& n) {
            ui = &n.add_component<fw::UIComponent>();
            configure(*ui);
        });
        record();
    }
    // Groups before creation, as a scene sets them.
    virtual void configure(fw::UIComponent& c) {
        c.add_ui_group("UIForm", 0);
        c.add_ui_group("Dialog", 1);
    }

    // Opens and runs frames until the form is open; returns its serial id.
    int open(const char* asset, const char* group, bool pause_covered = false,
             fw::UserData user_data = {}) {
        const int id = ui->open_ui_form(asset, group, 0, pause_covered, std::move(user_data));
        // Stops as soon as the load has ended, in success or failure, and after five frames at the
        // latest, so a stuck load cannot hang the test. A form that is not open then fails the
        // check below, but the id is still returned, because EXPECT does not leave the function.
        for (int i = 0; i < 5 && ui->is_loading_ui_form(id); ++i) frames(1);
        EXPECT_TRUE(ui->has_ui_form(id)) << asset;
        return id;
    }

    void record() {
        using namespace fw;
        events->subscribe(
            OpenUIFormSuccessEventArgs::EventId, [this](EventSender, const GameEventArgs& a) {
                auto& e = static_cast<const OpenUIFormSuccessEventArgs&>(a);
                // A success event without a form, or with a form of another id, is marked
                // ":bad-form", so comparisons with a plain "ok:1" fail.
                const bool ok = e.ui_form && e.ui_form->serial_id() == e.serial_id;
                journal.add("ok:" + std::to_string(e.serial_id) + (ok ? "" : ":bad-form"));
            });
        events->subscribe(
            OpenUIFormFailureEventArgs::EventId, [this](EventSender, const GameEventArgs& a) {
                auto& e = static_cast<const OpenUIFormFailureEventArgs&>(a);
                journal.add("fail:" + std::to_string(e.serial_id) + ":" + e.error_message);
            });
        events->subscribe(
            CloseUIFormCompleteEventArgs::EventId, [this](EventSender, const GameEventArgs& a) {
                auto& e = static_cast<const CloseUIFormCompleteEventArgs&>(a);
                // The group name comes from the event itself, because the id can no longer be
                // looked up once the form is closed.
                journal.add("closed:" + std::to_string(e.serial_id) + ":" + e.ui_group_name);
            });
    }

    fw::UIComponent* ui = nullptr;
};

}  // namespace uitest
