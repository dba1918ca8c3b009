/*
 * Sets up the components that later procedures rely on, then picks the next procedure; each
 * component is optional and its step is skipped when it is missing.
 */
#include "game/flow/lunch_procedure.h"

#include <memory>

#include "game/core/const.h"
#include "game/core/gf.h"
#include "game/core/json_localization_helper.h"
#include "game/core/setting_extension.h"
#include "game/flow/check_resource_procedure.h"
#include "game/flow/preload_procedure.h"
#include "game/level/entity_extension.h"

namespace game {

void LunchProcedure::on_enter(fw::ProcedureOwner& fsm) {
    if (fw::DebuggerComponent* debugger = GF::Debugger()) {
        debugger->set_active_window(Const::IsDebug);
        debugger->set_window_scale(kDebuggerScale);
    }
    // The helper has to be in place before PreloadProcedure loads the dictionary.
    if (fw::LocalizationComponent* localization = GF::Localization())
        localization->set_helper(std::make_unique<JsonLocalizationHelper>());
    if (fw::EntityComponent* entities = GF::Entity())
        EntityExtension::RegisterEntityLogics(entities->logic_registry());
    if (fw::SettingComponent* setting = GF::Setting())
        SettingExtension::ApplySavedSettings(*setting);
    engine::log_info("Lunch:初始化游戏设置.");

    // Without a base component the editor mode cannot be known, so the resource check is the
    // default route.
    fw::BaseComponent* base = GF::Base();
    if (base && base->editor_resource_mode)
        ChangeState<PreloadProcedure>(fsm);
    else
        ChangeState<CheckResourceProcedure>(fsm);
}

}  // namespace game
