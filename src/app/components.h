#pragma once
// Everything the launch scene and the templates may name: the component types of every
// module, and the procedures the procedure manager runs.
#include <memory>
#include <vector>

#include "framework/core/procedure.h"

namespace engine {
class ComponentRegistry;
class World;
}  // namespace engine

namespace app {

// Registers the component types of the engine, the framework and the game.
void register_all_components(engine::ComponentRegistry& registry);

// A fresh set of the procedures the launch scene's procedure manager chooses its entrance
// from (one set per start of the framework), working on `world`.
std::vector<std::unique_ptr<fw::ProcedureBase>> make_procedures(engine::World& world);

}  // namespace app
