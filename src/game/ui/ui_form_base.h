#pragma once
// UIFormBase: the base of every form of the game. It gives each form its parameter
// dictionary (UIParms, replaced at every opening), the sorting order of its own canvas, a
// fade in and out on real time (so dialogs animate under a paused game), closing by the
// back key while it is the top form, a click sound on buttons, localized labels and a top
// bar that moves below a screen notch.
//
// Buttons: at init every engine::Button below the form with a click_id is bound to
// ClickUIButton(click_id); subclasses compare the id in OnButtonClick.
//
// Subclasses override the hooks and call the base first. Register a form class with
// RegisterUIForm<T>(registry, "ClassName") so that templates can name it and set "topBar".
#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/framework.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/ui_effect.h"

namespace game {

class UIFormBase : public fw::UIFormLogic {
  public:
    // The callbacks a form's parameter dictionary may carry (Const::UIParmKey).
    using ButtonClickAction = std::function<void(UIFormBase* sender, const std::string& btId)>;
    using ShowAction = std::function<void(UIFormBase* form)>;
    using HideAction = std::function<void()>;

    static constexpr float OpenFadeSeconds = 0.4f;
    static constexpr float CloseFadeSeconds = 0.2f;

    // Template field "topBar": path of the top bar below the form's node ("" for none).
    std::string topBarPath;

    // The dictionary of the current opening; null when it was opened with anything else.
    const fw::ParamDictPtr& UIParms() const { return mUIParms; }
    bool Interactable() const;
    void SetInteractable(bool interactable);

    // Closes with the configured animation (a 0.2 s fade for CloseAnimType 1), then calls
    // `completion` (may be empty). Nothing happens for a form without a canvas group.
    void CloseUIAnim(std::function<void()> completion);
    // Every button of the form ends here: the click sound, then OnButtonClick(this, bt_tag).
    void ClickUIButton(const std::string& bt_tag);
    // The click sound, then HideUIForm of this form.
    virtual void OnClickClose();
    // Calls the dictionary's OnButtonClick callback, when there is one.
    virtual void OnButtonClick(UIFormBase* sender, const std::string& btId);

  protected:
    void OnInit(const fw::UserData& userData) override;
    void OnOpen(const fw::UserData& userData) override;
    void OnClose(bool isShutdown, const fw::UserData& userData) override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;
    // The open animation ended (or there is none): the form becomes interactable.
    virtual void OnUIShowComplete();

    // Sets every label below the form (inactive ones too) that carries a LocalizationKey
    // to the key's text in the current language.
    void InitLocalization();
    engine::Canvas* UICanvas() const { return mUICanvas; }
    // Alpha from `from` to `to` over `seconds` of real time, in-out-flash; `completion` runs
    // when it ends while the form is still open. Closing the form kills it.
    void DoFadeAnim(float from, float to, float seconds, std::function<void()> completion);
    // The identity this form's tweens are targeted at.
    const void* TweenTarget() const { return static_cast<const UIFormBase*>(this); }
    fw::UIComponent* UI() const;

    engine::RectTransform* topBar = nullptr;
    engine::CanvasGroup* canvasGroup = nullptr;
    bool isOnEscape = false;

  private:
    void OpenUIAnim(int animType);
    void BindButtons();
    void PlaceTopBar();
    void PlayClick();

    fw::ParamDictPtr mUIParms;
    engine::Canvas* mUICanvas = nullptr;
};

// Registers a form class by name with the base's template fields.
template <class T>
requires std::derived_from<T, UIFormBase> engine::ComponentTypeBuilder<T> RegisterUIForm(
    engine::ComponentRegistry& registry, const std::string& name) {
    auto builder = registry.add<T>(name);
    builder.field("topBar", &UIFormBase::topBarPath);
    return builder;
}

}  // namespace game
