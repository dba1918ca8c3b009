#pragma once
// RewardUIForm: the skin unlock screen (UIViews::RewardUIForm). It shows the next car to
// unlock with a ring of unlock progress, a dot at the ring's end and the percentage, an ad
// button and a decline button. Every opening adds "UNLOCK_PROGRESS_LV" percent, every
// watched ad "UNLOCK_PROGRESS_AD"; at 100 the ad button unlocks the car (owned and
// selected), while declining gives that car up: progress starts again at 0 for the next.
// The decline button wakes up 2.5 s (game time) after the open animation.
//
// Template name "RewardUIForm". Fields (node paths below the form's node):
// "progressFillImg" (Image, the ring; its first Text below, inactive ones included, is the
// percentage), "progressDot" (node turned about the ring's centre), "previewImg" (Image of
// the car with a child Image "Fill" of the same picture), "buttons" ([0] the ad Button with
// the id "AD" and a Text below it, [1] the decline Button with a Text on its own node; the
// form binds the decline button to OnClickClose itself).
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/ui_form_base.h"
#include "platform/engine.h"
#include "platform/framework.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace game {

class RewardUIForm : public UIFormBase {
  public:
    static constexpr std::string_view AdButton = "AD";
    static constexpr std::string_view AtlasName = "carpreview.spriteatlas";
    static constexpr float SecondsPerPercent = 0.03f;  // 3 s for the whole ring
    static constexpr int AdIndex = 0;
    static constexpr int DeclineIndex = 1;

    // The picture's cover is swept away like the ring fills, clockwise from the top, but
    // by area: on a rect that is not square, an angle of `share` x 360 degrees uncovers
    // more or less than that share of the picture. Returns the sweep (0..1 of a full turn)
    // that uncovers `share` (0..1) of a width x height rect's area.
    static float SweepForShare(float share, float width, float height);

    void OnButtonClick(UIFormBase* sender, const std::string& btId) override;
    // The ad button: a rewarded ad that raises the progress, or unlocks the car at 100.
    void OnClickUnlock();

    int NextUnlockId() const { return nextUnlockId; }
    bool IsUnlocked() const { return isUnlocked; }

    // Template fields.
    std::string progressFillImgPath, progressDotPath, previewImgPath;
    std::vector<std::string> buttonPaths;

    // The resolved parts (null where the template lacks one); read by tests and tools.
    engine::Image* progressFillImg = nullptr;
    engine::Node* progressDot = nullptr;
    engine::Image* previewImg = nullptr;
    std::vector<engine::Button*> buttons;

  protected:
    void OnInit(const fw::UserData& userData) override;
    void OnOpen(const fw::UserData& userData) override;
    void OnClose(bool isShutdown, const fw::UserData& userData) override;
    void on_destroy() override;
    void OnUIShowComplete() override;

  private:
    // The ring, the picture's cover, the dot and the label at `oldNum` or animated from
    // `oldNum` to `num` (percent).
    void SetProgress(int oldNum, int num, bool anim);
    void ShowValue(int value);
    void SetCarPreview(int carId);
    void RefreshButton();
    void OnUserDataChanged(const fw::GameEventArgs& args);
    // The reward of a watched ad, for the opening `serialId`.
    void OnVideoReward(int serialId);
    engine::Text* PercentLabel() const;
    engine::Image* PreviewFill() const;
    engine::Text* ButtonText(int index) const;
    std::string Local(std::string_view key) const;
    int ConfigInt(std::string_view name) const;
    tween::TweenManager* Tweens() const;
    // Tweens of the parts are targeted here so that closing the form kills them too.
    const void* PartsTarget() const { return &buttonPaths; }

    int nextUnlockId = 0;
    bool isUnlocked = false;
    fw::EventSubscription mUserDataSubscription;
    tween::Tween mProgressTween;  // a new change replaces the running one
    int mShownValue = 0;          // the value the ring, cover, dot and label show
};

// Registers "RewardUIForm" with the base's and its own template fields.
void RegisterRewardUIForm(engine::ComponentRegistry& registry);

}  // namespace game
