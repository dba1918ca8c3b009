/*
 * Runs the debugger window from a render system that lives as long as the component. Each frame
 * passes the on/off switch to the window, creates the window the first time it is wanted, and
 * fills a fresh view of world state with callbacks for the window's controls. The window thus
 * knows nothing of the world or its services.
 */
#include "framework/runtime/debugger_component.h"

#include "engine/core/system_order.h"
#include "framework/core/base_component.h"
#include "framework/core/procedure_component.h"
#include "framework/core/self_service.h"
#include "framework/runtime/debugger_window.h"

namespace fw {

DebuggerComponent::DebuggerComponent() = default;
DebuggerComponent::~DebuggerComponent() = default;

void DebuggerComponent::on_created() {
    publish_service(world(), this);
    system_ = world().add_system(
        engine::Phase::Render, [this] { render(); }, engine::system_order::kDebugger);
}

void DebuggerComponent::on_destroy() {
    // The system's callback holds this component's pointer, so it goes first, before the window it
    // draws is released.
    world().remove_system(system_);
    window_.reset();
    withdraw_service(world(), this);
}

void DebuggerComponent::render() {
    // Done before the early return so that switching off also stops the window from taking events.
    if (window_) window_->set_listening(active_window);
    if (!active_window) return;
    if (!window_ && !window_tried_) {
        window_tried_ = true;
        window_ = DebuggerWindow::create_for_current_context();
        if (window_) window_->set_listening(true);
    }
    if (!window_) return;

    const engine::Time& time = world().time();
    DebuggerView view;
    view.window_scale = get_window_scale();
    view.game_time = time.time;
    view.real_time = time.unscaled_time;
    view.frame_seconds = time.unscaled_delta_time;
    view.time_scale = time.time_scale;
    view.frame_count = time.frame_count;
    view.node_count = world().node_count();
    if (auto* procedures = world().service<ProcedureComponent>())
        if (ProcedureBase* current = procedures->current_procedure())
            view.procedure = current->name();
    // Without this service can_pause is not set here and the pause and speed callbacks stay unset.
    if (auto* base = world().service<BaseComponent>()) {
        view.can_pause = true;
        view.paused = base->is_game_paused();
        view.set_paused = [base](bool pause) { pause ? base->pause_game() : base->resume_game(); };
        view.set_speed = [base](float speed) { base->set_game_speed(speed); };
    }
    // Called from inside draw(); the window object survives, and stops listening at the next
    // frame's render.
    view.close = [this] { active_window = false; };
    window_->draw(view);
    ++drawn_frames_;
}

}  // namespace fw
