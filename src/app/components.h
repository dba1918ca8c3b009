#pragma once
// Everything the launch scene and the templates may name: the component types of every
// module, and the procedures the procedure manager runs.
#include <memory>
#include <vector>

#include "framework/core/procedure.h"

namespace engine {
class ComponentRegistry;
}  // namespace engine

namespace app {

// Registers the component types of the engine, the framework and the game.
void register_all_components(engine::ComponentRegistry& registry);

// A fresh set of the game's seven procedures, which the launch scene's procedure manager
// chooses its entrance from (one set per start of the framework).
std::vector<std::unique_ptr<fw::ProcedureBase>> make_procedures();

}  // namespace app
