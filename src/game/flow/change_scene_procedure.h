#pragma once
// ChangeSceneProcedure: clears sounds, entities and the scenes loaded before, resets the
// game speed, loads the scene named by the procedure data "NextScene" and, once the scene
// "Game" is loaded, goes on to MenuProcedure at the next frame update.
//
// A scene that fails to load is logged with its asset; the tips dialog then offers a retry,
// which restarts the framework (rather than restarting at once, which would loop for ever
// over a broken scene).
#include <string>

#include "game/flow/flow_support.h"
#include "platform/framework.h"

namespace game {

class ChangeSceneProcedure : public fw::ProcedureBase {
  public:
    bool loadSceneOver = false;
    std::string nextScene;

    void on_enter(fw::ProcedureOwner& fsm) override;
    void on_update(fw::ProcedureOwner& fsm, float elapseSeconds, float realElapseSeconds) override;
    void on_leave(fw::ProcedureOwner& fsm, bool isShutdown) override;

  private:
    void OnLoadSceneSuccess(const fw::GameEventArgs& args);
    void OnLoadSceneFailure(const fw::GameEventArgs& args);

    Flow::Subscriptions mSubscriptions;
};

}  // namespace game
