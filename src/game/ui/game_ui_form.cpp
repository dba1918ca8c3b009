/*
 * Drives the heads-up display of a level: it finds its widgets by path once at init, then changes
 * them when told to and when the player's money changes. Widgets the template lacks stay null, and
 * the methods that use them check for that and do nothing. Animated changes go through the tween
 * service under one shared target, so a single kill at close stops them. A later call for the same
 * animation first kills the one still running through its stored handle.
 */
#include "game/ui/game_ui_form.h"

#include <algorithm>
#include <cmath>

#include "game/ads/builtin_view_component.h"
#include "game/core/gf.h"
#include "game/core/localization_extension.h"
#include "game/core/user_data_component.h"
#include "game/core/user_data_events.h"
#include "game/core/utility_ext.h"
#include "game/level/camera_follower.h"
#include "game/ui/form_parts.h"
#include "game/ui/ui_extension.h"

namespace game {

namespace {

constexpr std::string_view kSettingButton = "SETTING";
// These strings are both the localization keys and the fallback patterns, so each must keep its
// {0} slot for the number.
constexpr std::string_view kLevelKey = "LEVEL {0}";
constexpr std::string_view kPartKey = "PART {0}";
constexpr float kGuideReach = 1.5f;  // world units the arrow travels from the joystick

}  // namespace

tween::TweenManager* GameUIForm::Tweens() const {
    return world().service<tween::TweenManager>();
}

// Without a localization component the key itself serves as the pattern, so "LEVEL {0}" with 7
// gives "LEVEL 7".
std::string GameUIForm::LocalText(std::string_view key, int number) const {
    const auto* localization = GF::Localization();
    const std::string pattern =
        localization ? LocalizationExtension::GetLocalString(*localization, key) : std::string(key);
    return engine::format_message(pattern, {std::to_string(number)});
}

// Hooks --------------------------------------------------------------------------------

void GameUIForm::OnInit(const fw::UserData& userData) {
    UIFormBase::OnInit(userData);
    ResolveParts();
}

// Meant to run once per form: the drag listener is appended, not replaced, so a second call would
// make each drag move the camera twice.
void GameUIForm::ResolveParts() {
    engine::Node& form = node();
    moneyText = FormParts::Get<engine::Text>(form, moneyTextPath);
    levelText = FormParts::Get<engine::Text>(form, levelTextPath);
    guideNode = FormParts::Node(form, guideNodePath);
    missionTip = FormParts::Get<engine::CanvasGroup>(form, missionTipPath);
    missionNode = FormParts::Node(form, missionNodePath);
    hpSlider = FormParts::Get<engine::Slider>(form, hpSliderPath);
    starUIEffects.clear();
    if (hpSlider)
        starUIEffects = hpSlider->node().get_components_in_children<engine::UIEffect>(true);
    if (engine::Node* pad = FormParts::Node(form, padPath)) {
        auto& listener = pad->get_or_add_component<engine::PointerListener>();
        listener.drag_listeners.push_back(
            [this](const engine::PointerEvent& e) { OnPadDrag(e.delta); });
    }
}

void GameUIForm::OnOpen(const fw::UserData& userData) {
    UIFormBase::OnOpen(userData);
    // The handler captures this form, so the subscription is kept in a member whose reset ends it.
    // The event only reports later changes, which is why the balance is also read directly below.
    if (auto* events = GF::Event())
        mUserDataSubscription = events->subscribe_scoped(
            UserDataChangedEventArgs::EventId,
            [this](fw::EventSender, const fw::GameEventArgs& args) { OnUserDataChanged(args); });
    RefreshMoney();
    if (guideNode) guideNode->set_active(false);
    if (missionTip) missionTip->node().set_active(false);
}

void GameUIForm::OnClose(bool isShutdown, const fw::UserData& userData) {
    mUserDataSubscription.reset();
    // The target is just an address used as a key. It matches the set_target calls of the tweens
    // built here, whichever node they move.
    if (auto* tweens = Tweens()) tweens->kill(PartsTarget());
    UIFormBase::OnClose(isShutdown, userData);
}

void GameUIForm::on_destroy() {
    // Destroyed without a close: the handler goes now (the tweens die with their nodes).
    mUserDataSubscription.reset();
    UIFormBase::on_destroy();
}

// Money and level ----------------------------------------------------------------------

void GameUIForm::RefreshMoney() {
    UserDataComponent* user = GF::UserData();
    if (moneyText && user) moneyText->set_text(UtilityExt::Valuer::ToCoins(user->MONEY()));
}

// The cast relies on the handler being subscribed under this event's id alone. The event only says
// that money changed; the amount is read again from the user data.
void GameUIForm::OnUserDataChanged(const fw::GameEventArgs& args) {
    const auto& changed = static_cast<const UserDataChangedEventArgs&>(args);
    if (changed.Type() == UserDataType::MONEY) RefreshMoney();
}

void GameUIForm::SetLevelNumText(int levelId) {
    if (levelText) levelText->set_text(LocalText(kLevelKey, levelId));
}

// Hit-point bar ------------------------------------------------------------------------

void GameUIForm::InitHpSlider(const glm::ivec3& starLimit) {
    // Sets the scale and the marker places but not the bar's value, which comes from SetHpSlider.
    // With limits 30, 60, 100 and a parent 400 wide, the markers land at x = 280, 160 and 0.
    if (!hpSlider) return;
    hpSlider->set_range(0, static_cast<float>(starLimit.z));
    if (starUIEffects.empty()) return;
    // The width is taken from the first marker's parent and used for all three, so the markers
    // have to share a parent or have parents of equal width. Without a rect the width is 0 and
    // they all sit at x = 0.
    engine::Node* parent = starUIEffects[0]->node().parent();
    engine::RectTransform* parentRect = parent ? engine::rect_of(*parent) : nullptr;
    const float width = parentRect ? parentRect->size().x : 0;
    const int limits[3] = {starLimit.x, starLimit.y, starLimit.z};
    for (size_t i = 0; i < starUIEffects.size() && i < 3; ++i) {
        // A level without hit points (z = 0) puts every marker at the left end.
        const float share = starLimit.z > 0 ? static_cast<float>(limits[i]) / starLimit.z : 1;
        if (auto* rect = engine::rect_of(starUIEffects[i]->node()))
            rect->set_anchored_position({width - width * share, StarMarkerY});
        // A factor of 0 shows the marker lit and 1 shows it grey; SetHpSlider writes the same
        // field.
        starUIEffects[i]->effect_factor = 0;
    }
}

engine::Image* GameUIForm::HpFillImage() const {
    if (!hpSlider || hpSlider->fill_rect_path.empty()) return nullptr;
    engine::Node* fill = engine::resolve_node_path(hpSlider->node(), hpSlider->fill_rect_path);
    return fill ? fill->get_component<engine::Image>() : nullptr;
}

void GameUIForm::SetHpSlider(int hp, int stars, bool animate) {
    if (!hpSlider) return;
    tween::TweenManager* tweens = Tweens();
    engine::Slider* slider = hpSlider;
    // Both running tweens must end first, or an old one would keep writing its own end value over
    // the new one.
    mHpValueTween.kill();
    mHpColorTween.kill();
    // The flag affects only the value. The fill colour below fades whenever there is a tween
    // service, even when the value jumps.
    if (animate && tweens)
        mHpValueTween = tweens
                            ->to<float>([slider] { return slider->value(); },
                                        [slider](float v) { slider->set_value(v); },
                                        static_cast<float>(hp), HpTweenSeconds)
                            .set_target(PartsTarget())
                            .set_link(slider->node());
    else
        slider->set_value(static_cast<float>(hp));

    // Markers go grey from index 0 upwards: with 2 stars, 3 - 2 = 1, so only marker 0 is grey;
    // with 0 stars all three are.
    for (size_t i = 0; i < starUIEffects.size() && i < 3; ++i)
        starUIEffects[i]->effect_factor = static_cast<int>(i) < 3 - stars ? 1.0f : 0.0f;

    engine::Image* fill = HpFillImage();
    // The empty check also protects the size() - 1 below, which would wrap around for an empty
    // list.
    if (!fill || hpBarColors.empty()) return;
    // Zero stars share entry 0 with one star. A short list falls back to its last colour: 3 stars
    // with two colours gives min(2, 1) = 1.
    const size_t entry = std::min<size_t>(std::clamp(stars - 1, 0, 2), hpBarColors.size() - 1);
    const engine::Color end = hpBarColors[entry];
    if (!tweens) {
        fill->color = end;
        return;
    }
    mHpColorTween = tweens
                        ->color([fill] { return fill->color; },
                                [fill](engine::Color c) { fill->color = c; }, end, HpTweenSeconds)
                        .set_target(PartsTarget())
                        .set_link(fill->node());
}

// Mission points -----------------------------------------------------------------------

void GameUIForm::InitMissionPoints(int count) {
    // Existing children are reused, so the method can run again for another level. With 5 children
    // and a count of 3, points 0 to 2 are reset to pending and 3 and 4 are hidden.
    if (!missionNode) return;
    for (int i = 0; i < count; ++i) {
        engine::Node* point = i < static_cast<int>(missionNode->child_count())
                                  ? missionNode->child(static_cast<size_t>(i))
                                  : nullptr;
        if (!point) {
            std::string error;
            point = engine::instantiate_template_json(
                world(), missionItem, "GameUIForm.missionItem", missionNode, &error);
            // Returning here skips no hiding: a point is only created when i is past the last
            // child, so there are no surplus children.
            if (!point) return;  // the load logged its error
        }
        point->set_active(true);
        SetMissionItemState(i, MissionPending);
    }
    // Clamping to 0 makes a negative count hide every child; cast directly, it would become a huge
    // index and the loop would hide none.
    for (size_t i = static_cast<size_t>(std::max(count, 0)); i < missionNode->child_count(); ++i)
        missionNode->child(i)->set_active(false);
}

// Returns null for an index out of range, which lets SetMissionItemState ignore such a call.
engine::Image* GameUIForm::Checkmark(int index) const {
    if (!missionNode || index < 0 || index >= static_cast<int>(missionNode->child_count()))
        return nullptr;
    engine::Node* mark = missionNode->child(static_cast<size_t>(index))->find("Checkmark");
    return mark ? mark->get_component<engine::Image>() : nullptr;
}

void GameUIForm::SetMissionItemState(int index, int state) {
    engine::Image* mark = Checkmark(index);
    if (!mark) return;
    switch (state) {
        case MissionPending:
            // Only the alpha is cleared. The other two states assign a whole colour with alpha 1,
            // which makes the mark visible again.
            mark->color.a = 0;
            break;
        case MissionCurrent:
            mark->color = MissionYellow;
            break;
        case MissionDone:
            mark->color = MissionGreen;
            break;
        default:
            break;
    }
}

// Mission banner -----------------------------------------------------------------------

void GameUIForm::ShowMissionTip(int missionNumber) {
    if (!missionTip) return;
    engine::Node& banner = missionTip->node();
    banner.set_active(true);
    if (auto* label = banner.get_component_in_children<engine::Text>(true))
        label->set_text(LocalText(kPartKey, missionNumber));

    auto* rect = engine::rect_of(banner);
    const float screenRight = GF::Instance() ? GF::Instance()->ScreenWorldSize().x : 0;
    // The distance from x = 0 at which the banner starts and ends: half its width scaled by 0.01,
    // plus the screen extent. A width of 600 and an extent of 5 give 3 + 5 = 8, so it slides from
    // -8 to 0 and then to 8.
    const float edge = (rect ? rect->size_delta().x : 0) * 0.5f * 0.01f + screenRight;
    engine::Vec3 p = banner.position();
    banner.set_position({-edge, p.y, p.z});
    missionTip->alpha = 0;

    tween::TweenManager* tweens = Tweens();
    if (!tweens) return;
    // A banner still on its way is stopped, since two sequences would fight over the same position
    // and alpha.
    if (mTipSequence.is_active()) mTipSequence.kill();
    engine::CanvasGroup* group = missionTip;
    auto fade = [tweens, group](float to) {
        return tweens->fade([group] { return group->alpha; },
                            [group](float a) { group->alpha = a; }, to, TipSlideSeconds);
    };
    mTipSequence = tweens->sequence();
    // Each join runs alongside the fade appended before it, so the banner fades while it slides:
    // 0.25 s in, 1 s held, 0.25 s out. It stays active afterwards, at alpha 0.
    mTipSequence.append(fade(1))
        .join(tweens->move_axis(banner, tween::Axis::X, 0, TipSlideSeconds))
        .append_interval(TipHoldSeconds)
        .append(fade(0))
        .join(tweens->move_axis(banner, tween::Axis::X, edge, TipSlideSeconds))
        .set_target(PartsTarget())
        .set_link(banner);
}

// Steering hint ------------------------------------------------------------------------

void GameUIForm::ShowSteerGuide() {
    tween::TweenManager* tweens = Tweens();
    if (!guideNode || !tweens) return;
    // The same handle holds first the delay and then the trace that PlaySteerGuide stores in it,
    // so one kill stops the hint in either phase.
    if (mGuideSequence.is_active()) mGuideSequence.kill();
    mGuideSequence = tweens->sequence();
    mGuideSequence.append_interval(GuideDelaySeconds)
        .append_callback([this] { PlaySteerGuide(); })
        .set_target(PartsTarget())
        .set_link(node());
}

void GameUIForm::HideSteerGuide() {
    mGuideSequence.kill();
    // The node is hidden here directly, because the trace hides it only on completing all its
    // loops.
    if (guideNode) guideNode->set_active(false);
}

void GameUIForm::PlaySteerGuide() {
    tween::TweenManager* tweens = Tweens();
    if (!guideNode || !tweens) return;
    guideNode->set_active(true);
    engine::Node* arrow = guideNode->find("Arrow");
    if (!arrow) return;
    BuiltinViewComponent* view = GF::BuiltinView();
    // The trace starts at the joystick when the built-in view can report it, otherwise where the
    // arrow already stands.
    const engine::Vec3 j = view ? view->GetJoystickPos() : arrow->position();
    arrow->set_position(j);
    engine::Node* guide = guideNode;
    mGuideSequence = tweens->sequence();
    // From (0, 0) the arrow goes up to (0, 1.5), left to (-1.5, 1.5) and right to (1.5, 1.5). The
    // last leg is twice as long and gets twice the time, which keeps the speed at 3 units per
    // second. One pass takes 2 s, and Restart jumps back to the start for the next.
    mGuideSequence.append(tweens->move(*arrow, {j.x, j.y + kGuideReach, j.z}, 0.5f))
        .append(tweens->move(*arrow, {j.x - kGuideReach, j.y + kGuideReach, j.z}, 0.5f))
        .append(tweens->move(*arrow, {j.x + kGuideReach, j.y + kGuideReach, j.z}, 1.0f))
        .set_loops(GuideLoops, tween::LoopType::Restart)
        .set_target(PartsTarget())
        .set_link(*arrow)
        .on_complete([guide] { guide->set_active(false); });
}

// Input --------------------------------------------------------------------------------

void GameUIForm::OnPadDrag(const engine::Vec2& delta) {
    CameraFollower* follower = CameraFollower::Instance();
    if (!follower) return;
    const float dt = world().time().delta_time;
    // Only the larger axis counts, and a tie goes to the height. A drag of (3, -10) at a frame
    // time of 0.02 s changes the distance by -0.2 and leaves the height alone.
    if (std::abs(delta.y) > std::abs(delta.x))
        follower->SetCamDistance(follower->CamDistance() + delta.y * dt);
    else
        follower->SetCamHeight(follower->CamHeight() + delta.x * dt);
}

void GameUIForm::OnButtonClick(UIFormBase* sender, const std::string& btId) {
    // The base handles every click first; only the settings button has something to add here.
    UIFormBase::OnButtonClick(sender, btId);
    if (btId != kSettingButton) return;
    if (fw::UIComponent* ui = UI()) UIExtension::ShowDialog(*ui, UIViews::SettingDialog);
}

void RegisterGameUIForm(engine::ComponentRegistry& registry) {
    RegisterUIForm<GameUIForm>(registry, "GameUIForm")
        .field("moneyText", &GameUIForm::moneyTextPath)
        .field("levelText", &GameUIForm::levelTextPath)
        .field("guideNode", &GameUIForm::guideNodePath)
        .field("missionTip", &GameUIForm::missionTipPath)
        .field("missionNode", &GameUIForm::missionNodePath)
        .field("hpSlider", &GameUIForm::hpSliderPath)
        .field("pad", &GameUIForm::padPath)
        .field("hpBarColors", &GameUIForm::hpBarColors)
        .field("missionItem", std::function<bool(GameUIForm&, const engine::Json&, std::string&)>(
                                  [](GameUIForm& form, const engine::Json& j, std::string& error) {
                                      // The JSON is stored unparsed and only instantiated when a
                                      // mission point is needed, so a value that is not an object
                                      // is rejected here, at load.
                                      if (!j.is_object()) {
                                          error = "missionItem must be a node object";
                                          return false;
                                      }
                                      form.missionItem = j;
                                      return true;
                                  }));
}

}  // namespace game
