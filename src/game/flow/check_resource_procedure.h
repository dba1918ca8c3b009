#pragma once
// CheckResourceProcedure: readies the resource manager before anything is loaded by name.
// Packaged resources are only initialised. Updatable resources first fetch "version.txt"
// from Const::HotfixUrl(); the resource manager compares its internal version, updates the
// version list when it differs, checks which files the device lacks and downloads them,
// with the launch view's bar showing the bytes.
//
// What the update may not do is keep the player on the launch view: when the version
// request fails, the version file does not parse, the list cannot be updated, or the update
// makes no headway for kStallSeconds of game time (and a wall-clock second), a log line says why
// and the game goes on with the resources it has (the next launch tries again). The move to
// PreloadProcedure happens in the frame update after the resources are ready, never inside a
// callback.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/flow/flow_support.h"
#include "platform/framework.h"

namespace game {

class CheckResourceProcedure : public fw::ProcedureBase {
  public:
    // Game seconds an update may go without headway (kProgressBytes more received, or a
    // step done) before the game goes on without it; with the preload after it the menu
    // is reached within 10 seconds of the fault.
    static constexpr float kStallSeconds = 6.0f;
    static constexpr int64_t kProgressBytes = 1024;
    // The network's own time is also given: at least this many wall-clock seconds without
    // headway. With the player's clock this is always met first; a virtual clock that runs
    // far ahead of the wall clock (headless runs) still gives a slow server its second.
    static constexpr double kStallWallSeconds = 1.0;

    bool initComplete = false;

    void on_enter(fw::ProcedureOwner& fsm) override;
    void on_update(fw::ProcedureOwner& fsm, float elapseSeconds, float realElapseSeconds) override;
    void on_leave(fw::ProcedureOwner& fsm, bool isShutdown) override;

  private:
    enum class Step { None, VersionFile, VersionList, Resources };

    void OnWebRequestSuccess(const fw::GameEventArgs& args);
    void OnWebRequestFailure(const fw::GameEventArgs& args);
    void CheckVersionList(std::string_view bytes);
    void CheckResources();
    void OnCheckResourcesComplete(int updateCount, int64_t updateTotalZipLength);
    void OnUpdateResourcesComplete(bool result);
    void InitPackagedResources();
    void OnResourcesReady();
    // Ends the update with the resources the device has: an error line with `reason`.
    void GiveUp(const std::string& reason);
    void BeginStep(Step step);
    // A callback of this entry that still applies.
    bool Current(int entry) const { return entry == mEntry && !initComplete; }

    Flow::Subscriptions mSubscriptions;
    int mEntry = 0;  // counts entries, so a callback of an earlier one is ignored
    Step mStep = Step::None;
    std::string mUpdatePrefixUri;
    float mStallTime = 0;                                // game seconds since the last headway
    std::chrono::steady_clock::time_point mLastHeadway;  // wall clock of the last headway
    int64_t mProgressMark = 0;                           // bytes received at the last headway
};

}  // namespace game
