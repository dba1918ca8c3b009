#pragma once
// ToastTips: a short message (UIViews::ToastTips) that fades in, stays for its duration and
// closes itself with its close animation. Opened by UIExtension::ShowToast; every call is a
// toast of its own, so toasts shown together stand on top of each other and each closes on
// its own time.
//
// Parameters: "content" (any value, shown as text; required: without it the form closes at
// once and shows nothing) and "duration" (seconds as a number, or a text that reads as a
// float, else 0; optional: the instance keeps the last duration it was given, 2 at first).
// Both the fade-in and the stay run on real time, so a toast shows and ends under a paused
// game too.
//
// Template name "ToastTips": the first Text below the form is the message (wrapping on). Its
// size must follow its preferred size (a ContentSizeFitter on it, or a layout group that
// controls its children's size above it): at the end of the first frame the label has its
// text's own width, and its LayoutElement (added when missing) then caps it at maxWidth, so
// a long message wraps.
#include <string>

#include "game/ui/ui_form_base.h"

namespace game {

class ToastTips : public UIFormBase {
  public:
    static constexpr float maxWidth = 500;  // canvas units
    static constexpr float DefaultDuration = 2;
    static constexpr float FadeInSeconds = 0.4f;

    // "duration" as seconds: numbers as they are, texts parsed as a whole (else 0).
    static float ParseDuration(const std::any& value);

    engine::Text* toastText = nullptr;
    engine::LayoutElement* toastEle = nullptr;
    float duration = DefaultDuration;

  protected:
    void OnInit(const fw::UserData& userData) override;
    void OnOpen(const fw::UserData& userData) override;
    void OnClose(bool isShutdown, const fw::UserData& userData) override;
    // A form destroyed without closing (a world torn down) must not resume its layout step.
    void on_destroy() override;

  private:
    engine::Routine LayoutRoutine();
};

// Registers "ToastTips" with the base's template fields.
void RegisterToastTips(engine::ComponentRegistry& registry);

}  // namespace game
