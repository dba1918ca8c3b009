#pragma once
// GameOverProcedure: settles a finished level. From the procedure data "StarNum" and
// "LevelId" it decides win or loss, sends "ombrel_game_battlemap", and for a win asks for
// an interstitial, plays "level_complete.wav", raises the player's level when the current
// one was won, shows the win effect, computes the coins (paid later by the result screen)
// and records the stars. 1.5 s (win) or 1.0 s (loss) of game time later it opens the skin
// unlock screen (RewardUIForm, when a car is still to unlock, with "OnHide" opening the
// result screen) or the result screen (GameOverUIForm with "Procedure" = this procedure,
// a GameOverProcedure*) directly.
//
// A screen that cannot open (no template yet) is logged: without the unlock screen the
// result screen opens at once; without the result screen the player goes back home.
#include <string_view>

#include "game/flow/flow_support.h"
#include "platform/framework.h"
#include "platform/tween.h"

namespace game {

class GameOverProcedure : public fw::ProcedureBase {
  public:
    static constexpr float kWinDelay = 1.5f;  // game seconds before the screens
    static constexpr float kLoseDelay = 1.0f;
    // The result screen's parameter holding this procedure.
    static constexpr std::string_view ProcedureKey = "Procedure";

    bool IsWin() const { return mStarNum > 0; }
    int LevelId() const { return mLevelId; }
    int StarNum() const { return mStarNum; }
    // Coins the level pays before any multiplier; 0 for a loss.
    int RewardNum() const { return mRewardNum; }
    // The serial id of the result screen's opening in this settling (-1 before it is asked
    // for).
    int ResultFormId() const { return mResultFormId; }

    // The result screen's buttons: the next level, the same level again, the menu. Only
    // while this procedure is the current one.
    void Next();
    void Replay();
    void BackHome();

    void on_init(fw::ProcedureOwner& fsm) override;
    void on_enter(fw::ProcedureOwner& fsm) override;
    void on_leave(fw::ProcedureOwner& fsm, bool isShutdown) override;

  private:
    void SettleWin();
    // The car of the level just won, where the win effect goes off; null without one.
    static const engine::Node* WinningCar();
    // After the delay: the interstitial when one was due, then the unlock or result screen.
    void ShowScreens();
    void ShowGameOverUIForm();
    void OnFormFailed(const fw::GameEventArgs& args);
    void PlayLevel(int lvId);
    bool IsCurrent() const;

    fw::ProcedureOwner* mOwner = nullptr;
    int mStarNum = 0;
    int mLevelId = 0;
    int mRewardNum = 0;
    int mRewardFormId = -1;
    int mResultFormId = -1;
    // A won level's interstitial, judged as the level ends and shown once the win effect
    // has played (an ad at once would hide the celebration).
    bool mInterAdDue = false;
    tween::Sequence mDelay;
    Flow::Subscriptions mSubscriptions;
};

}  // namespace game
