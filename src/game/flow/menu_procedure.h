#pragma once
// MenuProcedure: the main menu (MenuUIForm) over a preview of the player's current level
// (LevelEntity with "IsPreview"). When both are on screen the launch view's progress view
// hides; from then on a tap on the scene outside every UI element, while the menu is the
// topmost form, starts the current level, and the level select starts any level through
// StartLevel.
//
// A menu form that cannot open (no template yet) is logged and counts as shown, so the
// preview and the tap to start still work. A current level without a row, or a preview
// that cannot be shown, is logged and the tips dialog offers a retry (a framework restart,
// which reads the tables again).
#include <string_view>

#include "game/flow/flow_support.h"
#include "platform/framework.h"

namespace game {

class MenuProcedure : public fw::ProcedureBase {
  public:
    // The procedure data naming the level GameProcedure starts ("UserData.GAME_LEVEL").
    static constexpr std::string_view LevelKey = "UserData.GAME_LEVEL";

    int menuViewId = -1;
    int levelEntityId = 0;
    int loadTaskRemain = 0;

    // Starts play at `lvId`: the procedure data "UserData.GAME_LEVEL" and GameProcedure.
    // Only while this procedure is the current one (the level select calls it).
    void StartLevel(int lvId);

    void on_init(fw::ProcedureOwner& fsm) override;
    void on_enter(fw::ProcedureOwner& fsm) override;
    void on_update(fw::ProcedureOwner& fsm, float elapseSeconds, float realElapseSeconds) override;
    void on_leave(fw::ProcedureOwner& fsm, bool isShutdown) override;

    // True once the menu form and the preview are both shown (taps start play).
    bool IsReady() const { return loadTaskRemain <= 0; }

  private:
    void ShowPreview();
    void TaskDone();
    void OnFormOpened(const fw::GameEventArgs& args);
    void OnFormFailed(const fw::GameEventArgs& args);
    void OnEntityShown(const fw::GameEventArgs& args);
    void OnEntityFailed(const fw::GameEventArgs& args);

    fw::ProcedureOwner* mOwner = nullptr;
    bool mMenuMissing = false;  // the menu form could not open
    Flow::Subscriptions mSubscriptions;
};

}  // namespace game
