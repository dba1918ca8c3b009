/*
 * Pauses, rescales and shuts down the game, with the world's time scale as the one shared value: 0
 * or less counts as paused. Only pause_game() saves a speed and resume_game() reads it back, so
 * the two work as a pair. The component is published as a world service in on_created() and
 * withdrawn in on_destroy().
 */
#include "framework/core/base_component.h"

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "framework/core/procedure_component.h"
#include "framework/core/self_service.h"

namespace fw {

BaseComponent::BaseComponent() = default;
BaseComponent::~BaseComponent() = default;

void BaseComponent::on_created() {
    publish_service(world(), this);
}
void BaseComponent::on_destroy() {
    withdraw_service(world(), this);
}

bool BaseComponent::is_game_paused() const {
    return world().time().time_scale <= 0.f;
}

float BaseComponent::game_speed() const {
    return world().time().time_scale;
}

void BaseComponent::pause_game() {
    // A second pause would otherwise overwrite the remembered speed with 0.
    if (is_game_paused()) return;
    speed_before_pause_ = game_speed();
    world().time().time_scale = 0.f;
}

void BaseComponent::resume_game() {
    if (!is_game_paused()) return;
    // A pause made by set_game_speed(0) saves nothing, so this restores what the last pause_game()
    // saved, or the initial 1.
    world().time().time_scale = speed_before_pause_ > 0.f ? speed_before_pause_ : 1.f;
}

void BaseComponent::set_game_speed(float speed) {
    world().time().time_scale = speed < 0.f ? 0.f : speed;
}

void BaseComponent::shutdown(ShutdownType type) {
    if (shutdown_requested_) return;
    // Set before the procedure component is called, so a shutdown() made from inside that call
    // returns at once.
    shutdown_requested_ = true;
    shutdown_type_ = type;
    engine::log_info(engine::format_message("Shutdown game framework ({0})...",
                                            {type == ShutdownType::Restart ? "restart"
                                             : type == ShutdownType::Quit  ? "quit"
                                                                           : "none"}));
    if (auto* procedures = world().service<ProcedureComponent>()) procedures->shutdown();
}

}  // namespace fw
