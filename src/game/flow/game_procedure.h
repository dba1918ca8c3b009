#pragma once
// GameProcedure: plays one level. Entering (or StartLevel) clears every form and entity,
// opens the HUD (GameUIForm) and, once the HUD is open, shows the level entity with the
// HUD, its level table row and the end-of-level callback. The game pauses while any form
// of the "Dialog" or "UIForm" group lies above the HUD and resumes when the HUD is on top
// again. At the end of the level the procedure data "StarNum" and "LevelId" are set and
// GameOverProcedure follows.
//
// The level to start is the procedure data "UserData.GAME_LEVEL" when present (kept until
// the procedure is left), else the player's current level; clamped to the level table.
// A level without a row is logged; the tips dialog then offers a retry (a framework
// restart, which reads the tables again).
#include <string_view>

#include "game/flow/flow_support.h"
#include "platform/framework.h"

namespace game {

class GameUIForm;
class LevelEntity;

class GameProcedure : public fw::ProcedureBase {
  public:
    // Procedure data written at the end of a level.
    static constexpr std::string_view StarNumKey = "StarNum";
    static constexpr std::string_view LevelIdKey = "LevelId";

    // The level entity's logic once it is shown and while it stays shown; null otherwise.
    LevelEntity* LvEntity() const;
    // The HUD's logic once it is open and while it stays open; null otherwise.
    GameUIForm* GameUI() const;
    int curLvId = 0;

    // (Re)starts play at `lvId` (clamped to the level table).
    void StartLevel(int lvId);
    // StartLevel(curLvId): the settings dialog's restart.
    void Restart();
    // Back to MenuProcedure: the settings dialog's home.
    void ToMenuProcedure();

    void on_init(fw::ProcedureOwner& fsm) override;
    void on_enter(fw::ProcedureOwner& fsm) override;
    void on_leave(fw::ProcedureOwner& fsm, bool isShutdown) override;

  private:
    void CreateLevel(int lvId, GameUIForm* ui);
    void OnFormOpened(const fw::GameEventArgs& args);
    void OnFormClosed(const fw::GameEventArgs& args);
    void OnEntityShown(const fw::GameEventArgs& args);
    void CheckGamePause();
    void OnGameOver(int starNum);
    bool IsCurrent() const;

    fw::ProcedureOwner* mOwner = nullptr;
    int mHudSerialId = -1;   // the HUD of the current start
    int mLevelEntityId = 0;  // the level entity of the current start
    int mStart = 0;          // counts starts, so that an older level's end is ignored
    Flow::Subscriptions mSubscriptions;
};

}  // namespace game
