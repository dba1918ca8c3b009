/*
 * Runs one level at a time as a chain of events: StartLevel clears the screen and asks for the
 * HUD, the HUD's open event leads to CreateLevel, and the level's end callback hands over to
 * GameOverProcedure. The serial and entity ids kept in the members decide which events belong to
 * the present start, and mStart does the same for the end callback. Opened and closed forms also
 * pass through CheckGamePause, which compares the topmost form with the HUD. The subscriptions
 * live from on_enter to on_leave and must exist before the first StartLevel.
 */
#include "game/flow/game_procedure.h"

#include <algorithm>

#include "game/ads/ad_component.h"
#include "game/ads/builtin_view_component.h"
#include "game/core/gf.h"
#include "game/core/localization_keys.h"
#include "game/core/user_data_component.h"
#include "game/core/utility_ext.h"
#include "game/data/level_table.h"
#include "game/flow/game_over_procedure.h"
#include "game/flow/menu_procedure.h"
#include "game/level/entity_base.h"
#include "game/level/entity_extension.h"
#include "game/level/level_entity.h"
#include "game/ui/game_ui_form.h"
#include "game/ui/ui_extension.h"

namespace game {

namespace {

void ResumeIfPaused() {
    if (fw::BaseComponent* base = GF::Base(); base && base->is_game_paused()) base->resume_game();
}

const fw::DataTable<LevelTable>* Levels() {
    fw::DataTableComponent* tables = GF::DataTable();
    return tables ? tables->get_data_table<LevelTable>() : nullptr;
}

}  // namespace

// An id of 0 means this start has not asked for a level yet, so the lookup is skipped. The cast
// gives null when the entity's logic is of another class.
LevelEntity* GameProcedure::LvEntity() const {
    fw::EntityComponent* entities = GF::Entity();
    fw::Entity* e = entities && mLevelEntityId ? entities->get_entity(mLevelEntityId) : nullptr;
    return e ? dynamic_cast<LevelEntity*>(e->logic()) : nullptr;
}

GameUIForm* GameProcedure::GameUI() const {
    fw::UIComponent* ui = GF::UI();
    fw::UIForm* form = ui && mHudSerialId > 0 ? ui->get_ui_form(mHudSerialId) : nullptr;
    return form ? dynamic_cast<GameUIForm*>(form->logic()) : nullptr;
}

bool GameProcedure::IsCurrent() const {
    return mOwner && mOwner->current_state() == this;
}

void GameProcedure::on_init(fw::ProcedureOwner& fsm) {
    mOwner = &fsm;
}

void GameProcedure::on_enter(fw::ProcedureOwner& fsm) {
    mOwner = &fsm;
    ResumeIfPaused();
    // Subscribing comes before StartLevel, because the HUD's open event is what triggers
    // CreateLevel.
    mSubscriptions.Add(
        fw::ShowEntitySuccessEventArgs::EventId,
        [this](fw::EventSender, const fw::GameEventArgs& a) { OnEntityShown(a); }, this);
    mSubscriptions.Add(
        fw::OpenUIFormSuccessEventArgs::EventId,
        [this](fw::EventSender, const fw::GameEventArgs& a) { OnFormOpened(a); }, this);
    mSubscriptions.Add(
        fw::CloseUIFormCompleteEventArgs::EventId,
        [this](fw::EventSender, const fw::GameEventArgs& a) { OnFormClosed(a); }, this);
    // A level chosen in the menu goes before the saved one; level 1 is the last resort without
    // user data.
    if (auto lvId = fsm.get_data<int>(MenuProcedure::LevelKey))
        StartLevel(*lvId);
    else if (UserDataComponent* user = GF::UserData())
        StartLevel(user->GAME_LEVEL());
    else
        StartLevel(1);
}

void GameProcedure::StartLevel(int lvId) {
    ResumeIfPaused();
    // From here on the end callback of an earlier level holds an older number and is ignored.
    ++mStart;
    const auto* levels = Levels();
    // With ids 1 to 50 in the table, a request for 60 starts 50 and a request for 0 starts 1.
    // Without rows the id stays as given and CreateLevel reports it.
    if (levels && levels->count() > 0)
        lvId = std::clamp(lvId, levels->min_id_row()->Id(), levels->max_id_row()->Id());
    curLvId = lvId;

    fw::UIComponent* ui = GF::UI();
    if (ui) {
        ui->close_all_loading_ui_forms();
        ui->close_all_loaded_ui_forms();
    }
    if (fw::EntityComponent* entities = GF::Entity()) {
        entities->hide_all_loading_entities();
        entities->hide_all_loaded_entities();
    }
    // Zero until CreateLevel runs, so a late event of the previous level cannot match.
    mLevelEntityId = 0;
    mHudSerialId = ui ? UIExtension::ShowUIForm(*ui, UIViews::GameUIForm) : -1;

    ADComponent* ad = GF::AD();
    UserDataComponent* user = GF::UserData();
    if (ad && user) {
        const std::string id = std::to_string(curLvId);
        // Compared after clamping: a level below the player's current one counts as a replay, the
        // current one does not.
        if (curLvId < user->GAME_LEVEL())
            ad->SendEvent("ReplayLevel", engine::format_message("Replay Level-{0}", {id}));
        ad->SendEvent(engine::format_message("UseSkin-{0}", {std::to_string(user->CAR_SKIN_ID())}),
                      "Used Skin Id");
    }
}

void GameProcedure::Restart() {
    StartLevel(curLvId);
}

void GameProcedure::ToMenuProcedure() {
    if (!IsCurrent()) return;
    ChangeState<MenuProcedure>(*mOwner);
}

void GameProcedure::OnFormOpened(const fw::GameEventArgs& a) {
    const auto& args = static_cast<const fw::OpenUIFormSuccessEventArgs&>(a);
    if (args.ui_form && args.serial_id == mHudSerialId)
        if (auto* hud = dynamic_cast<GameUIForm*>(args.ui_form->logic())) CreateLevel(curLvId, hud);
    CheckGamePause();
}

void GameProcedure::CreateLevel(int lvId, GameUIForm* hud) {
    const auto* levels = Levels();
    const LevelTable* row = levels ? levels->get_row(lvId) : nullptr;
    fw::EntityComponent* entities = GF::Entity();
    // Clamping does not guarantee a row, since the ids between the lowest and the highest may have
    // gaps.
    if (!row || !entities) {
        engine::log_error(engine::format_message("LevelTable不存在id:{0}", {std::to_string(lvId)}));
        Flow::ShowRetryTips(LocalizationKeys::LOAD_FAILED, [] { Flow::RestartFramework(); });
        return;
    }
    fw::ParamDictPtr parms = fw::make_params();
    parms->set(std::string(EntityParmKey::GameUI), hud);
    parms->set(std::string(EntityParmKey::LevelTable), row);
    // The callback keeps its own copy of the number: a level begun as start 3 that ends after a
    // Restart finds mStart at 4 and does nothing.
    const int start = mStart;
    parms->set(std::string(EntityParmKey::OnGameOver),
               LevelEntity::GameOverCallback([this, start](int starNum) {
                   if (start == mStart) OnGameOver(starNum);
               }));
    mLevelEntityId = EntityExtension::ShowEntity<LevelEntity>(
        *entities, UtilityExt::Path::GetEntityPath(row->PfbName()), Const::EntityGroup::Level,
        parms);
}

void GameProcedure::OnEntityShown(const fw::GameEventArgs& a) {
    const auto& args = static_cast<const fw::ShowEntitySuccessEventArgs&>(a);
    if (args.entity_id != mLevelEntityId || mLevelEntityId == 0) return;
    if (BuiltinViewComponent* view = GF::BuiltinView()) view->HideProgressView();
}

void GameProcedure::OnFormClosed(const fw::GameEventArgs&) {
    CheckGamePause();
}

void GameProcedure::CheckGamePause() {
    GameUIForm* hud = GameUI();
    fw::UIComponent* ui = GF::UI();
    fw::BaseComponent* base = GF::Base();
    // While the HUD is not open there is nothing to compare with, so the pause state is left as it
    // is.
    if (!hud || !ui || !base) return;
    if (UIExtension::GetTopUIFormId(*ui) == mHudSerialId) {
        if (base->is_game_paused()) base->resume_game();
    } else if (!base->is_game_paused()) {
        base->pause_game();
    }
}

void GameProcedure::OnGameOver(int starNum) {
    if (!IsCurrent()) return;
    // Both values must be set before the state change, as GameOverProcedure settles the level from
    // them.
    mOwner->set_data(std::string(StarNumKey), starNum);
    mOwner->set_data(std::string(LevelIdKey), curLvId);
    ChangeState<GameOverProcedure>(*mOwner);
}

void GameProcedure::on_leave(fw::ProcedureOwner& fsm, bool) {
    // Leaving for the menu from a dialog happens while the game is paused; without this the pause
    // would outlast the level.
    ResumeIfPaused();
    mSubscriptions.Clear();
    // Once removed, a later entry without a new choice falls back to the player's current level
    // instead of this one.
    fsm.remove_data(MenuProcedure::LevelKey);
    if (BuiltinViewComponent* view = GF::BuiltinView()) view->HideJoystick();
}

}  // namespace game
