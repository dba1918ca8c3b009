/*
 * Drives the settings dialog in two stages: OnInit finds the parts the template names and binds
 * their listeners, then OnOpen brings them in line with the stored mute flags and the current
 * procedure. A switch change runs OnSettingToggle, which updates the off picture before the store,
 * so the picture follows even without a setting component. Rate, home and restart clicks arrive by
 * id in OnButtonClick. The level procedure is looked up again at each opening and at each home or
 * restart click, so no pointer to it outlives a procedure change.
 */
#include "game/ui/setting_dialog.h"

#include "game/ads/ad_component.h"
#include "game/core/const.h"
#include "game/core/gf.h"
#include "game/core/setting_extension.h"
#include "game/flow/game_procedure.h"
#include "game/ui/form_parts.h"
#include "game/ui/ui_extension.h"

#ifndef PP_VERSION
// Fallback for builds that do not define the version on the compiler's command line.
#define PP_VERSION "0.0.0"
#endif

namespace game {

namespace {

// The level play procedure when it is the current one, else null.
GameProcedure* CurrentGameProcedure() {
    auto* procedures = GF::Procedure();
    // The dynamic_cast does the test: any other procedure, or none, gives null, and callers read
    // that as "not in a level".
    return procedures ? dynamic_cast<GameProcedure*>(procedures->current_procedure()) : nullptr;
}

}  // namespace

std::string SettingDialog::VersionText() {
    // A debug build at 1.2.0 reads "Debug v1.2.0"; otherwise the first part is empty and the text
    // starts with the space.
    return engine::format_message("{0} v{1}", {Const::IsDebug ? "Debug" : "", PP_VERSION});
}

double SettingDialog::GameTime() const {
    return world().time().time;
}

void SettingDialog::OnInit(const fw::UserData& userData) {
    UIFormBase::OnInit(userData);
    engine::Node& form = node();
    settingTgs.clear();
    for (const std::string& path : settingTgPaths)
        settingTgs.push_back(FormParts::Get<engine::Toggle>(form, path));
    for (size_t i = 0; i < settingTgs.size(); ++i) {
        if (!settingTgs[i]) continue;
        // Old listeners go first, so that running OnInit again on the same instance does not make
        // one change count twice. The index is captured by value because it decides which mute
        // flag is stored.
        settingTgs[i]->remove_all_listeners();
        settingTgs[i]->add_listener(
            [this, i](bool isOn) { OnSettingToggle(static_cast<int>(i), isOn); });
    }
    homeBt = FormParts::Node(form, homeBtPath);
    restartBt = FormParts::Node(form, restartBtPath);
    versionText = FormParts::Get<engine::Text>(form, versionTextPath);
    if (versionText) {
        versionText->set_text(VersionText());
        if (auto* tap = versionText->node().get_component<engine::Button>()) {
            tap->remove_all_listeners();
            tap->add_listener([this] { OnClickVersionText(); });
        } else {
            engine::log_warning("SettingDialog: the version label takes no taps (no Button)");
        }
    }
    closeBt = FormParts::Get<engine::Button>(form, closeBtPath);
    if (closeBt) {
        closeBt->remove_all_listeners();
        closeBt->add_listener([this] { OnClickClose(); });
    }
}

void SettingDialog::OnOpen(const fw::UserData& userData) {
    UIFormBase::OnOpen(userData);
    if (auto* setting = GF::Setting()) {
        const Const::SoundGroup groups[] = {Const::SoundGroup::Sound, Const::SoundGroup::Vibrate};
        // The groups stand in the order of SoundToggle and VibrateToggle. The loop also stops at
        // the list's end, so a template with one switch works.
        for (int i = 0; i < 2 && i < static_cast<int>(settingTgs.size()); ++i) {
            engine::Toggle* toggle = settingTgs[static_cast<size_t>(i)];
            if (!toggle) continue;
            const bool muted = SettingExtension::GetMediaMute(*setting, groups[i]);
            toggle->set_is_on(!muted);  // runs OnSettingToggle when the state changes
            // The pooled instance or the template may already hold that state: the picture
            // follows the stored flag either way.
            ShowOffPicture(i, muted);
        }
    }
    const bool inLevel = CurrentGameProcedure() != nullptr;
    if (homeBt) homeBt->set_active(inLevel);
    if (restartBt) restartBt->set_active(inLevel);
    clickCount = 0;
    // The opening counts as the time of the last tap, so a tap time left from an earlier opening
    // of this instance cannot continue its series.
    lastClickTime = GameTime();
}

void SettingDialog::ShowOffPicture(int index, bool muted) {
    if (index < 0 || index >= static_cast<int>(settingTgs.size())) return;
    engine::Toggle* toggle = settingTgs[static_cast<size_t>(index)];
    if (!toggle) return;
    if (engine::Graphic* off = toggle->target_graphic()) off->set_enabled(muted);
}

void SettingDialog::OnSettingToggle(int index, bool isOn) {
    const bool mute = !isOn;
    ShowOffPicture(index, mute);
    auto* setting = GF::Setting();
    if (!setting) return;
    if (index == SoundToggle)
        SettingExtension::SetMediaMute(*setting, Const::SoundGroup::Sound, mute);
    else if (index == VibrateToggle)
        SettingExtension::SetMediaMute(*setting, Const::SoundGroup::Vibrate, mute);
}

void SettingDialog::OnButtonClick(UIFormBase* sender, const std::string& btId) {
    UIFormBase::OnButtonClick(sender, btId);
    if (btId == RateUsButton) {
        if (ADComponent* ad = GF::AD()) ad->OpenAppstore();
        return;
    }
    // Other ids end here and leave the dialog open; only home and restart go on to the hide below.
    if (btId != HomeButton && btId != RestartButton) return;
    if (GameProcedure* level = CurrentGameProcedure()) {
        if (btId == HomeButton)
            level->ToMenuProcedure();
        else
            level->Restart();
    }
    // Reached with or without a level: the procedure gets its order first, then the dialog hides
    // by its own serial id.
    if (fw::UIComponent* ui = UI()) UIExtension::HideUIForm(*ui, serial_id());
}

void SettingDialog::OnClickVersionText() {
    const double now = GameTime();
    if (now - lastClickTime <= clickInterval) {
        if (++clickCount > FlipClickCount) {
            if (auto* debugger = GF::Debugger())
                debugger->set_active_window(!debugger->get_active_window());
            clickCount = 0;
        }
    } else {
        clickCount = 0;
    }
    // Updated by slow and quick taps alike, so the gap runs from tap to tap, not from the start of
    // the series: taps at 10.0, 10.3 and 10.6 s belong together although 0.6 s lie between the
    // first and the last.
    lastClickTime = now;
}

void RegisterSettingDialog(engine::ComponentRegistry& registry) {
    RegisterUIForm<SettingDialog>(registry, "SettingDialog")
        .field("settingTgs", &SettingDialog::settingTgPaths)
        .field("homeBt", &SettingDialog::homeBtPath)
        .field("restartBt", &SettingDialog::restartBtPath)
        .field("versionText", &SettingDialog::versionTextPath)
        .field("closeBt", &SettingDialog::closeBtPath);
}

}  // namespace game
