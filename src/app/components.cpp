#include "app/components.h"

#include "app/boot_procedure.h"
#include "engine/core/templates.h"
#include "engine/render/renderer.h"
#include "framework/core/core_components.h"
#include "engine/ui/register.h"
#include "framework/runtime/runtime_components.h"
#include "framework/sound/sound_component.h"

namespace app {

void register_all_components(engine::ComponentRegistry& registry) {
    engine::register_render_components(registry);
    engine::register_ui_components(registry);
    fw::register_core_components(registry);
    fw::register_runtime_components(registry);
    fw::register_sound_components(registry);
}

std::vector<std::unique_ptr<fw::ProcedureBase>> make_procedures() {
    std::vector<std::unique_ptr<fw::ProcedureBase>> list;
    list.push_back(std::make_unique<BootProcedure>());
    return list;
}

}  // namespace app
