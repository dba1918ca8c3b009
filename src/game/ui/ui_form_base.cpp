/*
 * Carries a form through its life: OnInit prepares the node once (canvas, canvas group, labels,
 * buttons, top bar), OnOpen applies the parameters of one opening and starts the fade in, and
 * OnClose kills the form's tweens and reports the hiding. The canvas group is the shared switch,
 * as its alpha carries the fades and its interactable flag blocks input while they run. Closing by
 * button or back key goes through OnClickClose and UIExtension::HideUIForm to CloseUIAnim, which
 * finally asks the manager to close the form.
 */
#include "game/ui/ui_form_base.h"

#include "game/core/const.h"
#include "game/core/gf.h"
#include "game/core/localization_extension.h"
#include "game/core/sound_extension.h"
#include "game/ui/ui_extension.h"

namespace game {

namespace {

constexpr std::string_view kClickSound = "ui_click.wav";

}  // namespace

fw::UIComponent* UIFormBase::UI() const {
    return GF::UI();
}

bool UIFormBase::Interactable() const {
    return canvasGroup && canvasGroup->interactable;
}

void UIFormBase::SetInteractable(bool interactable) {
    if (canvasGroup) canvasGroup->interactable = interactable;
}

// Hooks --------------------------------------------------------------------------------

void UIFormBase::OnInit(const fw::UserData& userData) {
    fw::UIFormLogic::OnInit(userData);
    // OnOpen uses the canvas without a null check, so a subclass that overrides OnInit must call
    // this one.
    mUICanvas = &node().get_or_add_component<engine::Canvas>();
    canvasGroup = &node().get_or_add_component<engine::CanvasGroup>();
    node().get_or_add_component<engine::RectTransform>().stretch();
    node().set_local_position({0, 0, 0});
    node().get_or_add_component<engine::GraphicRaycaster>();
    InitLocalization();
    // Bound at init and not in OnOpen: listeners are added, never replaced, so binding again at a
    // second opening would make one click act twice.
    BindButtons();
    PlaceTopBar();
}

void UIFormBase::OnOpen(const fw::UserData& userData) {
    fw::UIFormLogic::OnOpen(userData);
    mUIParms = fw::params_of(userData);
    // The fallback also sets the type that is read, so 0 asks for an int and false for a bool. It
    // is the result as well when the form was opened without a dictionary.
    auto param = [this](std::string_view key, auto fallback) {
        return mUIParms ? mUIParms->get_or(key, fallback) : fallback;
    };
    mUICanvas->override_sorting = true;
    mUICanvas->sorting_order = param(Const::UIParmKey::SortOrder, 0);
    // Must come before OpenUIAnim: without a fade that call reaches OnUIShowComplete at once and
    // unlocks the form, and locking afterwards would leave it dead to input.
    SetInteractable(false);
    OpenUIAnim(param(Const::UIParmKey::OpenAnimType, 0));
    isOnEscape = param(Const::UIParmKey::EscapeClose, false);
    // With a fade, the callback runs while the form is still nearly transparent and locked;
    // OnUIShowComplete marks the end of the animation.
    if (auto onShow = param(Const::UIParmKey::OnShow, ShowAction()); onShow) onShow(this);
}

void UIFormBase::OnClose(bool isShutdown, const fw::UserData& userData) {
    if (auto* tweens = world().service<tween::TweenManager>()) tweens->kill(TweenTarget());
    // OnHide is skipped at shutdown, so cleanup that must happen then too belongs in an OnClose
    // override.
    if (!isShutdown && mUIParms)
        if (auto onHide = mUIParms->get_or(Const::UIParmKey::OnHide, HideAction()); onHide)
            onHide();
    fw::UIFormLogic::OnClose(isShutdown, userData);
}

void UIFormBase::OnUpdate(float elapseSeconds, float realElapseSeconds) {
    fw::UIFormLogic::OnUpdate(elapseSeconds, realElapseSeconds);
    if (!isOnEscape || !world().input().back_pressed()) return;
    fw::UIComponent* ui = UI();
    // Forms in other groups than "Dialog" and "UIForm" never match here, so the back key does not
    // close them whatever their EscapeClose says.
    if (ui && UIExtension::GetTopUIFormId(*ui) == serial_id()) OnClickClose();
}

void UIFormBase::OnUIShowComplete() {
    SetInteractable(true);
}

// Animations ---------------------------------------------------------------------------

void UIFormBase::OpenUIAnim(int animType) {
    // Only 1 means a fade; any other type shows the form at once.
    if (animType == 1 && canvasGroup)
        DoFadeAnim(0, 1, OpenFadeSeconds, [this] { OnUIShowComplete(); });
    else
        OnUIShowComplete();
}

void UIFormBase::DoFadeAnim(float from, float to, float seconds, std::function<void()> completion) {
    if (!canvasGroup) return;
    canvasGroup->alpha = from;
    auto* tweens = world().service<tween::TweenManager>();
    // Evaluated when the fade ends, not when it starts, so a completion is dropped if the form was
    // closed in between.
    auto still_open = [this] {
        fw::UIComponent* ui = UI();
        return ui && ui->is_valid_ui_form(ui_form());
    };
    if (!tweens) {  // no tweening engine (a bare world): the fade ends at once
        canvasGroup->alpha = to;
        if (completion && still_open()) completion();
        return;
    }
    engine::CanvasGroup* group = canvasGroup;
    tweens
        ->fade([group] { return group->alpha; }, [group](float a) { group->alpha = a; }, to,
               seconds)
        .set_ease(tween::Ease::InOutFlash)
        .set_clock(tween::Clock::Real)
        .set_target(TweenTarget())
        .set_link(node())  // the completion reaches the form: it must not outlive it
        .set_link(group->node())
        .on_complete([still_open, completion = std::move(completion)] {
            if (completion && still_open()) completion();
        });
}

void UIFormBase::CloseUIAnim(std::function<void()> completion) {
    if (!canvasGroup) return;
    SetInteractable(false);
    // The form is closed before `completion` runs, so the completion must not count on it being
    // open. The same closure serves both ways, run by the fade's end or directly below.
    auto close_now = [this, completion = std::move(completion)] {
        if (fw::UIComponent* ui = UI()) ui->close_ui_form(serial_id());
        if (completion) completion();
    };
    const bool fade = mUIParms && mUIParms->get<int>(Const::UIParmKey::CloseAnimType) == 1;
    if (fade)
        DoFadeAnim(1, 0, CloseFadeSeconds, std::move(close_now));
    else
        close_now();
}

// Buttons ------------------------------------------------------------------------------

void UIFormBase::PlayClick() {
    if (auto* sound = GF::Sound()) SoundExtension::PlayEffect(*sound, kClickSound);
}

void UIFormBase::ClickUIButton(const std::string& bt_tag) {
    PlayClick();
    // Virtual: a subclass that overrides OnButtonClick without calling the base cuts off the
    // dictionary's callback.
    OnButtonClick(this, bt_tag);
}

void UIFormBase::OnClickClose() {
    PlayClick();
    if (fw::UIComponent* ui = UI()) UIExtension::HideUIForm(*ui, serial_id());
}

void UIFormBase::OnButtonClick(UIFormBase* sender, const std::string& btId) {
    if (!mUIParms) return;
    if (auto onClick = mUIParms->get_or(Const::UIParmKey::OnButtonClick, ButtonClickAction());
        onClick)
        onClick(sender, btId);
}

void UIFormBase::BindButtons() {
    for (engine::Button* button : node().get_components_in_children<engine::Button>(true)) {
        // A button without an id gets no listener here, hence no click sound either. The id is
        // copied into the listener, so changing click_id later has no effect on it.
        if (button->click_id.empty()) continue;
        button->add_listener([this, id = button->click_id] { ClickUIButton(id); });
    }
}

// Labels and layout --------------------------------------------------------------------

void UIFormBase::InitLocalization() {
    const auto* localization = GF::Localization();
    for (engine::Text* label : node().get_components_in_children<engine::Text>(true)) {
        const auto* marker = label->node().get_component<engine::LocalizationKey>();
        if (!marker) continue;
        // Without a localization manager the label shows the raw key.
        label->set_text(localization
                            ? LocalizationExtension::GetLocalString(*localization, marker->key)
                            : marker->key);
    }
}

void UIFormBase::PlaceTopBar() {
    if (!topBarPath.empty()) {
        engine::Node* bar = node().find(topBarPath);
        topBar = bar ? engine::rect_of(*bar) : nullptr;
        if (!topBar)
            engine::log_warning("UI form '" + node().name() + "' has no top bar rect at '" +
                                topBarPath + "'");
    }
    // Reached with an empty path too, so a `topBar` set by a subclass before the base's OnInit is
    // moved as well.
    if (!topBar) return;
    const engine::Screen& screen = world().screen();
    // The full height the safe area leaves out: a screen 2400 high with a safe area of 2300 gives
    // 100, and the bar's y becomes -100, replacing the template's y while x stays. Below 1 the
    // template's position is kept.
    const float notch = static_cast<float>(screen.height) - screen.safe_area.height;
    if (notch >= 1) topBar->set_anchored_position({topBar->anchored_position().x, -notch});
}

}  // namespace game
