#pragma once
// GameOverUIForm: the level result screen (UIViews::GameOverUIForm), won or lost. It shows
// the title and background of the result, the stars one by one (0.4 s apart, with a sound
// and sparkles), the coins of the level on a bonus panel, the player's money and a live
// preview of the player's car drawn into a render texture; a lost car falls apart. A won
// level offers a rewarded ad that multiplies the coins and holds the other buttons back
// for 2.5 s after the last star. Every way out first pays the coins, once per opening, with
// the coin fly to the money label.
//
// Parameters: "Procedure" (the GameOverProcedure; required): IsWin, StarNum, RewardNum,
// and Next / Replay / BackHome for the buttons "NEXT", "REPLAY", "BACK"; "AD" is the ad.
//
// Template name "GameOverUIForm". Fields (node paths below the form's node): "moneyText"
// (Text), "buttons" (Buttons: [0] and [2] are held back on a won level and [2] is hidden
// on a lost one, [1] is the ad button with a Text below it for the multiplier), "carPreview"
// (RawImage; drags on it turn the car), "gameOverImgs" (Images: [0] the title picture,
// [1] the background), "bonusPanel" (with a Text below it), "starNodes" (three nodes, each
// with its ParticleSystems below it); "gameOverViewBgs" two picture asset names (lost, won);
// "carRenderTexSize" the preview texture's size in pixels; "previewPos" where the preview
// car stands (default 50, 0, 50), seen by a camera that draws only the "Water" layer.
#include <functional>
#include <string>
#include <vector>

#include "game/ui/ui_form_base.h"
#include "platform/engine.h"
#include "platform/framework.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace game {

class EntityBase;
class GameOverProcedure;

class GameOverUIForm : public UIFormBase {
  public:
    static constexpr std::string_view ProcedureKey = "Procedure";
    static constexpr float StarIntervalSeconds = 0.4f;
    static constexpr int RewardCoins = 30;  // coins of the fly to the wallet
    static constexpr int DefaultAdMulti = 2;
    static constexpr float PreviewFov = 70;
    static constexpr float PreviewMaxFov = 110;  // the widest view for a long car
    static constexpr engine::Vec3 CameraOffset{0, 2.15f, 5};
    static constexpr engine::Vec3 CameraEuler{15, 180, 0};
    static constexpr float PartSpeed = 3;          // m/s of a lost car's parts, outwards
    static constexpr float PartDepenetration = 2;  // m/s
    static constexpr float DragDegrees = -10;      // per pixel and second of frame time
    static constexpr float FloorSize = 30;         // metres of ground under the preview
    // Real seconds after which a payment whose coin fly never arrives ends anyway.
    static constexpr float ClaimWatchdogSeconds = 3;

    void OnButtonClick(UIFormBase* sender, const std::string& btId) override;
    // A drag on the car preview (pixels moved since the last drag event).
    void OnTouchMove(const engine::Vec2& delta);
    // Shows car `carId` of the car table as the preview, keeping the current car's angles.
    void SetPreviewCar(int carId);

    GameOverProcedure* Procedure() const { return procedure; }
    bool AnimDoing() const { return animDoing; }
    bool IsClaimed() const { return isClaimed; }
    int CarEntityId() const { return carEntityId; }
    // The shown preview car, or null.
    EntityBase* CarEntity() const;
    engine::Node* RenderCamera() const { return renderCam.lock().get(); }

    // Template fields.
    std::string moneyTextPath, carPreviewPath, bonusPanelPath;
    std::vector<std::string> buttonPaths, gameOverImgPaths, starNodePaths, gameOverViewBgs;
    engine::Vec2 carRenderTexSize{640, 480};
    engine::Vec3 previewPos{50, 0, 50};

    // The resolved parts (null where the template lacks one); read by tests and tools.
    engine::Text* moneyText = nullptr;
    std::vector<engine::Button*> buttons;
    engine::TexturePtr carRenderTex;
    engine::RawImage* carPreview = nullptr;
    std::vector<engine::Image*> gameOverImgs;
    engine::Node* bonusPanel = nullptr;
    std::vector<engine::Node*> starNodes;

  protected:
    void OnInit(const fw::UserData& userData) override;
    void OnOpen(const fw::UserData& userData) override;
    void OnClose(bool isShutdown, const fw::UserData& userData) override;
    void OnUIShowComplete() override;

  private:
    bool IsWin() const;
    int StarNum() const;
    int RewardNum() const;
    // The procedure of the current opening's parameters, or null.
    GameOverProcedure* ReadProcedure() const;
    void InitStarParticlesLayer();
    void SetTitle(bool win);
    void InitPreview();
    void DestroyPreviewNodes();
    void OnPreviewShown(EntityBase& car, int entityId);
    void BreakApart(engine::Node& car);
    // Shows `bonus` on the panel (hidden for 0 or less), counting up from 0 when asked;
    // `completion` runs after the count (never for a hidden panel).
    void SetBonusText(int bonus, bool counting, std::function<void()> completion);
    // Pays the coins of this opening once (multiplied), with the panel's and the coins'
    // animation, then runs `completion`; at once when there is nothing (more) to pay.
    void ClaimReward(int multiplier, std::function<void()> completion);
    void OnVideoReward(int serialId);
    void ShowMoney(int money);
    void SetButtonAlive(int index, bool interactable);
    engine::Button* ButtonAt(int index) const;
    engine::Text* BonusLabel() const;
    int AdRewardMulti() const;
    tween::TweenManager* Tweens() const;
    // Tweens of the parts are targeted here so that closing the form kills them too.
    const void* PartsTarget() const { return &buttonPaths; }

    GameOverProcedure* procedure = nullptr;
    engine::NodeRef renderCam;
    engine::NodeRef previewFloor;
    int carEntityId = 0;
    bool animDoing = false;
    engine::Vec2 bonusInitPos{0, 0};  // the panel's anchored place in the template
    bool isClaimed = false;
};

// Registers "GameOverUIForm" with the base's and its own template fields.
void RegisterGameOverUIForm(engine::ComponentRegistry& registry);

}  // namespace game
