#pragma once
// LunchProcedure: the entrance of the procedure machine. It switches the debugger window
// (on in debug builds), makes the localization manager read dictionaries as JSON, lets the
// entity manager know the game's logic classes, applies the saved language, mute flags and
// volumes, and goes on to PreloadProcedure when the game runs on the editor's own assets,
// else to CheckResourceProcedure.
#include "platform/framework.h"

namespace game {

class LunchProcedure : public fw::ProcedureBase {
  public:
    static constexpr float kDebuggerScale = 1.5f;

    void on_enter(fw::ProcedureOwner& fsm) override;
};

}  // namespace game
