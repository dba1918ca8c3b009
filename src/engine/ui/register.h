#pragma once
// Registers every UI component type by name with its template fields, so UI templates
// (JSON) can build forms. Node references are paths (see Canvas::camera_path); colours are
// [r,g,b,a] or "#RRGGBB"; enums take their names ("MiddleCenter") or numbers.
namespace engine {

class ComponentRegistry;

void register_ui_components(ComponentRegistry& registry);

}  // namespace engine
