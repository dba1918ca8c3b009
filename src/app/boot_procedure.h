#pragma once
// The stand-in entrance procedure while the game's own procedures are not wired: it tells
// the log that the procedure machine runs and shows the launch view with its progress bar
// filling in steps over 1.5 seconds of game time, so the launch view is seen.
#include "framework/core/procedure.h"

namespace engine {
class World;
}
namespace game {
class BuiltinViewComponent;
}

namespace app {

class BootProcedure : public fw::ProcedureBase {
  public:
    static constexpr int kSteps = 6;              // bar moves, like loaded items
    static constexpr float kStepSeconds = 0.25f;  // game seconds between moves

    // `world` holds the launch scene and outlives the procedure.
    explicit BootProcedure(engine::World& world) : world_(world) {}

    void on_enter(fw::ProcedureOwner& fsm) override;
    void on_update(fw::ProcedureOwner& fsm, float elapse_seconds,
                   float real_elapse_seconds) override;

  private:
    engine::World& world_;
    game::BuiltinViewComponent* view_ = nullptr;
    float elapsed_ = 0;
    int steps_done_ = 0;
};

}  // namespace app
