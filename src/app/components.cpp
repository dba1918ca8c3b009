/*
 * Gathers in one place the component types and the procedures that the program is assembled from.
 * One function passes a single registry through the registration functions of the engine, the
 * framework and the game, in that order. The other builds the procedure objects and hands them to
 * its caller. The two share no state.
 */
#include "app/components.h"

#include "engine/core/templates.h"
#include "engine/physics/register.h"
#include "engine/render/renderer.h"
#include "engine/ui/register.h"
#include "framework/core/core_components.h"
#include "framework/runtime/runtime_components.h"
#include "framework/sound/sound_component.h"
#include "framework/ui/ui_component.h"
#include "game/ads/ads_components.h"
#include "game/core/core_components.h"
#include "game/flow/change_scene_procedure.h"
#include "game/flow/check_resource_procedure.h"
#include "game/flow/game_over_procedure.h"
#include "game/flow/game_procedure.h"
#include "game/flow/lunch_procedure.h"
#include "game/flow/menu_procedure.h"
#include "game/flow/preload_procedure.h"
#include "game/level/camera_follower.h"
#include "game/level/level_components.h"
#include "game/ui/common_dialog.h"
#include "game/ui/custom_ui_group_helper.h"
#include "game/ui/game_over_ui_form.h"
#include "game/ui/game_ui_form.h"
#include "game/ui/level_ui_form.h"
#include "game/ui/menu_ui_form.h"
#include "game/ui/reward_ui_form.h"
#include "game/ui/setting_dialog.h"
#include "game/ui/shop_ui_form.h"
#include "game/ui/star_rating_dialog.h"
#include "game/ui/tips_dialog.h"
#include "game/ui/toast_tips.h"

namespace app {

void register_all_components(engine::ComponentRegistry& registry) {
    // The namespaces matter here: engine and fw both have a register_ui_components, and both calls
    // are needed because they are separate functions. A component type with a registration
    // function of its own has to be added to this list by hand.
    engine::register_render_components(registry);
    engine::register_physics_components(registry);
    engine::register_ui_components(registry);
    fw::register_core_components(registry);
    fw::register_runtime_components(registry);
    fw::register_sound_components(registry);
    fw::register_ui_components(registry);
    game::RegisterCoreComponents(registry);
    game::RegisterUIComponents(registry);
    game::RegisterLevelComponents(registry);
    game::RegisterCameraFollower(registry);
    game::RegisterGameUIForm(registry);
    game::RegisterMenuUIForm(registry);
    game::RegisterLevelUIForm(registry);
    game::RegisterShopUIForm(registry);
    game::RegisterCommonDialog(registry);
    game::RegisterStarRatingDialog(registry);
    game::RegisterTipsDialog(registry);
    game::RegisterToastTips(registry);
    game::RegisterRewardUIForm(registry);
    game::RegisterSettingDialog(registry);
    game::RegisterGameOverUIForm(registry);
    game::register_ads_components(registry);
}

std::vector<std::unique_ptr<fw::ProcedureBase>> make_procedures() {
    // The list owns the procedures through base class pointers, and returning it moves that
    // ownership to the caller. Each call allocates new objects, so two lists never share a
    // procedure or its members.
    std::vector<std::unique_ptr<fw::ProcedureBase>> list;
    // The entries are pushed one at a time because a braced initializer list would have to copy
    // them, and a unique_ptr cannot be copied.
    list.push_back(std::make_unique<game::LunchProcedure>());
    list.push_back(std::make_unique<game::CheckResourceProcedure>());
    list.push_back(std::make_unique<game::PreloadProcedure>());
    list.push_back(std::make_unique<game::ChangeSceneProcedure>());
    list.push_back(std::make_unique<game::MenuProcedure>());
    list.push_back(std::make_unique<game::GameProcedure>());
    list.push_back(std::make_unique<game::GameOverProcedure>());
    return list;
}

}  // namespace app
