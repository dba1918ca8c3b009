/*
 * Brings the resource manager to a usable state and then hands over to the preload. In updatable
 * mode the work is a chain of asynchronous steps: version file, version list if needed, file
 * check, download; the callback of one starts the next. mStep names the step being timed, and
 * on_update gives up on one that stalls. Success and failure both end in OnResourcesReady, whose
 * flag on_update reads to change procedure. The entry counter and that flag make callbacks from an
 * abandoned run do nothing.
 */
#include "game/flow/check_resource_procedure.h"

#include <string>

#include "game/ads/builtin_view_component.h"
#include "game/core/const.h"
#include "game/core/gf.h"
#include "game/core/utility_ext.h"
#include "game/flow/flow_support.h"
#include "game/flow/preload_procedure.h"
#include "game/flow/version_info.h"

namespace game {

void CheckResourceProcedure::on_enter(fw::ProcedureOwner&) {
    initComplete = false;
    ++mEntry;
    mStep = Step::None;
    mSubscriptions.Add(
        fw::WebRequestSuccessEventArgs::EventId,
        [this](fw::EventSender, const fw::GameEventArgs& a) { OnWebRequestSuccess(a); }, this);
    mSubscriptions.Add(
        fw::WebRequestFailureEventArgs::EventId,
        [this](fw::EventSender, const fw::GameEventArgs& a) { OnWebRequestFailure(a); }, this);

    fw::ResourceComponent* resource = GF::Resource();
    if (!resource || resource->resource_mode() != fw::ResourceMode::Updatable) {
        InitPackagedResources();
        return;
    }
    engine::log_info("当前为热更新模式, Web请求最新版本号...");
    const std::string hotfixUrl = Const::HotfixUrl();
    mUpdatePrefixUri = UtilityExt::Path::GetCombinePath({hotfixUrl, "Android"});
    resource->set_update_prefix_uri(mUpdatePrefixUri);
    fw::WebRequestComponent* web = GF::WebRequest();
    if (!web) return GiveUp("there is no web request manager");
    // The step is set before the request goes out, because the handlers drop an answer that
    // arrives while mStep is not VersionFile.
    BeginStep(Step::VersionFile);
    web->add_web_request(UtilityExt::Path::GetCombinePath({hotfixUrl, "version.txt"}),
                         Flow::OwnData(this));
}

void CheckResourceProcedure::InitPackagedResources() {
    fw::ResourceComponent* resource = GF::Resource();
    if (!resource) {
        engine::log_error("CheckResourceProcedure: there is no resource manager.");
        // Without a resource manager the flow still moves on, rather than waiting for a callback
        // that cannot come.
        OnResourcesReady();
        return;
    }
    // The number is captured by value, so a callback that arrives after on_leave has raised mEntry
    // compares unequal and is dropped.
    const int entry = mEntry;
    resource->init_resources([this, entry] {
        if (Current(entry)) OnResourcesReady();
    });
}

void CheckResourceProcedure::OnWebRequestSuccess(const fw::GameEventArgs& a) {
    const auto& args = static_cast<const fw::WebRequestSuccessEventArgs&>(a);
    // GiveUp sets mStep to None, so an answer that comes after the timeout fails this test and
    // cannot restart the update.
    if (!Flow::IsOwn(args.user_data, this) || mStep != Step::VersionFile) return;
    CheckVersionList(args.bytes);
}

void CheckResourceProcedure::OnWebRequestFailure(const fw::GameEventArgs& a) {
    const auto& args = static_cast<const fw::WebRequestFailureEventArgs&>(a);
    if (!Flow::IsOwn(args.user_data, this) || mStep != Step::VersionFile) return;
    GiveUp("Web请求version.txt失败 (" + args.web_request_uri + ": " + args.error_message + ")");
}

void CheckResourceProcedure::CheckVersionList(std::string_view bytes) {
    const std::optional<VersionInfo> info = VersionInfo::Parse(bytes);
    if (!info) return GiveUp("解析version.txt信息失败!");
    engine::log_info(std::to_string(info->VersionListLength) + "," +
                     std::to_string(info->VersionListHashCode) + "," +
                     std::to_string(info->VersionListZipLength) + "," +
                     std::to_string(info->VersionListZipHashCode));
    fw::ResourceComponent* resource = GF::Resource();
    const fw::CheckVersionListResult result =
        resource->check_version_list(info->InternalResourceVersion);
    engine::log_info(std::string("CheckVersionList:") + fw::check_version_list_result_name(result));
    if (result != fw::CheckVersionListResult::NeedUpdate) return CheckResources();

    engine::log_info("更新资源列表文件...");
    BeginStep(Step::VersionList);
    const int entry = mEntry;
    resource->update_version_list(
        info->VersionListLength, info->VersionListHashCode, info->VersionListZipLength,
        info->VersionListZipHashCode,
        {[this, entry](const std::string&, const std::string&) {
             if (Current(entry)) CheckResources();
         },
         [this, entry](const std::string& uri, const std::string& error) {
             if (Current(entry)) GiveUp("更新资源列表文件失败 (" + uri + ": " + error + ")");
         }});
}

void CheckResourceProcedure::CheckResources() {
    // The file check is not timed: with None, on_update returns before the stall test.
    BeginStep(Step::None);
    const int entry = mEntry;
    GF::Resource()->check_resources(
        [this, entry](int, int, int updateCount, int64_t, int64_t updateTotalZipLength) {
            if (Current(entry)) OnCheckResourcesComplete(updateCount, updateTotalZipLength);
        });
}

void CheckResourceProcedure::OnCheckResourcesComplete(int updateCount,
                                                      int64_t updateTotalZipLength) {
    if (updateCount <= 0) {
        engine::log_info("资源已是最新,无需更新.");
        OnResourcesReady();
        return;
    }
    engine::log_info("需要更新资源个数:" + std::to_string(updateCount) + ",资源大小:" +
                     std::to_string(updateTotalZipLength) + ",下载地址:" + mUpdatePrefixUri);
    if (BuiltinViewComponent* view = GF::BuiltinView()) view->ShowProgressView(false, nullptr);
    BeginStep(Step::Resources);
    const int entry = mEntry;
    GF::Resource()->update_resources([this, entry](const std::string&, bool result) {
        if (Current(entry)) OnUpdateResourcesComplete(result);
    });
}

void CheckResourceProcedure::OnUpdateResourcesComplete(bool result) {
    // Clearing the step keeps on_leave from calling stop_update on a finished download. A false
    // result is only logged, and the game goes on.
    mStep = Step::None;
    engine::log_info(std::string("资源更新结果:") + (result ? "True" : "False"));
    OnResourcesReady();
}

void CheckResourceProcedure::GiveUp(const std::string& reason) {
    // The step is copied before it is cleared, since the closing result line is logged only when
    // the download itself was given up.
    const Step step = mStep;
    mStep = Step::None;
    if (fw::ResourceComponent* resource = GF::Resource()) resource->stop_update();
    engine::log_error("热更失败: " + reason);
    engine::log_info("使用已有资源继续, 下次启动时重试更新.");
    if (step == Step::Resources) engine::log_info("资源更新结果:False");
    OnResourcesReady();
}

void CheckResourceProcedure::BeginStep(Step step) {
    mStep = step;
    mStallTime = 0;
    mProgressMark = 0;
    mLastHeadway = std::chrono::steady_clock::now();
}

// Only the flag is raised, as this can run inside a callback that has no fsm at hand; on_update
// makes the change.
void CheckResourceProcedure::OnResourcesReady() {
    initComplete = true;
    engine::log_info("Initial Resource Completed!");
}

void CheckResourceProcedure::on_update(fw::ProcedureOwner& fsm, float elapseSeconds, float) {
    if (initComplete) {
        ChangeState<PreloadProcedure>(fsm);
        return;
    }
    if (mStep == Step::None) return;
    fw::ResourceComponent* resource = GF::Resource();
    const int64_t received = resource ? resource->update_downloaded_length() : 0;
    // Headway is measured from the last mark, not the last frame. With the mark at 0, 1000 bytes
    // keep the stall time running; at 2500 bytes the mark becomes 2500, and the next reset needs
    // 3524.
    if (received >= mProgressMark + kProgressBytes) {
        mProgressMark = received;
        mStallTime = 0;
        mLastHeadway = std::chrono::steady_clock::now();
    } else {
        mStallTime += elapseSeconds;
    }
    if (mStep == Step::Resources && resource && resource->update_total_zip_length() > 0)
        if (BuiltinViewComponent* view = GF::BuiltinView())
            view->SetProgress(static_cast<float>(received) /
                                  static_cast<float>(resource->update_total_zip_length()),
                              false);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - mLastHeadway;
    // Both limits must be met. Six updates of 1 game second each, run within a few milliseconds,
    // reach 6.0, but the wall time still holds the step open until 1 second has passed.
    if (mStallTime >= kStallSeconds && wall.count() >= kStallWallSeconds) {
        // Indexed by the Step value, so the order must follow the enum; the empty entry for None
        // is not reached, as that step returned above.
        static constexpr const char* kSteps[] = {"", "请求version.txt", "更新资源列表文件",
                                                 "更新资源"};
        GiveUp(std::string(kSteps[static_cast<int>(mStep)]) + "在" +
               std::to_string(static_cast<int>(kStallSeconds)) + "秒内没有进展");
    }
}

void CheckResourceProcedure::on_leave(fw::ProcedureOwner&, bool) {
    mSubscriptions.Clear();
    // A step still set means the procedure is left in the middle of an update, so the update is
    // stopped; raising mEntry below then silences callbacks that are still to come.
    if (mStep != Step::None)
        if (fw::ResourceComponent* resource = GF::Resource()) resource->stop_update();
    mStep = Step::None;
    ++mEntry;
}

}  // namespace game
