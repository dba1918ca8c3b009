/*
 * Brings up the menu form together with a preview level, then waits for a tap that starts play.
 * Both requests are counted in loadTaskRemain: a success event, or a menu that cannot open, takes
 * one off through TaskDone, and on_update ignores input until none is left. menuViewId and
 * levelEntityId tie incoming events to the requests made by ShowPreview. StartLevel passes the
 * chosen level on as procedure data and leaves for GameProcedure.
 */
#include "game/flow/menu_procedure.h"

#include "game/ads/builtin_view_component.h"
#include "game/core/gf.h"
#include "game/core/localization_keys.h"
#include "game/core/user_data_component.h"
#include "game/core/utility_ext.h"
#include "game/data/level_table.h"
#include "game/flow/game_procedure.h"
#include "game/level/entity_base.h"
#include "game/level/entity_extension.h"
#include "game/level/level_entity.h"
#include "game/ui/ui_extension.h"

namespace game {

void MenuProcedure::on_init(fw::ProcedureOwner& fsm) {
    mOwner = &fsm;
}

void MenuProcedure::on_enter(fw::ProcedureOwner& fsm) {
    mOwner = &fsm;
    // The handlers are added before ShowPreview makes its requests, so that no result can arrive
    // unheard and leave the counter above zero.
    mSubscriptions.Add(
        fw::ShowEntitySuccessEventArgs::EventId,
        [this](fw::EventSender, const fw::GameEventArgs& a) { OnEntityShown(a); }, this);
    mSubscriptions.Add(
        fw::ShowEntityFailureEventArgs::EventId,
        [this](fw::EventSender, const fw::GameEventArgs& a) { OnEntityFailed(a); }, this);
    mSubscriptions.Add(
        fw::OpenUIFormSuccessEventArgs::EventId,
        [this](fw::EventSender, const fw::GameEventArgs& a) { OnFormOpened(a); }, this);
    mSubscriptions.Add(
        fw::OpenUIFormFailureEventArgs::EventId,
        [this](fw::EventSender, const fw::GameEventArgs& a) { OnFormFailed(a); }, this);
    // One task for the menu form and one for the preview. Set before ShowPreview, which may
    // already call TaskDone.
    loadTaskRemain = 2;
    mMenuMissing = false;
    ShowPreview();
}

void MenuProcedure::ShowPreview() {
    if (fw::BaseComponent* base = GF::Base(); base && base->is_game_paused()) base->resume_game();
    fw::UIComponent* ui = GF::UI();
    if (ui) {
        // Requests still loading are dropped as well as open forms; otherwise one made earlier
        // could still turn up over the menu.
        ui->close_all_loading_ui_forms();
        ui->close_all_loaded_ui_forms();
    }
    fw::EntityComponent* entities = GF::Entity();
    if (entities) {
        entities->hide_all_loading_entities();
        entities->hide_all_loaded_entities();
    }

    menuViewId = ui ? UIExtension::ShowUIForm(*ui, UIViews::MenuUIForm) : -1;
    // No open event will follow a negative id, so the task is taken off here: the counter goes
    // from 2 to 1, and the preview's event then brings it to 0.
    if (menuViewId < 0) {
        engine::log_warning(
            "MenuProcedure: the menu form could not be opened; the scene alone "
            "starts the level.");
        mMenuMissing = true;
        TaskDone();
    }

    // Stays 0 when no preview is requested, which keeps both entity handlers from matching an
    // event.
    levelEntityId = 0;
    UserDataComponent* user = GF::UserData();
    fw::DataTableComponent* tables = GF::DataTable();
    auto* levels = tables ? tables->get_data_table<LevelTable>() : nullptr;
    const int lvId = user ? user->GAME_LEVEL() : 0;
    const LevelTable* row = levels ? levels->get_row(lvId) : nullptr;
    // Returning here leaves the preview's task open, so the counter stays at 1 or more, the
    // progress view is not hidden and taps start nothing.
    if (!row || !entities) {
        engine::log_error(engine::format_message("LevelTable不存在id:{0}", {std::to_string(lvId)}));
        Flow::ShowRetryTips(LocalizationKeys::LOAD_FAILED, [] { Flow::RestartFramework(); });
        return;
    }
    fw::ParamDictPtr parms = fw::make_params();
    parms->set(std::string(EntityParmKey::IsPreview), true);
    levelEntityId = EntityExtension::ShowEntity<LevelEntity>(
        *entities, UtilityExt::Path::GetEntityPath(row->PfbName()), Const::EntityGroup::Level,
        parms);
}

void MenuProcedure::TaskDone() {
    if (--loadTaskRemain > 0) return;
    if (BuiltinViewComponent* view = GF::BuiltinView()) view->HideProgressView();
    // The start-up benchmark (bench/startup.cpp) waits for this line.
    engine::log_debug("MenuProcedure: the menu takes input");
}

void MenuProcedure::OnFormOpened(const fw::GameEventArgs& a) {
    const auto& args = static_cast<const fw::OpenUIFormSuccessEventArgs&>(a);
    if (args.serial_id == menuViewId && menuViewId > 0) TaskDone();
}

void MenuProcedure::OnFormFailed(const fw::GameEventArgs& a) {
    const auto& args = static_cast<const fw::OpenUIFormFailureEventArgs&>(a);
    // The mMenuMissing test keeps the form's task from being taken off twice, once in ShowPreview
    // and once here.
    if (args.serial_id != menuViewId || mMenuMissing) return;
    engine::log_warning("MenuProcedure: the menu form '" + args.ui_form_asset_name +
                        "' did not open (" + args.error_message +
                        "); the scene alone starts the level.");
    mMenuMissing = true;
    TaskDone();
}

void MenuProcedure::OnEntityShown(const fw::GameEventArgs& a) {
    const auto& args = static_cast<const fw::ShowEntitySuccessEventArgs&>(a);
    if (args.entity_id == levelEntityId && levelEntityId != 0) TaskDone();
}

void MenuProcedure::OnEntityFailed(const fw::GameEventArgs& a) {
    const auto& args = static_cast<const fw::ShowEntityFailureEventArgs&>(a);
    // Failures of other entities are ignored. For the preview the counter is left alone, so unlike
    // a missing menu a missing preview keeps taps from starting play.
    if (args.entity_id != levelEntityId || levelEntityId == 0) return;
    engine::log_error("MenuProcedure: the preview level '" + args.entity_asset_name +
                      "' could not be shown: " + args.error_message);
    Flow::ShowRetryTips(LocalizationKeys::LOAD_FAILED, [] { Flow::RestartFramework(); });
}

void MenuProcedure::on_update(fw::ProcedureOwner&, float, float) {
    if (loadTaskRemain > 0) return;
    const engine::Input* input = GF::Instance() ? &GF::Instance()->world().input() : nullptr;
    if (!input || !input->pointer_down()) return;
    // A tap on a UI element belongs to that element and must not start the level as well.
    if (GF::IsPointerOverUIObject(input->pointer_position())) return;
    fw::UIComponent* ui = GF::UI();
    // With the menu at serial id 3 and a dialog opened above it as 5, the top is 5 and the tap is
    // ignored.
    const int top = ui ? UIExtension::GetTopUIFormId(*ui) : -1;
    // Only with the menu on top (or no form at all when the menu is missing): never while
    // the shop, the level select or a dialog is open.
    if (top != (mMenuMissing ? -1 : menuViewId)) return;
    if (UserDataComponent* user = GF::UserData()) StartLevel(user->GAME_LEVEL());
}

void MenuProcedure::StartLevel(int lvId) {
    // The level select calls this from outside, so the state machine may have moved on already; a
    // change is made only from the current state.
    if (!mOwner || mOwner->current_state() != this) {
        engine::log_warning("MenuProcedure::StartLevel: the menu is not the current procedure.");
        return;
    }
    // Set before the change because GameProcedure reads the key on entry; it removes the key again
    // when it is left.
    mOwner->set_data(std::string(LevelKey), lvId);
    ChangeState<GameProcedure>(*mOwner);
}

void MenuProcedure::on_leave(fw::ProcedureOwner&, bool) {
    if (fw::UIComponent* ui = GF::UI(); ui && menuViewId > 0)
        UIExtension::HideUIForm(*ui, menuViewId);
    mSubscriptions.Clear();
}

}  // namespace game
