#pragma once
// GameUIForm: the heads-up display of a level (UIViews::GameUIForm). It shows the money,
// the level number, the hit-point bar with three star markers, one mission point per
// parking lot, a banner with the mission number, the steering hint of the first level and
// the settings button, and turns drags on its pad into follow-camera distance and height.
// It decides nothing about the game: the level entity tells it what to show.
//
// Template name "GameUIForm". Fields (node paths below the form's node, like
// Node::find): "moneyText", "levelText" (Text), "guideNode" (with a child "Arrow"),
// "missionTip" (CanvasGroup, a Text below it), "missionNode" (parent of the mission
// points), "hpSlider" (Slider whose fill rect has an Image), "pad" (the drag area, a node
// with a graphic); "missionItem" is the JSON node of one mission point (a template node
// with a child Image "Checkmark"); "hpBarColors" three colours of the fill for 0-1, 2 and
// 3 stars. The first three UIEffects below the slider are the star markers, in the order
// of StarLimit x, y, z.
//
// Lifetimes: its handler of the player data event ends at its close and when its node is
// destroyed without a close; every tween it starts is linked to a node of the form, so
// none outlives it.
#include <string>
#include <vector>

#include "game/ui/ui_form_base.h"
#include "platform/engine.h"
#include "platform/framework.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/ui_effect.h"

namespace game {

class GameUIForm : public UIFormBase {
  public:
    // Mission point states.
    static constexpr int MissionPending = 0;  // check mark transparent
    static constexpr int MissionCurrent = 1;  // check mark yellow
    static constexpr int MissionDone = 2;     // check mark green
    static constexpr engine::Color MissionYellow{255 / 255.0f, 235 / 255.0f, 4 / 255.0f, 1};
    static constexpr engine::Color MissionGreen{0, 1, 0, 1};

    static constexpr float HpTweenSeconds = 0.2f;
    static constexpr float StarMarkerY = 45;  // canvas units above the markers' parent bottom
    static constexpr float TipSlideSeconds = 0.25f;
    static constexpr float TipHoldSeconds = 1;
    static constexpr float GuideDelaySeconds = 0.4f;  // game time
    static constexpr int GuideLoops = 3;

    // Slider range 0..z; star marker i at x = W - W * limit_i / z, y = 45, where W is the
    // width of the markers' parent; all markers lit.
    void InitHpSlider(const glm::ivec3& starLimit);
    // The value (tweened over 0.2 s with `animate`), greys markers i < 3 - stars, and fades
    // the fill over 0.2 s to hpBarColors[clamp(stars - 1, 0, 2)].
    void SetHpSlider(int hp, int stars, bool animate);
    // Children 0..n-1 of missionNode (made from missionItem where missing) active in state
    // 0; the rest inactive.
    void InitMissionPoints(int count);
    // Colours the check mark of mission point `index`: 0 transparent, 1 yellow, 2 green;
    // other states leave it.
    void SetMissionItemState(int index, int state);
    // "PART {0}" with the 1-based mission number, sliding in from the left, holding 1 s in
    // the middle and sliding out to the right (game time).
    void ShowMissionTip(int missionNumber);
    // "LEVEL {0}" with the level id.
    void SetLevelNumText(int levelId);
    // 0.4 s of game time later the arrow traces the steering move over the joystick, three
    // times, then the hint hides.
    void ShowSteerGuide();
    // Stops the hint (pending or playing) and hides it.
    void HideSteerGuide();
    // A drag on the pad (pixels moved since the last drag event): a mostly vertical drag
    // changes the follow camera's distance by delta.y x frame time, any other its height by
    // delta.x x frame time.
    void OnPadDrag(const engine::Vec2& delta);

    void OnButtonClick(UIFormBase* sender, const std::string& btId) override;

    // Template fields.
    std::string moneyTextPath, levelTextPath, guideNodePath, missionTipPath, missionNodePath,
        hpSliderPath, padPath;
    engine::Json missionItem;
    std::vector<engine::Color> hpBarColors;

    // The resolved parts (null when the template lacks one); read by tests and tools.
    engine::Text* moneyText = nullptr;
    engine::Text* levelText = nullptr;
    engine::Node* guideNode = nullptr;
    engine::CanvasGroup* missionTip = nullptr;
    engine::Node* missionNode = nullptr;
    engine::Slider* hpSlider = nullptr;
    std::vector<engine::UIEffect*> starUIEffects;

  protected:
    void OnInit(const fw::UserData& userData) override;
    void OnOpen(const fw::UserData& userData) override;
    void OnClose(bool isShutdown, const fw::UserData& userData) override;
    void on_destroy() override;

  private:
    void ResolveParts();
    // The hint itself, once its delay is over.
    void PlaySteerGuide();
    void RefreshMoney();
    void OnUserDataChanged(const fw::GameEventArgs& args);
    engine::Image* HpFillImage() const;
    engine::Image* Checkmark(int index) const;
    std::string LocalText(std::string_view key, int number) const;
    tween::TweenManager* Tweens() const;
    // Tweens on child nodes are targeted here so that closing the form kills them too.
    const void* PartsTarget() const { return &missionItem; }

    fw::EventSubscription mUserDataSubscription;
    tween::Tween mHpValueTween, mHpColorTween;  // a new hit-point change replaces them
    tween::Sequence mTipSequence;               // the banner's slide, replaced by the next banner
    tween::Sequence mGuideSequence;  // the hint's delay and trace, replaced by the next hint
};

// Registers "GameUIForm" with the base's and its own template fields.
void RegisterGameUIForm(engine::ComponentRegistry& registry);

}  // namespace game
