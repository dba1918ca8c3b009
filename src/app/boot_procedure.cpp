#include "app/boot_procedure.h"

#include "engine/core/log.h"

namespace app {

void BootProcedure::on_enter(fw::ProcedureOwner& /*fsm*/) {
    engine::log_info("Entrance procedure entered");
}

}  // namespace app
