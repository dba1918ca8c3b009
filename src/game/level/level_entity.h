#pragma once
// LevelEntity: the logic of one level (entity logic "LevelEntity", group Level). The course
// is an entity template with, directly below its root:
//   "Lots"           the parking lots; every ParkingLot below it (inactive ones too), in
//                    hierarchy order, is one mission; the last carries the "FINISH" label
//   "SpawnPoint"     where the car appears; its yaw is the car's heading
//   "MoveRectangle"  optional: the border's corners as children, in order (traffic cones)
//   "PathPoints"     optional: the guide path toward an end-target lot, children in order
// The level draws its own guide line (child "ArrowLine") from the car to the current lot.
//
// Shown with "GameUI" (GameUIForm*, an open form), "LevelTable" (const LevelTable*) and
// "OnGameOver" (LevelEntity::GameOverCallback) it plays: missions one lot after another, hit points
// and stars, the end reported once with the stars (0 for a loss). Shown with "IsPreview" = true it
// is the menu's background: course and car only, no mission and no control.
//
// The car is the player's current skin (CAR_SKIN_ID), spawned again whenever that changes
// while the level is not over. Needs GF's Entity, Event, DataTable and UserData; Sound is
// optional.
//
// Lifetimes: the level holds the HUD by its serial id and the car by its entity id, looked
// up at each use, so a HUD or car destroyed by anyone is simply gone. Its event handlers and
// the callbacks it gives the car end with it: at its hide, and when its node is destroyed
// without a hide (a restart, a scene unload).
#include <functional>
#include <vector>

#include "game/data/level_table.h"
#include "game/level/entity_base.h"
#include "platform/engine.h"
#include "platform/framework.h"
#include "platform/render.h"
#include "platform/tween.h"

namespace game {

class GameUIForm;
class ParkingLot;
class VehicleEntity;

class LevelEntity : public EntityBase {
  public:
    using GameOverCallback = std::function<void(int starNum)>;

    static constexpr float kMissionGapSeconds = 2.f;  // game time between two missions
    static constexpr float kSpawnLift = 0.4f;         // the car drops onto its wheels
    static constexpr float kLineHeight = 0.2f;        // the guide line above the ground
    static constexpr float kLineWidth = 0.8f;         // metres across the guide line
    static constexpr float kLineScrollSpeed = 1.5f;   // chevrons (metres) per game second
    static constexpr float kConeSpacing = 2.f;        // metres between border cones
    static constexpr float kPlayDistance = 17.25f, kPlayHeight = 12.65f, kPlayAngle = 0.f;
    static constexpr float kPreviewDistance = 12.f, kPreviewHeight = 5.f, kPreviewAngle = 150.f;
    static constexpr float kStartCameraRise = 30.f;  // the camera starts above the spawn point

    // Entity hooks ------------------------------------------------------------------
    void OnInit(const fw::UserData& userData) override;
    void OnShow(const fw::UserData& userData) override;
    void OnUpdate(float elapsedSeconds, float realElapsedSeconds) override;
    void OnHide(bool isShutdown, const fw::UserData& userData) override;

    // Properties ----------------------------------------------------------------------
    const LevelTable* LvTable() const { return mLvTable; }
    int StarNum() const { return mStarNum; }
    int CurHp() const { return mCurHp; }
    // Clamps to [0, StarLimit.z], recounts the stars, updates the HUD bar and how easily
    // the driven car dents.
    void SetCurHp(int hp);

    // Hides the previous car and shows the player's current skin at the spawn point.
    void SpawnCar();

    // State, readable for the procedures, tools and tests --------------------------------
    int curMissionIdx = 0;
    std::vector<ParkingLot*> targetLotList;
    engine::NodeRef spawnCarNode;
    int curVehicleId = 0;
    ParkingLot* curParkingLot = nullptr;
    engine::LineRenderer* arrowLine = nullptr;
    bool gameOver = false;
    GameOverCallback onGameOverTrigger;
    bool isPreview = false;
    // Ids of the border cones of the current show.
    std::vector<int> coneIds;

    // The level being played now (shown in the Level group, not a preview), or null.
    static LevelEntity* PlayedLevel();

    // The car being driven; null before it is shown, after it is gone, and in preview.
    VehicleEntity* CurVehicle() const;
    // The HUD of this show while it is open; null in preview and once it closed or was
    // destroyed.
    GameUIForm* GameUi() const;

  protected:
    void on_destroy() override;
    // Each physics step while shown, unless the level is over: the car's driving step.
    void on_fixed_update() override;

  private:
    void CreateArrowLine();
    void SetUpLevel();
    void SpawnBorderCones();
    void StartMission(int index);
    void SetUpGuideLine();
    void UpdateGuideLine();
    void OnCarShown(const fw::GameEventArgs& args);
    void OnUserDataChanged(const fw::GameEventArgs& args);
    void OnCarDamaged(int entityId);
    void OnMissionComplete();
    void EndLevel();
    void ShowArrowLine(bool shown);
    void ScrollGuideLine(float seconds);
    // Takes the first level's steering hint away (the player drives, or the level ended).
    void HideSteerGuide();
    void ReleaseCar();
    void Unsubscribe();
    // Everything that could reach the level from outside ends: handlers, car callbacks,
    // the pending mission, the game-over callback.
    void Detach();
    engine::Node* Child(const char* name) const;
    // The guide line while its node lives.
    engine::LineRenderer* ArrowLine() const;

    const LevelTable* mLvTable = nullptr;
    int mStarNum = 3;
    int mCurHp = 0;
    VehicleEntity* curVehicle = nullptr;  // checked against the entity manager before use
    engine::NodeRef mArrowLineNode;
    tween::Sequence mNextMission;   // the pending start of the next mission
    int mGameUiSerial = 0;          // the HUD's serial id in the UI manager, 0 for none
    bool mSteerGuideShown = false;  // the HUD shows the steering hint of this show
    float mLineScroll = 0;          // the chevrons' offset along the line, 0..1
    fw::EventSubscription mShowSubscription, mUserDataSubscription;
};

}  // namespace game
