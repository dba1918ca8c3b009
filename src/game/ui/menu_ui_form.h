#pragma once
// MenuUIForm: the main menu (UIViews::MenuUIForm). It lies over the preview of the current
// level that the menu procedure shows, and shows the player's level and money, a "tap to
// play" hint and the buttons to the level list, the shop and the settings. A tap on the
// scene outside its controls is the menu procedure's to handle (it starts the level), so
// everything but the buttons lets touches through.
//
// The labels are filled at each opening and not updated while the menu stays open.
//
// Template name "MenuUIForm". Fields (node paths below the form's node): "levelNumText",
// "moneyNumText" (Text), "tapHint" (the hint's node, pulsing while the menu is open; may
// be empty). Buttons carry the ids "LEVEL", "SHOP" and "SETTING".
#include <string>
#include <string_view>

#include "game/ui/ui_form_base.h"

namespace game {

class MenuUIForm : public UIFormBase {
  public:
    static constexpr std::string_view LevelButton = "LEVEL";
    static constexpr std::string_view ShopButton = "SHOP";
    static constexpr std::string_view SettingButton = "SETTING";
    static constexpr float HintPulseSeconds = 0.6f;  // one way of the hint's pulse, real time
    static constexpr float HintPulseScale = 1.08f;

    // "LEVEL" opens the level list, "SHOP" the shop, "SETTING" the settings dialog.
    void OnButtonClick(UIFormBase* sender, const std::string& btId) override;

    // Template fields.
    std::string levelNumTextPath, moneyNumTextPath, tapHintPath;

    // The resolved parts (null when the template lacks one).
    engine::Text* levelNumText = nullptr;
    engine::Text* moneyNumText = nullptr;
    engine::Node* tapHint = nullptr;

  protected:
    void OnInit(const fw::UserData& userData) override;
    void OnOpen(const fw::UserData& userData) override;
    void OnClose(bool isShutdown, const fw::UserData& userData) override;

  private:
    void StartHintPulse();
    // The hint's tween is targeted here so that closing the form kills it.
    const void* HintTarget() const { return &tapHintPath; }
};

// Registers "MenuUIForm" with the base's and its own template fields.
void RegisterMenuUIForm(engine::ComponentRegistry& registry);

}  // namespace game
