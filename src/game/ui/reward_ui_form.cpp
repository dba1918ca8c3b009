/*
 * Shows the progress towards the next car as a ring and an uncovering picture, and lets a video ad
 * speed it up or unlock the car. Progress lives in the player data: OnOpen and OnVideoReward write
 * it there, and the change event comes back through OnUserDataChanged to animate the ring and set
 * the button texts. SetProgress and ShowValue do the drawing. Closing without an unlock at full
 * progress counts as declining the car. Ads and atlas loads may finish late, so their callbacks
 * compare the serial id of the opening they began in.
 */
#include "game/ui/reward_ui_form.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "game/ads/ad_component.h"
#include "game/core/const.h"
#include "game/core/gf.h"
#include "game/core/localization_extension.h"
#include "game/core/user_data_component.h"
#include "game/core/user_data_events.h"
#include "game/core/utility_ext.h"
#include "game/data/car_table.h"
#include "game/ui/form_parts.h"
#include "game/ui/ui_extension.h"

namespace game {

namespace {

constexpr std::string_view kRewardPlacementType = "解锁奖励";
// The ad events and the ad itself use this name at full progress and the next one below it.
constexpr std::string_view kPlacementUnlock = "解锁奖励_看广告解锁皮肤";
constexpr std::string_view kPlacementProgress = "解锁奖励_看广告加快解锁进度";
// Compared with >= throughout, because a step can carry the progress past 100.
constexpr int kFull = 100;

// The label's "P0" percent format: a whole-number percentage ("75%").
std::string Percent(float fraction) {
    // Rounds instead of cutting off, since a value scaled by 0.01 and back may land just below its
    // whole number.
    return std::to_string(static_cast<int>(std::lround(fraction * 100))) + "%";
}

}  // namespace

tween::TweenManager* RewardUIForm::Tweens() const {
    return world().service<tween::TweenManager>();
}

// Falls back to the key as the text when there is no localization component.
std::string RewardUIForm::Local(std::string_view key) const {
    const auto* localization = GF::Localization();
    return localization ? LocalizationExtension::GetLocalString(*localization, key)
                        : std::string(key);
}

// A missing config or entry counts as 0, so the progress step it stands for adds nothing.
int RewardUIForm::ConfigInt(std::string_view name) const {
    const fw::ConfigComponent* config = GF::Config();
    return config ? config->get_int(name, 0) : 0;
}

// Hooks --------------------------------------------------------------------------------

void RewardUIForm::OnInit(const fw::UserData& userData) {
    UIFormBase::OnInit(userData);
    engine::Node& form = node();
    progressFillImg = FormParts::Get<engine::Image>(form, progressFillImgPath);
    progressDot = FormParts::Node(form, progressDotPath);
    previewImg = FormParts::Get<engine::Image>(form, previewImgPath);
    buttons = FormParts::GetAll<engine::Button>(form, buttonPaths);
    // Radial fills (a template cannot say so: "type" names the component there). The ring
    // fills clockwise from the top; the picture's cover shrinks back the other way, so the
    // car shows where the ring is filled.
    if (progressFillImg) {
        progressFillImg->type = engine::ImageType::Filled;
        progressFillImg->fill_clockwise = true;
    }
    if (engine::Image* cover = PreviewFill()) {
        cover->type = engine::ImageType::Filled;
        cover->fill_clockwise = false;
    }
    if (buttons.size() > DeclineIndex && buttons[DeclineIndex]) {
        buttons[DeclineIndex]->remove_all_listeners();
        // Declining is just closing; the loss of a full progress is settled in OnClose.
        buttons[DeclineIndex]->add_listener([this] { OnClickClose(); });
    }
}

void RewardUIForm::OnOpen(const fw::UserData& userData) {
    UIFormBase::OnOpen(userData);
    // Subscribed before the progress is raised at the end of this method, or that change would not
    // reach the ring and the buttons.
    if (auto* events = GF::Event())
        mUserDataSubscription = events->subscribe_scoped(
            UserDataChangedEventArgs::EventId,
            [this](fw::EventSender, const fw::GameEventArgs& args) { OnUserDataChanged(args); });
    UserDataComponent* user = GF::UserData();
    // Set before SetCarPreview, whose callback drops a picture for any car other than
    // nextUnlockId.
    nextUnlockId = user ? user->GetNextUnlockCarId(user->SKIP_UNLOCK_CAR()) : 0;
    // A true left from an earlier opening would make OnClose treat a declined car as unlocked.
    isUnlocked = false;
    if (progressFillImg) progressFillImg->fill_amount = 0;
    SetCarPreview(nextUnlockId);
    const int progress = user ? user->UNLOCK_PROGRESS() : 0;
    // Draws the old progress at once, so the step added below animates from there.
    SetProgress(progress, progress, false);
    // Stays locked until OnUIShowComplete has waited out its interval.
    if (buttons.size() > DeclineIndex && buttons[DeclineIndex])
        buttons[DeclineIndex]->interactable = false;

    if (ADComponent* ad = GF::AD()) {
        const bool full = progress >= kFull;
        ad->SendADEvent("ombrel_game_button_show", ADType::VideoAd, kRewardPlacementType,
                        full ? kPlacementUnlock : kPlacementProgress);
        if (full)
            ad->SendEvent("RV_button_show_UnlockSkin", "How many UnlockSkin shown");
        else
            ad->SendEvent("RV_button_show_UnlockSkinProgress", "How many UnlockSkinProgress shown");
    }
    // The change event this fires (also when the value stays) animates the ring and sets
    // the button texts.
    if (user) user->SetUNLOCK_PROGRESS(progress + ConfigInt("UNLOCK_PROGRESS_LV"));
}

void RewardUIForm::OnUIShowComplete() {
    UIFormBase::OnUIShowComplete();
    tween::TweenManager* tweens = Tweens();
    engine::Button* decline = buttons.size() > DeclineIndex ? buttons[DeclineIndex] : nullptr;
    if (!decline) return;
    // With no tween service there is nothing to time the delay, so the button is released at once.
    if (!tweens) {
        decline->interactable = true;
        return;
    }
    // The target lets OnClose cancel the wait, so a form closed early does not get its button
    // released afterwards.
    tweens->sequence()
        .append_interval(Const::SHOW_CLOSE_INTERVAL)
        .append_callback([decline] { decline->interactable = true; })
        .set_target(PartsTarget());
}

void RewardUIForm::on_destroy() {
    // Destroyed without a close: the handler goes now.
    mUserDataSubscription.reset();
    UIFormBase::on_destroy();
}

void RewardUIForm::OnClose(bool isShutdown, const fw::UserData& userData) {
    if (UserDataComponent* user = GF::UserData();
        user && user->UNLOCK_PROGRESS() >= kFull && !isUnlocked) {
        // Declined at 100: the next opening offers the car after this one.
        user->SetSKIP_UNLOCK_CAR(user->SKIP_UNLOCK_CAR() + 1);
        user->SetUNLOCK_PROGRESS(0);
    }
    // The subscription ends before the tweens are killed, so the reset to 0 above cannot start a
    // new ring animation after the kill.
    mUserDataSubscription.reset();
    if (auto* tweens = Tweens()) tweens->kill(PartsTarget());
    UIFormBase::OnClose(isShutdown, userData);
}

// Progress -----------------------------------------------------------------------------

engine::Text* RewardUIForm::PercentLabel() const {
    return progressFillImg ? progressFillImg->node().get_component_in_children<engine::Text>(true)
                           : nullptr;
}

engine::Image* RewardUIForm::PreviewFill() const {
    // Looked up at each call, so a template without a "Fill" node simply has no cover and callers
    // must accept null.
    engine::Node* fill = previewImg ? previewImg->node().find("Fill") : nullptr;
    return fill ? fill->get_component<engine::Image>() : nullptr;
}

void RewardUIForm::SetProgress(int oldNum, int num, bool anim) {
    // Comes first also for the immediate case, or an older animation would go on and overwrite the
    // value shown.
    mProgressTween.kill();
    tween::TweenManager* tweens = Tweens();
    if (!anim || !tweens || oldNum == num) {
        ShowValue(num);
        return;
    }
    // The time grows with the distance, so the ring moves at a constant pace: from 75 to 85 takes
    // 10 * SecondsPerPercent.
    const float seconds = static_cast<float>(std::abs(num - oldNum)) * SecondsPerPercent;
    mProgressTween = tweens->value<int>(oldNum, num, seconds, [this](int v) { ShowValue(v); })
                         .set_target(PartsTarget());
}

namespace {

// The area share of a width x height rect swept clockwise from the top around its centre
// by `turn` (0..1 of a full turn).
float SweptShare(float turn, float width, float height) {
    const float hw = width * 0.5f, hh = height * 0.5f;
    // The point where a ray at `deg` clockwise from the top leaves the rect.
    auto edge = [&](float deg) {
        const float rad = glm::radians(deg);
        const engine::Vec2 d{std::sin(rad), std::cos(rad)};
        // The distance along the ray to the left or right side. A nearly vertical ray gets a huge
        // one, so the minimum below picks the top or bottom and nothing is divided by zero.
        const float tx = std::abs(d.x) > 1e-6f ? hw / std::abs(d.x) : 1e30f;
        const float ty = std::abs(d.y) > 1e-6f ? hh / std::abs(d.y) : 1e30f;
        return d * std::min(tx, ty);
    };
    // The angle from the top to the upper right corner; the other three corners mirror it. A 200 x
    // 100 rect gives about 63.4 degrees.
    const float cx = glm::degrees(std::atan2(hw, hh));
    const float end = std::clamp(turn, 0.f, 1.f) * 360;
    std::vector<engine::Vec2> rim{edge(0)};
    // Corners already passed by the sweep join the outline, as the straight line between two rim
    // points would otherwise cut them off. They are in rising order, which the fan needs.
    for (float a : {cx, 180 - cx, 180 + cx, 360 - cx})
        if (a < end) rim.push_back(edge(a));
    rim.push_back(edge(end));
    float area = 0;  // the fan of triangles from the centre
    for (size_t i = 0; i + 1 < rim.size(); ++i)
        area += std::abs(rim[i].x * rim[i + 1].y - rim[i + 1].x * rim[i].y) * 0.5f;
    // For 200 x 100 and a turn of 0.125, the rim is (0, 50) and (50, 50), the area 1250 and the
    // share 1250 / 20000 = 0.0625: an eighth of a turn uncovers only a sixteenth of the picture.
    return area / (width * height);
}

}  // namespace

// Inverts SweptShare by bisection: for 200 x 100, a share of 0.0625 gives a turn of about 0.125.
float RewardUIForm::SweepForShare(float share, float width, float height) {
    share = std::clamp(share, 0.f, 1.f);
    // An empty rect would divide by zero in SweptShare, so the share itself is returned. The ends
    // 0 and 1 are returned exactly, so the cover is fully closed or fully gone.
    if (width <= 0 || height <= 0 || share <= 0 || share >= 1) return share;
    float lo = 0, hi = 1;  // the swept share grows with the turn
    // Each round halves the range; after 30 it is about a billionth of a turn.
    for (int i = 0; i < 30; ++i) {
        const float mid = (lo + hi) * 0.5f;
        (SweptShare(mid, width, height) < share ? lo : hi) = mid;
    }
    return (lo + hi) * 0.5f;
}

void RewardUIForm::ShowValue(int value) {
    // Remembered so that SetCarPreview can draw the same value again once the picture's size is
    // known.
    mShownValue = value;
    // Progress may exceed 100, for example 90 plus a step of 20; the ring and label then stay at
    // full.
    const float fill = std::clamp(static_cast<float>(value) * 0.01f, 0.0f, 1.0f);
    const bool running = value < kFull;
    if (progressFillImg) progressFillImg->fill_amount = fill;
    if (engine::Image* cover = PreviewFill()) {
        const engine::UiRect r = cover->rect_transform().rect();
        // The cover hides what is still missing, hence 1 minus the sweep. At 25 the sweep is a
        // quarter turn for any rect, so the cover keeps 0.75.
        cover->fill_amount = 1 - SweepForShare(fill, r.width, r.height);
    }
    if (progressDot) {
        // Negative angles turn clockwise, along with the ring: 75 puts the dot at -270 degrees. At
        // 100 the dot and the label are hidden.
        progressDot->set_local_euler_angles({0, 0, fill * -360});
        progressDot->set_active(running);
    }
    if (engine::Text* label = PercentLabel()) {
        label->set_text(Percent(fill));
        label->set_enabled(running);
    }
}

void RewardUIForm::OnUserDataChanged(const fw::GameEventArgs& args) {
    const auto& changed = static_cast<const UserDataChangedEventArgs&>(args);
    // The event covers other kinds of player data too; past this line the values are expected to
    // be ints.
    if (changed.Type() != UserDataType::UNLOCK_PROGRESS) return;
    const int* oldValue = std::any_cast<int>(&changed.OldValue());
    const int* newValue = std::any_cast<int>(&changed.Value());
    // any_cast on a pointer gives null for another type instead of throwing, so a mismatch is
    // ignored.
    if (!oldValue || !newValue) return;
    SetProgress(*oldValue, *newValue, true);
    RefreshButton();
}

// Buttons ------------------------------------------------------------------------------

engine::Text* RewardUIForm::ButtonText(int index) const {
    if (index < 0 || index >= static_cast<int>(buttons.size()) || !buttons[index]) return nullptr;
    engine::Node& button = buttons[static_cast<size_t>(index)]->node();
    // The decline button may itself be the text; otherwise its label is looked for below it, as
    // for the ad button.
    if (index == DeclineIndex)
        if (auto* own = button.get_component<engine::Text>()) return own;
    return button.get_component_in_children<engine::Text>(true);
}

void RewardUIForm::RefreshButton() {
    UserDataComponent* user = GF::UserData();
    // Read from the player data, not from the number on the ring, so the texts switch while the
    // animation is still running.
    const bool full = user && user->UNLOCK_PROGRESS() >= kFull;
    // At full progress the button offers the car; below it, it names the gain, so a config value
    // of 20 reads "+20%".
    if (engine::Text* ad = ButtonText(AdIndex))
        ad->set_text(full ? Local("UNLOCK")
                          : engine::format_message(
                                "+{0}%", {std::to_string(ConfigInt("UNLOCK_PROGRESS_AD"))}));
    if (engine::Text* decline = ButtonText(DeclineIndex))
        decline->set_text(Local(full ? "LOSE IT" : "NO,THANKS"));
}

void RewardUIForm::OnButtonClick(UIFormBase* sender, const std::string& btId) {
    UIFormBase::OnButtonClick(sender, btId);
    // Only the ad button works by its id; the decline button has the listener bound in OnInit.
    if (btId == AdButton) OnClickUnlock();
}

void RewardUIForm::OnClickUnlock() {
    UserDataComponent* user = GF::UserData();
    ADComponent* ad = GF::AD();
    if (!user || !ad) {
        engine::log_warning("RewardUIForm: no player data or ads component for the unlock ad");
        return;
    }
    const std::string_view placement =
        user->UNLOCK_PROGRESS() < kFull ? kPlacementProgress : kPlacementUnlock;
    ad->SendADEvent("ombrel_game_button_click", ADType::VideoAd, kRewardPlacementType, placement);
    // The serial id is taken at the click, so OnVideoReward can tell whether the reward belongs to
    // the opening that asked for it.
    ad->ShowVideoAd(
        kRewardPlacementType, placement,
        engine::while_alive(*this, [this, serial = serial_id()] { OnVideoReward(serial); }));
}

void RewardUIForm::OnVideoReward(int serialId) {
    // The ad may end after this opening closed (the pooled form may even be open again).
    fw::UIComponent* ui = UI();
    if (!ui || serialId != serial_id() || !ui->is_valid_ui_form(ui_form())) return;
    UserDataComponent* user = GF::UserData();
    if (!user) return;
    // Decided by the progress at the time of the reward. An ad that lifts it to 100 does not
    // unlock the car; that takes a further ad.
    if (user->UNLOCK_PROGRESS() >= kFull) {
        user->AddOwnCar(nextUnlockId);
        user->SetCAR_SKIN_ID(nextUnlockId);
        // Set before the form is hidden, so that OnClose does not take this for a declined car and
        // raise the skip count.
        isUnlocked = true;
        user->SetUNLOCK_PROGRESS(0);
        // The count starts over, so the next opening looks for a car without skipping any.
        user->SetSKIP_UNLOCK_CAR(0);
        UIExtension::HideUIForm(*ui, this);
        return;
    }
    // Nothing is drawn here: the change event brings the new value to SetProgress and
    // RefreshButton.
    user->SetUNLOCK_PROGRESS(user->UNLOCK_PROGRESS() + ConfigInt("UNLOCK_PROGRESS_AD"));
}

// Car picture --------------------------------------------------------------------------

void RewardUIForm::SetCarPreview(int carId) {
    fw::UIComponent* ui = UI();
    fw::DataTableComponent* tables = GF::DataTable();
    const auto* cars = tables ? tables->get_data_table<CarTable>() : nullptr;
    const CarTable* row = cars ? cars->get_row(carId) : nullptr;
    // Leaves the picture as it is when the car has no row; the form goes on without a new one.
    if (!ui || !row) {
        engine::log_warning("RewardUIForm: no car row " + std::to_string(carId) + " to preview");
        return;
    }
    // The sprite's name is copied into the callback, so the callback does not need the table row
    // when the atlas arrives.
    UIExtension::LoadSpriteAtlas(
        *ui, UtilityExt::Path::GetTexturePath(AtlasName),
        engine::while_alive(*this, [this, carId, serial = serial_id(),
                                    spriteName = row->PreviewImg()](SpriteAtlasPtr atlas) {
            // Drops an atlas that arrives for an earlier opening or for a car no longer on offer.
            if (!atlas || serial != serial_id() || carId != nextUnlockId) return;
            engine::SpritePtr sprite = atlas->GetSprite(spriteName);
            if (!sprite) {
                engine::log_warning("RewardUIForm: the atlas has no sprite '" + spriteName + "'");
                return;
            }
            // The picture and its cover get the same sprite and size, so the cover lies exactly
            // over what it hides.
            for (engine::Image* image : {previewImg, PreviewFill()}) {
                if (!image) continue;
                image->set_sprite(sprite);
                image->set_native_size();
            }
            ShowValue(mShownValue);  // the cover's sweep follows the picture's new shape
        }));
}

void RegisterRewardUIForm(engine::ComponentRegistry& registry) {
    RegisterUIForm<RewardUIForm>(registry, "RewardUIForm")
        .field("progressFillImg", &RewardUIForm::progressFillImgPath)
        .field("progressDot", &RewardUIForm::progressDotPath)
        .field("previewImg", &RewardUIForm::previewImgPath)
        .field("buttons", &RewardUIForm::buttonPaths);
}

}  // namespace game
