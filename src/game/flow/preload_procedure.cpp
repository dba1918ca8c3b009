/*
 * Loads the configs, the data tables and one dictionary, and moves on to the scene change once the
 * progress view reports that it is complete. Load starts an item and counts it in mPending; its
 * event ends in OnLoaded, which advances the progress, or in OnFailed, which remembers the item
 * for a retry. Both finish in OfferRetry, which waits for the last pending load before it asks the
 * player. The end of the progress only sets loadProgressOver, and on_update makes the change of
 * procedure.
 */
#include "game/flow/preload_procedure.h"

#include "game/ads/ad_component.h"
#include "game/ads/builtin_view_component.h"
#include "game/core/gf.h"
#include "game/core/localization_keys.h"
#include "game/core/user_data_component.h"
#include "game/core/utility_ext.h"
#include "game/data/car_table.h"
#include "game/data/color_table.h"
#include "game/data/data_table_extension.h"
#include "game/data/level_table.h"
#include "game/data/ui_table.h"
#include "game/flow/change_scene_procedure.h"
#include "game/flow/flow_support.h"

namespace game {

namespace {

// Drops the (empty) table a failed load left, so that loading it again may create it.
void DropTable(fw::DataTableComponent& tables, std::string_view name) {
    // Tables are destroyed by type, so each name is matched by hand. A table added to dataTables
    // needs a line here too, or a retry will not drop what its failed load left.
    if (name == "UITable") tables.destroy_data_table<UITable>();
    if (name == "LevelTable") tables.destroy_data_table<LevelTable>();
    if (name == "CarTable") tables.destroy_data_table<CarTable>();
    if (name == "ColorTable") tables.destroy_data_table<ColorTable>();
}

std::string DictionaryName() {
    fw::LocalizationComponent* localization = GF::Localization();
    return fw::language_name(localization ? localization->language() : fw::Language::English);
}

}  // namespace

void PreloadProcedure::on_enter(fw::ProcedureOwner&) {
    loadProgressOver = false;
    mActive = true;
    mFailedItems.clear();
    mFailed.clear();
    mPending = 0;
    Subscribe();
    // Shown before the first Load, so that the progress set by OnLoaded starts from this view.
    if (BuiltinViewComponent* view = GF::BuiltinView())
        view->ShowProgressView(false, [this] { OnProgressComplete(); });
    // The extra 1 is the dictionary: with 4 tables and 2 configs the total is 7, and the third
    // success sets the progress to 3/7.
    totalProgress = static_cast<int>(dataTables.size() + configs.size()) + 1;
    loadedProgress = 0;
    for (std::string_view name : configs) Load({Kind::Config, std::string(name)});
    for (std::string_view name : dataTables) Load({Kind::DataTable, std::string(name)});
    Load({Kind::Dictionary, DictionaryName()});
}

void PreloadProcedure::Load(const Item& item) {
    // The tag travels with the request and comes back in its event, where IsOwn uses it to pass
    // over loads started by others.
    const fw::UserData own = Flow::OwnData(this);
    switch (item.kind) {
        case Kind::Config:
            if (fw::ConfigComponent* config = GF::Config()) {
                // Counted before the call, so a result reported while the call is still running
                // finds its load in mPending.
                ++mPending;
                config->load_config(UtilityExt::Path::GetConfigPath(item.name), own);
                return;
            }
            break;
        case Kind::DataTable:
            if (fw::DataTableComponent* tables = GF::DataTable()) {
                ++mPending;
                DataTableExtension::LoadDataTable(*tables, item.name, own);
                return;
            }
            break;
        case Kind::Dictionary:
            if (fw::LocalizationComponent* localization = GF::Localization()) {
                ++mPending;
                localization->load_dictionary(UtilityExt::Path::GetLanguagePath(item.name), own);
                return;
            }
            break;
    }
    // Reached when the component is missing. Nothing was counted in mPending, hence the false.
    OnFailed(item, item.name, "the framework component that loads it is missing", false);
}

void PreloadProcedure::Subscribe() {
    auto on = [this](int id, fw::EventHandler handler) {
        mSubscriptions.Add(id, std::move(handler), this);
    };
    // One handler serves the three success events. OnLoaded takes whatever is neither a config nor
    // a table for a dictionary, so a further event type would need its own branch there.
    auto loaded = [this](fw::EventSender, const fw::GameEventArgs& a) { OnLoaded(a); };
    on(fw::LoadConfigSuccessEventArgs::EventId, loaded);
    on(fw::LoadDataTableSuccessEventArgs::EventId, loaded);
    on(fw::LoadDictionarySuccessEventArgs::EventId, loaded);
    on(fw::LoadConfigFailureEventArgs::EventId,
       [this](fw::EventSender, const fw::GameEventArgs& a) {
           const auto& args = static_cast<const fw::LoadConfigFailureEventArgs&>(a);
           if (!Flow::IsOwn(args.user_data, this)) return;
           std::string name;
           // The event carries the asset path and not the config's name, so the name is found by
           // building each config's path again and comparing.
           for (std::string_view c : configs)
               if (UtilityExt::Path::GetConfigPath(c) == args.config_asset_name) name = c;
           if (name.empty()) name = configs.front();
           OnFailed({Kind::Config, name}, args.config_asset_name, args.error_message, true);
       });
    on(fw::LoadDataTableFailureEventArgs::EventId,
       [this](fw::EventSender, const fw::GameEventArgs& a) {
           const auto& args = static_cast<const fw::LoadDataTableFailureEventArgs&>(a);
           if (!Flow::IsOwn(args.user_data, this)) return;
           OnFailed({Kind::DataTable, args.data_table_name}, args.data_table_asset_name,
                    args.error_message, true);
       });
    on(fw::LoadDictionaryFailureEventArgs::EventId,
       [this](fw::EventSender, const fw::GameEventArgs& a) {
           const auto& args = static_cast<const fw::LoadDictionaryFailureEventArgs&>(a);
           if (!Flow::IsOwn(args.user_data, this)) return;
           OnFailed({Kind::Dictionary, DictionaryName()}, args.dictionary_asset_name,
                    args.error_message, true);
       });
}

void PreloadProcedure::OnLoaded(const fw::GameEventArgs& a) {
    const fw::UserData* userData = nullptr;
    if (a.Id() == fw::LoadConfigSuccessEventArgs::EventId)
        userData = &static_cast<const fw::LoadConfigSuccessEventArgs&>(a).user_data;
    else if (a.Id() == fw::LoadDataTableSuccessEventArgs::EventId)
        userData = &static_cast<const fw::LoadDataTableSuccessEventArgs&>(a).user_data;
    else
        userData = &static_cast<const fw::LoadDictionarySuccessEventArgs&>(a).user_data;
    if (!Flow::IsOwn(*userData, this)) return;
    --mPending;
    // Failures do not advance this count and a retry does not reset it, so it reaches
    // totalProgress only when every item has loaded.
    ++loadedProgress;
    if (BuiltinViewComponent* view = GF::BuiltinView())
        view->SetProgress(static_cast<float>(loadedProgress) / static_cast<float>(totalProgress),
                          true);
    // Needed after a success too: if the first of three loads fails, two are still pending and no
    // dialog opens; the last success brings mPending to 0 and opens it.
    OfferRetry();
}

void PreloadProcedure::OnFailed(const Item& item, const std::string& asset,
                                const std::string& error, bool wasPending) {
    engine::log_error("Preload: loading '" + asset + "' failed: " + error);
    if (wasPending) --mPending;
    mFailedItems.push_back(item);
    // Indexed by the value of Kind, so the order here must follow the enumerators.
    static constexpr const char* kKinds[] = {"Config", "DataTable", "Dictionary"};
    mFailed.push_back(std::string(kKinds[static_cast<int>(item.kind)]) + ":" + item.name);
    OfferRetry();
}

void PreloadProcedure::OfferRetry() {
    // One dialog once every load has finished, so a retry loads everything that failed.
    if (mPending > 0 || mFailedItems.empty()) return;
    Flow::ShowRetryTips(LocalizationKeys::LOAD_FAILED, [this] { RetryFailed(); });
}

void PreloadProcedure::RetryFailed() {
    // The tips dialog holds this callback and may outlast the procedure's turn, so a late retry
    // does nothing.
    if (!mActive) return;
    std::vector<Item> items;
    // The list is emptied before loading starts, because Load can fail at once and add to
    // mFailedItems while the loop runs.
    items.swap(mFailedItems);
    mFailed.clear();
    for (const Item& item : items) {
        engine::log_info("Preload: loading '" + item.name + "' again.");
        // Configs and dictionaries have nothing to drop; a table must go first so that the new
        // load can create it.
        if (item.kind == Kind::DataTable)
            if (fw::DataTableComponent* tables = GF::DataTable()) DropTable(*tables, item.name);
        Load(item);
    }
}

void PreloadProcedure::OnProgressComplete() {
    if (!mActive) return;
    loadProgressOver = true;
    UserDataComponent* user = GF::UserData();
    // Left until the progress is complete, when the configs and tables have been loaded; the login
    // event below then reads the user id.
    if (user) user->InitUserSetting();
    if (ADComponent* ad = GF::AD())
        ad->LogEventTrelvan("ombrel_game_login",
                            {{"username", user ? user->USER_ID() : std::string()}});
}

void PreloadProcedure::on_update(fw::ProcedureOwner& fsm, float, float) {
    if (!loadProgressOver) return;
    // The scene name is handed over as procedure data, so it is set before the change.
    fsm.set_data(std::string(NextSceneKey), std::string(GameScene));
    ChangeState<ChangeSceneProcedure>(fsm);
}

void PreloadProcedure::on_leave(fw::ProcedureOwner&, bool) {
    // Clearing the subscriptions does not reach the callbacks given to the progress view and the
    // tips dialog; this flag makes them do nothing.
    mActive = false;
    mSubscriptions.Clear();
}

}  // namespace game
