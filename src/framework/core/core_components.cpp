/*
 * Ties each core component type to a registry name, so that data can refer to it by string and set
 * some of its fields. Simple fields are bound by member pointer, while the editor language goes
 * through a function that turns a language name into the enum value. The names and field keys are
 * what scenes and templates spell out, so changing one here breaks the data that uses it.
 */
#include "framework/core/core_components.h"

#include "framework/core/base_component.h"
#include "framework/core/config.h"
#include "framework/core/data_node.h"
#include "framework/core/data_table.h"
#include "framework/core/event.h"
#include "framework/core/localization.h"
#include "framework/core/procedure_component.h"
#include "framework/core/setting_component.h"

namespace fw {

void register_core_components(engine::ComponentRegistry& registry) {
    registry.add<BaseComponent>("BaseComponent")
        .field("editor_resource_mode", &BaseComponent::editor_resource_mode)
        .field("editor_language",
               std::function<bool(BaseComponent&, const engine::Json&, std::string&)>(
                   [](BaseComponent& c, const engine::Json& j, std::string& error) {
                       std::string name;
                       if (!engine::read_json_value(j, name, error)) return false;
                       // An unknown name is refused with a message that quotes it, and
                       // editor_language keeps its earlier value because it is assigned only after
                       // both steps succeed.
                       auto language = parse_language(name);
                       if (!language) {
                           error = "unknown language '" + name + "'";
                           return false;
                       }
                       c.editor_language = *language;
                       return true;
                   }));
    registry.add<EventComponent>("EventComponent");
    // Bound straight to the member, so a wrong procedure name isn't noticed at this point.
    registry.add<ProcedureComponent>("ProcedureComponent")
        .field("entrance_procedure", &ProcedureComponent::entrance_procedure);
    registry.add<FsmComponent>("FsmComponent");
    registry.add<DataNodeComponent>("DataNodeComponent");
    registry.add<ConfigComponent>("ConfigComponent");
    registry.add<DataTableComponent>("DataTableComponent");
    registry.add<SettingComponent>("SettingComponent");
    registry.add<LocalizationComponent>("LocalizationComponent");
}

}  // namespace fw
