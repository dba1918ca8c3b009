/*
 * Swaps the running scene for the next one. Entering subscribes to the scene events, clears what
 * the old scene left behind and starts the load; the success handler only raises a flag, and the
 * frame update turns it into the change of procedure. The success and failure handlers act only on
 * events that carry this procedure as user data, and leaving unsubscribes them.
 */
#include "game/flow/change_scene_procedure.h"

#include "game/core/gf.h"
#include "game/core/localization_keys.h"
#include "game/core/utility_ext.h"
#include "game/flow/flow_support.h"
#include "game/flow/menu_procedure.h"
#include "game/flow/preload_procedure.h"

namespace game {

void ChangeSceneProcedure::on_enter(fw::ProcedureOwner& fsm) {
    // on_leave does not reset the flag, so a value left from an earlier entry would let on_update
    // move on before the new scene is there.
    loadSceneOver = false;
    // Subscribing comes before load_scene, so that no outcome of the load is missed.
    mSubscriptions.Add(
        fw::LoadSceneSuccessEventArgs::EventId,
        [this](fw::EventSender, const fw::GameEventArgs& a) { OnLoadSceneSuccess(a); }, this);
    mSubscriptions.Add(
        fw::LoadSceneFailureEventArgs::EventId,
        [this](fw::EventSender, const fw::GameEventArgs& a) { OnLoadSceneFailure(a); }, this);
    // Progress is heard and not acted on.
    mSubscriptions.Add(
        fw::LoadSceneUpdateEventArgs::EventId, [](fw::EventSender, const fw::GameEventArgs&) {},
        this);
    if (fw::SoundComponent* sound = GF::Sound()) {
        sound->stop_all_loading_sounds();
        sound->stop_all_loaded_sounds();
    }
    if (fw::EntityComponent* entities = GF::Entity()) {
        entities->hide_all_loading_entities();
        entities->hide_all_loaded_entities();
    }
    fw::SceneComponent* scenes = GF::Scene();
    if (scenes) scenes->unload_all_scenes();
    if (fw::BaseComponent* base = GF::Base(); base && !base->is_normal_game_speed())
        base->reset_normal_game_speed();

    nextScene = fsm.get_data<std::string>(PreloadProcedure::NextSceneKey).value_or("");
    if (!scenes) {
        engine::log_error("ChangeSceneProcedure: there is no scene manager.");
        return;
    }
    scenes->load_scene(UtilityExt::Path::GetScenePath(nextScene), Flow::OwnData(this));
}

void ChangeSceneProcedure::OnLoadSceneSuccess(const fw::GameEventArgs& a) {
    const auto& args = static_cast<const fw::LoadSceneSuccessEventArgs&>(a);
    if (!Flow::IsOwn(args.user_data, this)) return;
    loadSceneOver = true;
}

void ChangeSceneProcedure::OnLoadSceneFailure(const fw::GameEventArgs& a) {
    const auto& args = static_cast<const fw::LoadSceneFailureEventArgs&>(a);
    if (!Flow::IsOwn(args.user_data, this)) return;
    engine::log_error("加载场景失败,自动重启框架！");
    engine::log_error("ChangeSceneProcedure: scene '" + args.scene_asset_name +
                      "' failed: " + args.error_message);
    // The retry captures nothing, so it does not depend on this procedure still being current.
    Flow::ShowRetryTips(LocalizationKeys::LOAD_FAILED, [] { Flow::RestartFramework(); });
}

void ChangeSceneProcedure::on_update(fw::ProcedureOwner& fsm, float, float) {
    if (loadSceneOver && nextScene == PreloadProcedure::GameScene) ChangeState<MenuProcedure>(fsm);
}

void ChangeSceneProcedure::on_leave(fw::ProcedureOwner&, bool) {
    // The handlers capture this, and on_enter adds a new set each time; without the clear they
    // would pile up and react twice.
    mSubscriptions.Clear();
}

}  // namespace game
