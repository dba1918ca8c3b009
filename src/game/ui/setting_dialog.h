#pragma once
// SettingDialog: the settings dialog (UIViews::SettingDialog), opened from the menu and from
// the level HUD. Two switches (sound effects, vibration) that are the inverse of the stored
// mute flags, a rate-us button, and, while a level is played (the current procedure is
// GameProcedure), a home and a restart button. It shows the application's version; eight
// quick taps on the version label (each within 0.4 s of game time of the one before) show
// or hide the framework's debugger window.
//
// Template name "SettingDialog". Fields (node paths below the form's node): "settingTgs"
// (Toggles: [0] sound effects, [1] vibration; each one's target graphic is its "off"
// picture, shown only while the switch is off), "homeBt", "restartBt" (the button nodes),
// "versionText" (Text; a Button on the same node takes the taps), "closeBt" (Button,
// optional: closes with the click sound). Buttons with the ids "RATE_US", "HOME" and
// "RESTART" route through ClickUIButton.
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/ui_form_base.h"

namespace game {

class SettingDialog : public UIFormBase {
  public:
    static constexpr std::string_view RateUsButton = "RATE_US";
    static constexpr std::string_view HomeButton = "HOME";
    static constexpr std::string_view RestartButton = "RESTART";
    static constexpr int SoundToggle = 0;
    static constexpr int VibrateToggle = 1;
    // Game seconds between two taps of one series.
    static constexpr float clickInterval = 0.4f;
    // Taps after the series' first one that flip the debugger window (the eighth quick tap).
    static constexpr int FlipClickCount = 7;

    // "{0} v{1}": "Debug" or "" and the application's version.
    static std::string VersionText();

    // A tap on the version label: counts quick taps and flips the debugger window at the
    // eighth one in a row.
    void OnClickVersionText();
    // A switch changed: its off picture shows while muted; switch 0 stores the "Sound" mute
    // flag, switch 1 the "Vibrate" one; other indices change only the picture.
    void OnSettingToggle(int index, bool isOn);

    void OnButtonClick(UIFormBase* sender, const std::string& btId) override;

    int ClickCount() const { return clickCount; }

    // Template fields.
    std::vector<std::string> settingTgPaths;
    std::string homeBtPath, restartBtPath, versionTextPath, closeBtPath;

    // The resolved parts (null where the template lacks one).
    std::vector<engine::Toggle*> settingTgs;
    engine::Node* homeBt = nullptr;
    engine::Node* restartBt = nullptr;
    engine::Text* versionText = nullptr;
    engine::Button* closeBt = nullptr;

  protected:
    void OnInit(const fw::UserData& userData) override;
    void OnOpen(const fw::UserData& userData) override;

  private:
    void ShowOffPicture(int index, bool muted);
    double GameTime() const;

    int clickCount = 0;
    double lastClickTime = 0;  // game seconds of the last tap (or of the opening)
};

// Registers "SettingDialog" with the base's and its own template fields.
void RegisterSettingDialog(engine::ComponentRegistry& registry);

}  // namespace game
