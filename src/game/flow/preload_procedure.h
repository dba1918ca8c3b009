#pragma once
// PreloadProcedure: loads what the game reads by name later (the configuration
// "GameConfig", the four data tables and the dictionary of the current language) behind
// the launch view's progress bar, one equal step per item. When the bar has completed it
// runs the daily reset of the player data, sends "ombrel_game_login" and, at the next
// frame update, hands over to ChangeSceneProcedure with "NextScene" = "Game".
//
// A load that fails is logged with its asset and not counted; once nothing is loading any
// more the tips dialog offers a retry, which loads the failed items again.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "game/flow/flow_support.h"
#include "platform/framework.h"

namespace game {

class PreloadProcedure : public fw::ProcedureBase {
  public:
    static constexpr std::array<std::string_view, 4> dataTables = {"UITable", "LevelTable",
                                                                   "CarTable", "ColorTable"};
    static constexpr std::array<std::string_view, 1> configs = {"GameConfig"};
    // The procedure data naming the scene ChangeSceneProcedure loads.
    static constexpr std::string_view NextSceneKey = "NextScene";
    static constexpr std::string_view GameScene = "Game";

    int totalProgress = 0;
    int loadedProgress = 0;
    bool loadProgressOver = false;

    void on_enter(fw::ProcedureOwner& fsm) override;
    void on_update(fw::ProcedureOwner& fsm, float elapseSeconds, float realElapseSeconds) override;
    void on_leave(fw::ProcedureOwner& fsm, bool isShutdown) override;

    // Items that failed and wait for the retry, as "Config:GameConfig", "DataTable:UITable"
    // or "Dictionary:English".
    const std::vector<std::string>& FailedItems() const { return mFailed; }
    // Loads the failed items again (the tips dialog's retry).
    void RetryFailed();

  private:
    enum class Kind { Config, DataTable, Dictionary };
    struct Item {
        Kind kind;
        std::string name;
    };
    void Load(const Item& item);
    void OnLoaded(const fw::GameEventArgs& args);
    void OnFailed(const Item& item, const std::string& asset, const std::string& error,
                  bool wasPending);
    void OfferRetry();
    void OnProgressComplete();
    void Subscribe();

    bool mActive = false;
    int mPending = 0;  // loads started and not finished
    std::vector<Item> mFailedItems;
    std::vector<std::string> mFailed;
    Flow::Subscriptions mSubscriptions;
};

}  // namespace game
