#pragma once
// CheckResourceProcedure: readies the resource manager before anything is loaded by name.
// Packaged resources are only initialised. The update path (the version file
// "version.txt" from Const::HotfixUrl, the version list and the changed resources) needs
// an updatable mode of the resource manager; until it has one, a version file that
// arrives is parsed and logged and the game goes on with the packaged resources.
// The move to PreloadProcedure happens in the frame update after the resources are ready,
// never inside a callback.
#include <cstdint>
#include <optional>
#include <string_view>

#include "game/flow/flow_support.h"
#include "platform/framework.h"

namespace game {

// The content of "version.txt": a JSON object; absent members keep 0.
struct VersionInfo {
    int32_t InternalResourceVersion = 0;
    int32_t VersionListLength = 0;
    int32_t VersionListHashCode = 0;
    int32_t VersionListZipLength = 0;
    int32_t VersionListZipHashCode = 0;

    // Nothing for text that is not a JSON object or holds a member that is not a 32-bit
    // integer.
    static std::optional<VersionInfo> Parse(std::string_view utf8);
};

class CheckResourceProcedure : public fw::ProcedureBase {
  public:
    bool initComplete = false;

    void on_enter(fw::ProcedureOwner& fsm) override;
    void on_update(fw::ProcedureOwner& fsm, float elapseSeconds, float realElapseSeconds) override;
    void on_leave(fw::ProcedureOwner& fsm, bool isShutdown) override;

  private:
    void OnWebRequestSuccess(const fw::GameEventArgs& args);
    void CheckVersionList(std::string_view bytes);
    void InitPackagedResources();
    void OnResourcesReady();

    Flow::Subscriptions mSubscriptions;
    int mEntry = 0;  // counts entries, so a callback of an earlier one is ignored
};

}  // namespace game
