#include "game/flow/check_resource_procedure.h"

#include <limits>
#include <string>

#include "game/core/gf.h"
#include "game/flow/flow_support.h"
#include "game/flow/preload_procedure.h"
#include "platform/json.h"

namespace game {

namespace {

bool ReadMember(const Json& object, const char* name, int32_t& out) {
    auto it = object.find(name);
    if (it == object.end()) return true;  // absent members keep 0
    if (!it->is_number_integer()) return false;
    const auto value = it->get<int64_t>();
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

std::optional<VersionInfo> VersionInfo::Parse(std::string_view utf8) {
    const Json json = Json::parse(utf8, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    VersionInfo info;
    if (!ReadMember(json, "InternalResourceVersion", info.InternalResourceVersion) ||
        !ReadMember(json, "VersionListLength", info.VersionListLength) ||
        !ReadMember(json, "VersionListHashCode", info.VersionListHashCode) ||
        !ReadMember(json, "VersionListZipLength", info.VersionListZipLength) ||
        !ReadMember(json, "VersionListZipHashCode", info.VersionListZipHashCode))
        return std::nullopt;
    return info;
}

void CheckResourceProcedure::on_enter(fw::ProcedureOwner&) {
    initComplete = false;
    ++mEntry;
    mSubscriptions.Add(
        fw::WebRequestSuccessEventArgs::EventId,
        [this](fw::EventSender, const fw::GameEventArgs& a) { OnWebRequestSuccess(a); }, this);
    // The resource manager offers packaged resources only; an updatable mode will fetch
    // the version file here first.
    InitPackagedResources();
}

void CheckResourceProcedure::InitPackagedResources() {
    fw::ResourceComponent* resource = GF::Resource();
    if (!resource) {
        engine::log_error("CheckResourceProcedure: there is no resource manager.");
        OnResourcesReady();
        return;
    }
    const int entry = mEntry;
    resource->init_resources([this, entry] {
        if (entry == mEntry) OnResourcesReady();
    });
}

void CheckResourceProcedure::OnWebRequestSuccess(const fw::GameEventArgs& a) {
    const auto& args = static_cast<const fw::WebRequestSuccessEventArgs&>(a);
    if (!Flow::IsOwn(args.user_data, this)) return;
    CheckVersionList(args.bytes);
}

void CheckResourceProcedure::CheckVersionList(std::string_view bytes) {
    const std::optional<VersionInfo> info = VersionInfo::Parse(bytes);
    if (!info) {
        engine::log_error("热更失败: 解析version.txt信息失败!");
        return;
    }
    engine::log_info(std::to_string(info->VersionListLength) + "," +
                     std::to_string(info->VersionListHashCode) + "," +
                     std::to_string(info->VersionListZipLength) + "," +
                     std::to_string(info->VersionListZipHashCode));
    engine::log_warning(
        "CheckResourceProcedure: the resource manager cannot compare version lists; the "
        "packaged resources are used.");
    InitPackagedResources();
}

void CheckResourceProcedure::OnResourcesReady() {
    initComplete = true;
    engine::log_info("Initial Resource Completed!");
}

void CheckResourceProcedure::on_update(fw::ProcedureOwner& fsm, float, float) {
    if (initComplete) ChangeState<PreloadProcedure>(fsm);
}

void CheckResourceProcedure::on_leave(fw::ProcedureOwner&, bool) {
    mSubscriptions.Clear();
    ++mEntry;
}

}  // namespace game
