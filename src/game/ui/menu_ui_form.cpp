/*
 * Shows the player's level and money, pulses a hint node and turns button ids into forms to open.
 * OnInit resolves the parts, and OnOpen fills the labels from the player data and starts the
 * pulse. The pulse loops without end, so OnClose has to stop it; both find it through HintTarget.
 */
#include "game/ui/menu_ui_form.h"

#include "game/core/gf.h"
#include "game/core/localization_extension.h"
#include "game/core/localization_keys.h"
#include "game/core/user_data_component.h"
#include "game/core/utility_ext.h"
#include "game/ui/form_parts.h"
#include "game/ui/ui_extension.h"

namespace game {

void MenuUIForm::OnInit(const fw::UserData& userData) {
    UIFormBase::OnInit(userData);
    engine::Node& form = node();
    levelNumText = FormParts::Get<engine::Text>(form, levelNumTextPath);
    moneyNumText = FormParts::Get<engine::Text>(form, moneyNumTextPath);
    tapHint = FormParts::Node(form, tapHintPath);
}

void MenuUIForm::OnOpen(const fw::UserData& userData) {
    UIFormBase::OnOpen(userData);
    UserDataComponent* user = GF::UserData();
    // Missing player data affects the labels alone; the hint's pulse still starts below.
    if (!user) {
        engine::log_warning("MenuUIForm: no player data; the level and money labels stay");
    } else {
        if (levelNumText) {
            const auto* localization = GF::Localization();
            // Without a localization component the key itself serves as the pattern.
            const std::string pattern = localization ? LocalizationExtension::GetLocalString(
                                                           *localization, LocalizationKeys::LEVEL_N)
                                                     : std::string(LocalizationKeys::LEVEL_N);
            levelNumText->set_text(
                engine::format_message(pattern, {std::to_string(user->GAME_LEVEL())}));
        }
        if (moneyNumText) moneyNumText->set_text(UtilityExt::Valuer::ToCoins(user->MONEY()));
    }
    StartHintPulse();
}

void MenuUIForm::OnClose(bool isShutdown, const fw::UserData& userData) {
    // The tween is killed before the scale is reset, or its next step could overwrite the reset.
    // The hint is thus left at its normal size.
    if (auto* tweens = world().service<tween::TweenManager>()) tweens->kill(HintTarget());
    if (tapHint) tapHint->set_local_scale({1, 1, 1});
    UIFormBase::OnClose(isShutdown, userData);
}

void MenuUIForm::StartHintPulse() {
    auto* tweens = world().service<tween::TweenManager>();
    if (!tapHint || !tweens) return;
    // Drops a pulse that is still running, so that two tweens never drive the same scale.
    tweens->kill(HintTarget());
    tapHint->set_local_scale({1, 1, 1});
    // Goes from 1 to 1.08 in 0.6 seconds and back in another 0.6, so a full pulse takes 1.2
    // seconds. The real clock keeps it independent of the game's time scale.
    tweens->scale(*tapHint, HintPulseScale, HintPulseSeconds)
        .set_ease(tween::Ease::InOutQuad)
        .set_loops(-1, tween::LoopType::Yoyo)
        .set_clock(tween::Clock::Real)
        .set_target(HintTarget());
}

void MenuUIForm::OnButtonClick(UIFormBase* sender, const std::string& btId) {
    // The base class handles the click first; ids not compared below get no further action here.
    UIFormBase::OnButtonClick(sender, btId);
    fw::UIComponent* ui = UI();
    if (!ui) return;
    if (btId == LevelButton)
        UIExtension::ShowUIForm(*ui, UIViews::LevelUIForm);
    else if (btId == ShopButton)
        UIExtension::ShowUIForm(*ui, UIViews::ShopUIForm);
    else if (btId == SettingButton)
        UIExtension::ShowDialog(*ui, UIViews::SettingDialog);
}

void RegisterMenuUIForm(engine::ComponentRegistry& registry) {
    RegisterUIForm<MenuUIForm>(registry, "MenuUIForm")
        .field("levelNumText", &MenuUIForm::levelNumTextPath)
        .field("moneyNumText", &MenuUIForm::moneyNumTextPath)
        .field("tapHint", &MenuUIForm::tapHintPath);
}

}  // namespace game
