#pragma once
// Registers the framework runtime's components by name so scenes and templates can put
// them on the framework root node:
//   "ResourceComponent" (fields "mode": "Editor" | "Package", "root": folder),
//   "EntityComponent" ("groups": names or {"name", "capacity"} objects),
//   "SceneComponent", "WebRequestComponent" ("timeout_seconds"),
//   "DebuggerComponent" ("active_window", "window_scale"),
//   "DownloadComponent" ("timeout_seconds"), "NetworkComponent".
// Each of them is the world service of its own type while it lives.
#include "engine/core/templates.h"

namespace fw {

void register_runtime_components(engine::ComponentRegistry& registry);

}  // namespace fw
