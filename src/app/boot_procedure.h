#pragma once
// The stand-in entrance procedure while the game's own procedures are not wired: it only
// tells the log that the procedure machine runs.
#include "framework/core/procedure.h"

namespace app {

class BootProcedure : public fw::ProcedureBase {
  public:
    void on_enter(fw::ProcedureOwner& fsm) override;
};

}  // namespace app
