#pragma once
// Registers the framework core's components by name so scenes and templates can put them
// on the framework root node:
//   "BaseComponent", "EventComponent", "ProcedureComponent", "FsmComponent",
//   "DataNodeComponent", "ConfigComponent", "DataTableComponent", "SettingComponent",
//   "LocalizationComponent".
// Fields: BaseComponent "editor_resource_mode" (bool), "editor_language" (language name);
// ProcedureComponent "entrance_procedure" (class name).
//
// How framework components find each other: through the world's services. Each of them
// sets itself as the world service of its own type while it lives
// (world.service<fw::EventComponent>()), so it does not matter which node carries it.
#include "engine/core/templates.h"

namespace fw {

void register_core_components(engine::ComponentRegistry& registry);

}  // namespace fw
