/*
 * Connects the procedure machine to the world's frame loop and keeps a lookup of machines by name.
 * set_procedures only stores the list; the next tick builds the machine, registers it and enters
 * the entrance procedure, and later ticks update it. The component owns its machine, while
 * FsmComponent holds plain pointers, so a machine must be removed there before it is freed.
 */
#include "framework/core/procedure_component.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/system_order.h"
#include "framework/core/self_service.h"

namespace fw {

ProcedureComponent::ProcedureComponent() = default;
ProcedureComponent::~ProcedureComponent() = default;

void ProcedureComponent::on_created() {
    publish_service(world(), this);
    system_ = world().add_system(
        engine::Phase::Framework, [this] { tick(); }, engine::system_order::kProcedures);
}

void ProcedureComponent::on_destroy() {
    // Ticking stops first, so no update reaches the machine during teardown.
    if (system_) world().remove_system(system_);
    system_ = 0;
    shutdown();
    if (fsm_)
        if (auto* manager = world().service<FsmComponent>()) manager->remove_fsm(*fsm_);
    withdraw_service(world(), this);
}

void ProcedureComponent::set_procedures(std::vector<std::unique_ptr<ProcedureBase>> procedures,
                                        std::string entrance) {
    if (fsm_) {
        engine::log_warning("Procedures are running; the new procedure list is ignored.");
        return;
    }
    pending_ = std::move(procedures);
    if (!entrance.empty()) {
        entrance_procedure = std::move(entrance);
        // A name given here replaces an entrance chosen by type, which start would otherwise
        // prefer. An empty name keeps the earlier choice.
        set_entrance_type_ = nullptr;
    }
}

bool ProcedureComponent::start() {
    if (fsm_) return false;
    // Nulls go first, so a list holding nothing else counts as empty.
    std::erase(pending_, nullptr);
    if (pending_.empty()) {
        engine::log_error("There is no procedure to start.");
        start_failed_ = true;
        return false;
    }
    fsm_ = std::make_unique<Fsm>(std::string(kProcedureFsmName), std::move(pending_));
    pending_.clear();
    // Registered before the entrance is entered, so its enter hook can already find the machine by
    // name.
    if (auto* manager = world().service<FsmComponent>()) manager->add_fsm(*fsm_);
    const bool entered =
        set_entrance_type_ ? set_entrance_type_(*fsm_) : fsm_->start(entrance_procedure);
    if (!entered) {
        engine::log_error(
            engine::format_message("Entrance procedure '{0}' is invalid.", {entrance_procedure}));
        // The machine stays built after this, so further calls to start return false.
        start_failed_ = true;
    }
    return entered;
}

void ProcedureComponent::tick() {
    if (!fsm_) {
        if (start_failed_ || pending_.empty()) return;  // nothing set yet, or it failed
        start();
        return;  // the entrance runs its first update next frame
    }
    const engine::Time& t = world().time();
    fsm_->update(t.delta_time, t.unscaled_delta_time);
}

void ProcedureComponent::shutdown() {
    if (fsm_) fsm_->shutdown();
}

void FsmComponent::on_created() {
    publish_service(world(), this);
}

void FsmComponent::on_destroy() {
    fsms_.clear();
    withdraw_service(world(), this);
}

void FsmComponent::add_fsm(Fsm& fsm) {
    // Keeps names unique: a newer machine replaces an older one of the same name, and adding one
    // twice leaves one entry.
    std::erase_if(fsms_, [&](Fsm* f) { return f->name() == fsm.name(); });
    fsms_.push_back(&fsm);
}

void FsmComponent::remove_fsm(const Fsm& fsm) {
    std::erase(fsms_, &fsm);
}

Fsm* FsmComponent::get_fsm(std::string_view name) const {
    for (Fsm* f : fsms_)
        if (f->name() == name) return f;
    return nullptr;
}

}  // namespace fw
