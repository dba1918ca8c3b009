/*
 * Drives the launch scene's screen pieces by switching nodes on and off and by tweening the bar
 * and its group's alpha. on_start resolves the node paths once into weak references, and later
 * calls look their components up through these and skip what is gone. Progress flows from
 * SetProgress to the slider, whose listener OnSliderValueChanged writes the text and, at the
 * maximum, starts the delayed completion. Tweens are told apart by target: the bar for moves, the
 * canvas group for fades, this component for the completion. The rewarded-ad wait is the one
 * routine started here, so stop_all(this) ends exactly that.
 */
#include "game/ads/builtin_view_component.h"

#include <algorithm>
#include <cmath>

#include "game/ads/ad_component.h"
#include "game/core/gf.h"
#include "game/core/utility_ext.h"
#include "game/ui/ui_extension.h"
#include "platform/tween.h"

namespace game {

namespace {

constexpr float kFadeInSeconds = 0.5f;
constexpr float kCompletionDelay = 0.5f;
// The loading indicator's child that turns while it is shown (degrees per real second).
constexpr const char* kSpinnerName = "Spinner";
constexpr float kSpinnerDegreesPerSecond = 300;
// Game seconds between two readiness tests: waited as the double 0.2, so that a wait
// takes 12 frames at 60 fps, and added to the float adLoadCd as 0.2f.
constexpr double kAdPollSeconds = 0.2;

// Changes only the letters a to z and leaves other bytes alone, so UTF-8 text stays intact: "café"
// becomes "CAFé" and a Chinese title is unchanged.
std::string ToUpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Looks the component up anew on each call and gives null for an empty reference, a destroyed node
// or a missing component. The destroyed flag is tested as well because a node can still be held by
// someone after its destruction. Callers must test the result and should not keep it across
// frames.
template <class T>
T* ComponentOf(const engine::NodeRef& ref) {
    auto node = ref.lock();
    return node && !node->is_destroyed() ? node->get_component<T>() : nullptr;
}

// The first text label on `node` or below it, inactive ones included.
engine::Text* LabelIn(engine::Node* node) {
    return node ? node->get_component_in_children<engine::Text>(true) : nullptr;
}

}  // namespace

engine::Joystick* BuiltinViewComponent::Joystick() const {
    return ComponentOf<engine::Joystick>(joystick_);
}
engine::Slider* BuiltinViewComponent::Slider() const {
    return ComponentOf<engine::Slider>(slider_);
}
engine::Text* BuiltinViewComponent::ProgressText() const {
    return ComponentOf<engine::Text>(progressText_);
}
engine::Image* BuiltinViewComponent::AppLogoImg() const {
    return ComponentOf<engine::Image>(appLogoImg_);
}
engine::CanvasGroup* BuiltinViewComponent::CanvasGp() const {
    return ComponentOf<engine::CanvasGroup>(canvasGp_);
}

// An empty path counts as missing too and is logged like a wrong one. The empty reference returned
// then locks to null, which is what the accessors' callers test for.
engine::NodeRef BuiltinViewComponent::resolve(const std::string& path, const char* field) const {
    engine::Node* n = path.empty() ? nullptr : engine::resolve_node_path(node(), path);
    if (!n)
        engine::log_warning(std::string("BuiltinViewComponent: no object for ") + field + " ('" +
                            path + "')");
    return n ? n->ref() : engine::NodeRef{};
}

tween::TweenManager* BuiltinViewComponent::tweens() const {
    return world().service<tween::TweenManager>();
}

void BuiltinViewComponent::on_start() {
    // The references come first: the hiding calls and the slider wiring below work through them
    // and would find nothing before this.
    appLogoImg_ = resolve(references.appLogoImg, "appLogoImg");
    rootNode_ = resolve(references.rootNode, "rootNode");
    loadingNode_ = resolve(references.loadingNode, "loadingNode");
    tipsDialog_ = resolve(references.tipsDialog, "tipsDialog");
    adLoadingMask_ = resolve(references.adLoadingMask, "adLoadingMask");
    joystick_ = resolve(references.joystick, "joystick");
    slider_ = resolve(references.slider, "slider");
    progressText_ = resolve(references.progressText, "progressText");

    // The logos are read when a language first shows one: a player sees one of them.
    appLogoSprites.assign(appLogoSpriteAssets.size(), nullptr);

    if (engine::Node* n = LoadingNode()) n->set_active(false);
    if (engine::Node* n = AdLoadingMask()) n->set_active(false);
    HideJoystick();

    // The canvas group has no path of its own; it is taken from the slider's direct parent, so
    // moving the slider in the scene breaks the fades.
    engine::Slider* bar = Slider();
    if (bar && bar->node().parent()) {
        if (auto* group = bar->node().parent()->get_component<engine::CanvasGroup>())
            canvasGp_ = group->node().ref();
    }
    if (!CanvasGp())
        engine::log_warning("BuiltinViewComponent: the slider's parent has no CanvasGroup");
    if (bar) {
        bar->remove_all_listeners();
        // The bar may outlive this component.
        bar->add_listener(engine::while_alive(*this, [this](float v) { OnSliderValueChanged(v); }));
    }
    // Starts transparent, so that the first ShowProgressView has something to fade in from.
    if (engine::CanvasGroup* group = CanvasGp()) group->alpha = 0;
}

void BuiltinViewComponent::on_update() {
    // The loading indicator turns on real time, so it moves under a paused game too.
    engine::Node* loading = LoadingNode();
    if (!loading || !loading->active_in_hierarchy()) return;
    if (engine::Node* spinner = loading->find(kSpinnerName)) {
        const float step = world().time().unscaled_delta_time * kSpinnerDegreesPerSecond;
        engine::Vec3 e = spinner->local_euler_angles();
        // At 60 fps a step is 5 degrees, one turn in 1.2 s. fmod keeps the sign, so the angle runs
        // below zero (2 - 5 gives -3) and stays within one turn instead of growing and losing
        // float precision.
        e.z = std::fmod(e.z - step, 360.0f);
        spinner->set_local_euler_angles(e);
    }
}

void BuiltinViewComponent::on_destroy() {
    world().routines().stop_all(this);  // the ad-loading wait
    // Only the completion has this component as its target. Bar moves and fades are linked to
    // their own nodes and are not stopped here.
    if (tween::TweenManager* tw = tweens()) {
        completion_.kill();
        tw->kill(this);
    }
}

// Fades carry the canvas group as their target, so this stops them without touching a bar move or
// a pending completion.
void BuiltinViewComponent::KillFades() {
    if (tween::TweenManager* tw = tweens())
        if (engine::CanvasGroup* group = CanvasGp()) tw->kill(group);
}

// Accepts a null label, so callers can pass a lookup's result untested.
void BuiltinViewComponent::SetText(engine::Text* label, std::string text) {
    if (label) label->set_text(std::move(text));
}

// Progress view ------------------------------------------------------------------------

void BuiltinViewComponent::ShowProgressView(bool autoHide, Callback onComplete) {
    SliderFadeAnim(1, kFadeInSeconds);

    // A new run of the bar: an earlier move or a pending completion belongs to the last one.
    completion_.kill();
    engine::Slider* bar = Slider();
    if (bar) {
        // The old move must end before the reset, or its next step would write its own value over
        // the 0.
        if (tween::TweenManager* tw = tweens()) tw->kill(bar);
        bar->set_value(0);
    }
    // Written directly, so the label reads "0%" without relying on the bar to report a change, and
    // also when there is no bar.
    SetText(ProgressText(),
            engine::format_message("{0}%", {UtilityExt::Valuer::FormatNumber(bar ? bar->value() : 0,
                                                                             0, true, false)}));
    if (engine::Node* root = RootNode()) root->set_active(true);
    onProgressComplete = std::move(onComplete);
    autoHideOnComplete = autoHide;

    fw::LocalizationComponent* localization = GF::Localization();
    // Without a localization component the language is Unspecified, which picks logo [0].
    SetAppLogo(localization ? localization->language() : fw::Language::Unspecified);
}

void BuiltinViewComponent::SetProgress(float value, bool smooth) {
    engine::Node* root = RootNode();
    if (!root || !root->active_in_hierarchy()) {
        engine::log_warning("请先调用Show()");
        return;
    }
    engine::Slider* bar = Slider();
    if (!bar) return;
    tween::TweenManager* tw = tweens();
    if (!smooth || !tw) {
        // A smooth move still running would pull the bar away from the value set here.
        if (tw) tw->kill(bar);
        bar->set_value(value);
        return;
    }
    // The slider holds values to its range; the move takes as long as the bar really moves.
    const float target = std::clamp(value, bar->min_value, bar->max_value);
    // Moving from 0.25 to a requested 1.5 on a 0..1 bar is cut to a target of 1 and takes 0.75 s
    // at speed 1. The lower bound on the speed prevents a division by zero.
    const float seconds = std::abs(target - bar->value()) / std::max(sliderSpeed, 1e-6f);
    engine::NodeRef bar_node = bar->node().ref();
    auto set = [bar_node](float v) {
        if (auto* s = ComponentOf<engine::Slider>(bar_node)) s->set_value(v);
    };
    // The new move starts from wherever the bar stands now, so repeated calls continue smoothly
    // instead of two tweens fighting over the value.
    tw->kill(bar);
    tw->to<float>([bar] { return bar->value(); }, set, target, seconds)
        .set_ease(tween::Ease::Linear)
        .set_target(bar)
        .set_link(bar->node())
        .on_complete([set, target] { set(target); });  // exactly the end, whatever the float
}

// The completion depends on the value really reaching max_value, which is why SetProgress ends a
// smooth move by setting the exact target: a bar stopping at 0.9999 would never complete.
void BuiltinViewComponent::OnSliderValueChanged(float value) {
    SetText(ProgressText(), engine::format_message("{0}%", {UtilityExt::Valuer::FormatNumber(
                                                               value * 100.0, 0, false, true)}));
    engine::Slider* bar = Slider();
    tween::TweenManager* tw = tweens();
    if (!bar || !tw || value < bar->max_value) return;
    // Each report of a full bar restarts the delay, so several in a row lead to one completion,
    // counted from the last.
    completion_.kill();
    completion_ = tw->sequence()
                      .append_interval(kCompletionDelay)
                      .set_target(this)
                      .set_link(node())
                      .on_complete([this] {
                          // The order matters: the callback may call ShowProgressView again. The
                          // handle is cleared and the view hidden first, so neither step can undo
                          // what the callback has just started.
                          completion_ = {};
                          if (autoHideOnComplete) HideProgressView();
                          // The callback is kept after it ran, so filling the bar again without a
                          // new ShowProgressView runs it again.
                          if (onProgressComplete) {
                              Callback done = onProgressComplete;  // it may replace itself
                              done();
                          }
                      });
}

float BuiltinViewComponent::Progress() const {
    engine::Slider* bar = Slider();
    return bar ? bar->value() : 0;
}

// A running fade is stopped first, since its next step would raise the alpha again. The bar's move
// and a pending completion are not cancelled here.
void BuiltinViewComponent::HideProgressView() {
    KillFades();
    if (engine::CanvasGroup* group = CanvasGp()) group->alpha = 0;
    if (engine::Node* root = RootNode()) root->set_active(false);
}

void BuiltinViewComponent::SetAppLogo(fw::Language language) {
    const bool chinese =
        language == fw::Language::ChineseSimplified || language == fw::Language::ChineseTraditional;
    const size_t index = chinese ? 1 : 0;
    engine::Image* logo = AppLogoImg();
    if (!logo) return;
    // A sprite is built once per index and then reused. A failed load leaves the slot null, so the
    // next call tries again.
    if (index < appLogoSprites.size() && !appLogoSprites[index]) {
        engine::UiSystem* ui = world().service<engine::UiSystem>();
        const std::string& asset = appLogoSpriteAssets[index];
        if (engine::TexturePtr tex = ui ? ui->load_texture(asset) : nullptr) {
            auto sprite = std::make_shared<engine::Sprite>();
            sprite->name = asset;
            sprite->texture = std::move(tex);
            appLogoSprites[index] = std::move(sprite);
        }
    }
    // There is no fallback to the other logo: with a single asset configured, Chinese logs this
    // and the picture stays as it was. The same happens before on_start has sized the list.
    if (index >= appLogoSprites.size() || !appLogoSprites[index]) {
        engine::log_warning("BuiltinViewComponent: no logo picture " + std::to_string(index));
        return;
    }
    logo->set_sprite(appLogoSprites[index]);
    logo->set_native_size();
}

void BuiltinViewComponent::SliderFadeAnim(float alpha, float duration) {
    engine::CanvasGroup* group = CanvasGp();
    if (!group) return;
    // Stopped before either branch, so an immediate change is not overwritten by an older fade. A
    // new fade goes on from the current alpha: one interrupted at 0.4 continues from 0.4.
    KillFades();
    tween::TweenManager* tw = tweens();
    if (duration < 0.001f || !tw) {
        group->alpha = alpha;
        return;
    }
    engine::NodeRef group_node = group->node().ref();
    tw->fade([group] { return group->alpha; },
             [group_node](float a) {
                 if (auto* g = ComponentOf<engine::CanvasGroup>(group_node)) g->alpha = a;
             },
             alpha, duration)
        .set_target(group)
        .set_link(group->node());
}

// Tips dialog and loading indicator ----------------------------------------------------------

void BuiltinViewComponent::ShowTips(std::string_view title, std::string_view content,
                                    std::string_view yes_btn_title, std::string_view no_btn_title,
                                    Callback yes_cb, Callback no_cb) {
    engine::Node* dialog = TipsDialog();
    if (!dialog) return;
    dialog->set_active(true);
    // Applied before the wiring, which shows a button only if it has a callback; otherwise the
    // dialog would open with no way to close it.
    if (!yes_cb && !no_cb) yes_cb = [this] { HideTips(); };

    // Inactive buttons are included because an earlier call may have hidden one. Without them the
    // positions would shift and the yes button could be taken for the no button.
    const std::vector<engine::Button*> buttons =
        dialog->get_components_in_children<engine::Button>(true);
    if (buttons.size() < 2)
        engine::log_warning("BuiltinViewComponent: the tips dialog needs two buttons, it has " +
                            std::to_string(buttons.size()));
    engine::Button* no_button = buttons.size() > 0 ? buttons[0] : nullptr;
    engine::Button* yes_button = buttons.size() > 1 ? buttons[1] : nullptr;

    auto wire = [this](engine::Button* button, const Callback& cb, std::string_view label) {
        if (!button) return;
        button->node().set_active(static_cast<bool>(cb));
        SetText(LabelIn(&button->node()), std::string(label));
        // Listeners of the previous dialog would otherwise run along with the new callback.
        button->remove_all_listeners();
        if (cb)
            button->add_listener([this, cb] {
                cb();
                HideTips();
            });
    };
    wire(no_button, no_cb, no_btn_title);
    wire(yes_button, yes_cb, yes_btn_title);

    engine::Node* bg = dialog->find("DialogBG");
    SetText(bg ? LabelIn(bg->find("Title")) : nullptr, ToUpperAscii(title));
    if (RichText* label = bg ? LabelIn(bg->find("Content")) : nullptr) {
        label->rich_text = true;
        label->set_text(std::string(content));
    }
}

void BuiltinViewComponent::HideTips() {
    if (engine::Node* dialog = TipsDialog()) dialog->set_active(false);
}

void BuiltinViewComponent::ShowLoading() {
    if (engine::Node* n = LoadingNode()) n->set_active(true);
}

void BuiltinViewComponent::HideLoading() {
    if (engine::Node* n = LoadingNode()) n->set_active(false);
}

// Holds a plain pointer to the component, which is sound because on_destroy stops the routine. The
// ad component is fetched anew for each test, and while there is none the wait simply goes on
// until the time limit.
engine::Routine BuiltinViewComponent::AdWait(BuiltinViewComponent* self, Callback onAdReady) {
    // adLoadCd is a float on purpose: 25 steps of 0.2 stay just below 5, so the wait ends
    // after the 26th step.
    self->adLoadCd = 0;
    for (;;) {
        ADComponent* ad = GF::AD();
        if (ad && ad->IsAdReady(ADType::VideoAd)) {
            if (onAdReady) onAdReady();
            break;
        }
        co_await engine::wait_seconds(kAdPollSeconds);
        self->adLoadCd += static_cast<float>(kAdPollSeconds);
        // The limit is tested right after the wait, so readiness is last tested after the 25th
        // step, not after the 26th.
        if (self->adLoadCd >= maxAdCd) break;
    }
    // Tells the two ways out of the loop apart: an ad found ready after three waits leaves
    // adLoadCd near 0.6, below the limit, so no toast appears.
    if (self->adLoadCd >= maxAdCd) {
        if (ADComponent* ad = GF::AD())
            ad->ShowToast("Loading failed! Please try again later.");
        else
            engine::log_warning("Loading failed! Please try again later.");
    }
    // Lowered only after onAdReady has returned, so IsAdLoading is still true inside that
    // callback.
    if (engine::Node* mask = self->AdLoadingMask()) mask->set_active(false);
}

void BuiltinViewComponent::WaitAndShowVideoAd(Callback onAdReady) {
    // The mask goes up before the routine starts, because with a ready ad the routine finishes
    // inside start and lowers it; raised afterwards, it would stay up. A stopped earlier wait
    // never reaches its own lowering, which leaves the mask to the new one.
    if (engine::Node* mask = AdLoadingMask()) mask->set_active(true);
    world().routines().stop_all(this);
    world().routines().start(this, AdWait(this, std::move(onAdReady)));
}

// The mask's own active flag is the only record of a wait, so without a mask object this is false
// even while AdWait runs.
bool BuiltinViewComponent::IsAdLoading() const {
    engine::Node* mask = AdLoadingMask();
    return mask && mask->active_self();
}

// Steering joystick -------------------------------------------------------------------------

void BuiltinViewComponent::ShowJoystick(std::string_view steerTex) {
    engine::Joystick* stick = Joystick();
    if (!stick) return;
    stick->recompute_placement();

    engine::NodeRef image_node;
    const std::vector<engine::Graphic*> highlights = stick->highlights();
    if (!highlights.empty() && highlights[0]->node().child_count() > 0) {
        engine::Node* first = highlights[0]->node().child(0);
        if (auto* image = first->get_component<engine::Image>()) {
            // Switched off until the new picture arrives, so the previous car's picture is not
            // seen meanwhile. If the load fails, the image stays off.
            image->set_enabled(false);
            image_node = first->ref();
        }
    }
    if (image_node.expired())
        engine::log_warning("BuiltinViewComponent: the joystick has no steering image");

    // Only the newest load may put its picture in.
    const int serial = ++steer_load_;
    fw::UIComponent* ui = GF::UI();
    if (!ui) {
        engine::log_warning("BuiltinViewComponent: no UI manager to load the steering picture");
        stick->enable_joystick();
        return;
    }
    UIExtension::LoadSprite(
        *ui, UtilityExt::Path::GetTexturePath(steerTex),
        engine::while_alive(*this, [this, serial, image_node](engine::SpritePtr sprite) {
            // If load 3 is still under way when load 4 starts, the result of 3 is dropped whether
            // it arrives before or after that of 4. The image is looked up again here because its
            // node may have gone during the load.
            if (serial != steer_load_ || !sprite) return;
            if (auto* image = ComponentOf<engine::Image>(image_node)) {
                image->set_sprite(std::move(sprite));
                image->set_enabled(true);
            }
        }));
    stick->enable_joystick();
}

void BuiltinViewComponent::HideJoystick() {
    if (engine::Joystick* stick = Joystick()) stick->disable_joystick();
}

engine::Vec3 BuiltinViewComponent::GetJoystickPos() const {
    engine::Joystick* stick = Joystick();
    return stick ? stick->base_world_position() : node().position();
}

}  // namespace game
