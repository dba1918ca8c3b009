/*
 * Shows the launch view on entry and then moves its progress bar by elapsed game time. Entry looks
 * the view up and resets the counters that the updates advance; without a view the updates do
 * nothing.
 */
#include "app/boot_procedure.h"

#include "app/app.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scenes.h"
#include "engine/core/world.h"
#include "game/ads/builtin_view_component.h"

namespace app {

namespace {

// The launch view component on a root node of the launch scene.
game::BuiltinViewComponent* find_launch_view(engine::World& world) {
    for (engine::Node* root : world.scenes().roots(kLaunchSceneName))
        if (auto* view = root->get_component<game::BuiltinViewComponent>()) return view;
    return nullptr;
}

}  // namespace

void BootProcedure::on_enter(fw::ProcedureOwner& /*fsm*/) {
    engine::log_info("Entrance procedure entered");
    elapsed_ = 0;
    steps_done_ = 0;
    view_ = find_launch_view(world_);
    if (!view_) {
        engine::log_warning("The launch scene has no BuiltinViewComponent; no launch view");
        return;
    }
    view_->ShowProgressView(false, [] { engine::log_info("Launch view complete"); });
}

void BootProcedure::on_update(fw::ProcedureOwner& /*fsm*/, float elapse_seconds,
                              float /*real_elapse_seconds*/) {
    if (!view_ || steps_done_ >= kSteps) return;
    elapsed_ += elapse_seconds;
    // The first step is due at 0 seconds, so the first update already moves the bar. A loop lets a
    // long frame catch up: 0.6 seconds at once passes 0, 0.25 and 0.5, giving 3/6.
    while (steps_done_ < kSteps && elapsed_ >= kStepSeconds * steps_done_) {
        ++steps_done_;
        view_->SetProgress(static_cast<float>(steps_done_) / kSteps, true);
    }
}

}  // namespace app
