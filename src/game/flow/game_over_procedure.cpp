/*
 * Settles a finished level and leads the player out of it. Entering reads stars and level from the
 * procedure data, books a win at once and, after a delay, shows the screens: an interstitial if
 * due, the skin unlock screen if there is a car to unlock, then the result screen. That last
 * screen receives this procedure as a parameter; Next, Replay and BackHome change to the procedure
 * that follows. Since the delay and the forms can call late, those paths first check that this
 * procedure is still current.
 */
#include "game/flow/game_over_procedure.h"

#include <algorithm>
#include <cmath>

#include "game/ads/ad_component.h"
#include "game/core/gf.h"
#include "game/core/sound_extension.h"
#include "game/core/user_data_component.h"
#include "game/core/utility_ext.h"
#include "game/data/level_table.h"
#include "game/flow/game_procedure.h"
#include "game/flow/menu_procedure.h"
#include "game/level/entity_base.h"
#include "game/level/entity_extension.h"
#include "game/level/level_entity.h"
#include "game/level/particle_entity.h"
#include "game/level/vehicle_entity.h"
#include "game/ui/ui_extension.h"
#include "game/ui/ui_form_base.h"

namespace game {

// Compares with the fsm's current state; before on_init there is no owner, and the answer is
// false.
bool GameOverProcedure::IsCurrent() const {
    return mOwner && mOwner->current_state() == this;
}

void GameOverProcedure::on_init(fw::ProcedureOwner& fsm) {
    mOwner = &fsm;
}

void GameOverProcedure::on_enter(fw::ProcedureOwner& fsm) {
    mOwner = &fsm;
    mStarNum = fsm.get_data<int>(GameProcedure::StarNumKey).value_or(0);
    mLevelId = fsm.get_data<int>(GameProcedure::LevelIdKey).value_or(0);
    mRewardNum = 0;
    // The value -1 means no form: OnFormFailed and on_leave test these ids, and one left from an
    // earlier entry could be taken for a form of this one.
    mRewardFormId = mResultFormId = -1;
    mInterAdDue = false;
    mSubscriptions.Add(
        fw::OpenUIFormFailureEventArgs::EventId,
        [this](fw::EventSender, const fw::GameEventArgs& a) { OnFormFailed(a); }, this);

    ADComponent* ad = GF::AD();
    if (ad)
        ad->LogEventTrelvan("ombrel_game_battlemap", {{"battletype", std::string("闯关模式")},
                                                      {"mapid", int64_t{mLevelId}},
                                                      {"battleresult", int64_t{IsWin() ? 3 : 4}}});
    const std::string id = std::to_string(mLevelId);
    if (IsWin()) {
        // The win is booked before the delay starts, so leaving during the effect does not lose
        // the progress.
        SettleWin();
        if (ad) ad->SendEvent("Level_Complete", engine::format_message("Level-{0} Complete", {id}));
    } else if (ad) {
        ad->SendEvent("Level_Failed", engine::format_message("Level-{0} Failed", {id}));
    }

    mDelay.kill();
    auto* tweens =
        GF::Instance() ? GF::Instance()->world().service<tween::TweenManager>() : nullptr;
    // Without a tween manager nothing could run the delay, so the screens come at once.
    if (!tweens) {
        ShowScreens();
        return;
    }
    mDelay = tweens->sequence();
    mDelay.append_interval(IsWin() ? kWinDelay : kLoseDelay)
        .append_callback([this] {
            if (IsCurrent()) ShowScreens();
        })
        .set_target(this);
}

const engine::Node* GameOverProcedure::WinningCar() {
    LevelEntity* level = LevelEntity::PlayedLevel();
    VehicleEntity* car = level ? level->CurVehicle() : nullptr;
    return car ? &car->node() : nullptr;
}

void GameOverProcedure::SettleWin() {
    // The interstitial is judged first, by the level as it was in play; it shows after the
    // win effect.
    if (ADComponent* ad = GF::AD()) mInterAdDue = ad->InterAdDue();
    if (fw::SoundComponent* sound = GF::Sound())
        SoundExtension::PlayEffect(*sound, "level_complete.wav", false);
    UserDataComponent* user = GF::UserData();
    // Only a win on the player's current level moves progress on. With GAME_LEVEL at 7, winning 7
    // makes it 8, while replaying 5 leaves it at 7.
    if (user && mLevelId == user->GAME_LEVEL()) user->SetGAME_LEVEL(user->GAME_LEVEL() + 1);

    if (fw::EntityComponent* entities = GF::Entity()) {
        fw::ParamDictPtr parms = fw::make_params();
        parms->set(std::string(EntityParmKey::LocalScale), engine::Vec3(4, 4, 4));
        // The burst goes off where the car parked, in view; without a car, at the origin.
        if (const engine::Node* car = WinningCar())
            parms->set(std::string(EntityParmKey::Position), car->position());
        parms->set(std::string(EntityParmKey::HideDelay), 3.0f);
        EntityExtension::ShowEntity<ParticleEntity>(
            *entities, UtilityExt::Path::GetEntityPath("Effect/WinEffect"),
            Const::EntityGroup::Effect, parms);
    }

    fw::DataTableComponent* tables = GF::DataTable();
    auto* levels = tables ? tables->get_data_table<LevelTable>() : nullptr;
    const LevelTable* row = levels ? levels->get_row(mLevelId) : nullptr;
    if (row) {
        // The payout is the star share of MaxBonus, rounded down: 2 stars of a 100 bonus give
        // 66.67, so 66 coins, and 3 stars give all 100. Without a row the reward stays 0.
        const float share = static_cast<float>(mStarNum) / 3.0f;
        mRewardNum = static_cast<int>(std::floor(share * static_cast<float>(row->MaxBonus())));
    } else {
        engine::log_error(
            engine::format_message("LevelTable不存在id:{0}", {std::to_string(mLevelId)}));
    }
    if (user) {
        user->AddCompleteLevel(mLevelId, mStarNum);
        user->SaveProgress();  // the level and its stars survive a crash from here on
    }
}

void GameOverProcedure::ShowScreens() {
    if (ADComponent* ad = GF::AD(); ad && mInterAdDue) ad->TriggerInterAd();
    // Cleared so that one win triggers the interstitial at most once.
    mInterAdDue = false;
    UserDataComponent* user = GF::UserData();
    fw::UIComponent* ui = GF::UI();
    if (IsWin() && user && ui) {
        const int next = user->GetNextUnlockCarId(user->SKIP_UNLOCK_CAR());
        const std::vector<int> owned = user->GetOwnCars();
        // The unlock screen is offered only for a car not yet owned; otherwise the result screen
        // opens directly.
        if (std::find(owned.begin(), owned.end(), next) == owned.end()) {
            fw::ParamDictPtr parms = fw::make_params();
            // The result screen waits for the unlock screen to hide. The check inside matters if
            // the form is hidden after this procedure was left, when the result screen would open
            // over another procedure.
            parms->set(std::string(Const::UIParmKey::OnHide), UIFormBase::HideAction([this] {
                           if (IsCurrent()) ShowGameOverUIForm();
                       }));
            mRewardFormId = UIExtension::ShowUIForm(*ui, UIViews::RewardUIForm, parms);
            // A valid id ends the method here, as the hide action or OnFormFailed opens the result
            // screen later.
            if (mRewardFormId >= 0) return;
            engine::log_warning("GameOverProcedure: the skin unlock screen could not be opened.");
        }
    }
    ShowGameOverUIForm();
}

void GameOverProcedure::ShowGameOverUIForm() {
    fw::UIComponent* ui = GF::UI();
    fw::ParamDictPtr parms = fw::make_params();
    parms->set(std::string(ProcedureKey), this);
    mResultFormId = ui ? UIExtension::ShowUIForm(*ui, UIViews::GameOverUIForm, parms) : -1;
    // With no result screen the player would have no way on, so the procedure returns to the menu
    // by itself.
    if (mResultFormId < 0) {
        engine::log_warning("GameOverProcedure: the result screen could not be opened; back home.");
        BackHome();
    }
}

void GameOverProcedure::OnFormFailed(const fw::GameEventArgs& a) {
    const auto& args = static_cast<const fw::OpenUIFormFailureEventArgs&>(a);
    // ShowUIForm can return an id and the opening still fail later, which arrives here. The test
    // on mResultFormId keeps the result screen from being opened a second time.
    if (args.serial_id == mRewardFormId && mRewardFormId > 0 && mResultFormId < 0) {
        engine::log_warning("GameOverProcedure: the skin unlock screen '" +
                            args.ui_form_asset_name + "' did not open (" + args.error_message +
                            ").");
        ShowGameOverUIForm();
    } else if (args.serial_id == mResultFormId && mResultFormId > 0) {
        engine::log_warning("GameOverProcedure: the result screen '" + args.ui_form_asset_name +
                            "' did not open (" + args.error_message + "); back home.");
        BackHome();
    }
}

void GameOverProcedure::PlayLevel(int lvId) {
    if (!IsCurrent()) return;
    // The level goes into the procedure data before the change, so it is there when the next
    // procedure is entered.
    mOwner->set_data(std::string(MenuProcedure::LevelKey), lvId);
    ChangeState<GameProcedure>(*mOwner);
}

void GameOverProcedure::Next() {
    PlayLevel(mLevelId + 1);
}

void GameOverProcedure::Replay() {
    PlayLevel(mLevelId);
}

void GameOverProcedure::BackHome() {
    if (IsCurrent()) ChangeState<MenuProcedure>(*mOwner);
}

void GameOverProcedure::on_leave(fw::ProcedureOwner&, bool) {
    // The delay's callback captures this, so it is ended together with the stay in this procedure.
    mDelay.kill();
    mSubscriptions.Clear();
    fw::UIComponent* ui = GF::UI();
    if (ui && mResultFormId > 0 && ui->has_ui_form(mResultFormId))
        UIExtension::HideUIForm(*ui, mResultFormId);
}

}  // namespace game
