/*
 * Runs a set of procedures as a state machine with at most one current. The constructor takes
 * ownership of them and calls their init hooks, start enters the first, update drives the current
 * one, and shutdown leaves it and calls the destroy hooks. Hooks receive the machine itself, so
 * they can change state or reach its shared data from inside a call.
 */
#include "framework/core/procedure.h"

#include <typeindex>
#include <unordered_set>

#include "engine/core/log.h"
#include "framework/core/type_name.h"

namespace fw {

const std::string& ProcedureBase::name() const {
    // Built on first use, because typeid in the base constructor would not yet see the derived
    // class.
    if (name_.empty()) name_ = short_type_name(typeid(*this));
    return name_;
}

void ProcedureBase::ChangeState(ProcedureOwner& fsm, std::string_view procedure_name) {
    if (ProcedureBase* next = fsm.get_state(procedure_name))
        fsm.change_state(*next);
    else
        log_unknown_state(fsm, procedure_name);
}

void ProcedureBase::log_unknown_state(ProcedureOwner& fsm, std::string_view type_name) {
    engine::log_error(engine::format_message(
        "FSM '{0}' can not change state to '{1}' which is not exist.", {fsm.name(), type_name}));
}

Fsm::Fsm(std::string name, std::vector<std::unique_ptr<ProcedureBase>> procedures)
    : name_(std::move(name)) {
    std::unordered_set<std::type_index> types;
    std::unordered_set<std::string> names;
    for (auto& p : procedures) {
        if (!p) continue;
        const ProcedureBase& procedure = *p;
        // Names are checked as well as types, since classes in different namespaces can share a
        // short name, and lookup by name needs one match.
        if (!types.insert(typeid(procedure)).second || !names.insert(p->name()).second) {
            engine::log_error(engine::format_message(
                "FSM '{0}' has the procedure '{1}' twice; the second one is dropped.",
                {name_, p->name()}));
            continue;
        }
        states_.push_back(std::move(p));
    }
    // Runs after the whole list is stored, so an init hook can already find any other procedure.
    for (auto& p : states_) p->on_init(*this);
}

Fsm::~Fsm() {
    shutdown();
}

const std::string& Fsm::current_state_name() const {
    static const std::string kNone;
    return current_ ? current_->name() : kNone;
}

ProcedureBase* Fsm::get_state(std::string_view procedure_name) const {
    for (auto& p : states_)
        if (p->name() == procedure_name) return p.get();
    return nullptr;
}

bool Fsm::start(std::string_view procedure_name) {
    ProcedureBase* first = get_state(procedure_name);
    if (!first) {
        engine::log_error(engine::format_message(
            "FSM '{0}' can not start in state '{1}' which is not exist.", {name_, procedure_name}));
        return false;
    }
    return start_state(*first);
}

bool Fsm::start_state(ProcedureBase& first) {
    if (started_ || shut_down_) {
        engine::log_error(
            engine::format_message("FSM '{0}' is running, can not start again.", {name_}));
        return false;
    }
    started_ = true;
    // Set before the enter hook, so that hook may itself call ChangeState.
    current_ = &first;
    current_time_ = 0;
    first.on_enter(*this);
    return true;
}

void Fsm::change_state(ProcedureBase& next) {
    if (!current_ || shut_down_ || leaving_for_shutdown_) {
        engine::log_warning(engine::format_message(
            "FSM '{0}' is not running; the change to '{1}' is ignored.", {name_, next.name()}));
        return;
    }
    // The leave hook still sees the old procedure as current, with its elapsed time; both change
    // only afterwards.
    current_->on_leave(*this, false);
    current_ = &next;
    current_time_ = 0;
    next.on_enter(*this);
}

void Fsm::update(float elapse_seconds, float real_elapse_seconds) {
    if (!current_ || shut_down_) return;
    current_time_ += elapse_seconds;
    current_->on_update(*this, elapse_seconds, real_elapse_seconds);
}

void Fsm::shutdown() {
    if (shut_down_ || leaving_for_shutdown_) return;  // a shutdown from the final leave
    // Set before the final leave, so a state change or second shutdown requested from that hook is
    // ignored.
    leaving_for_shutdown_ = true;
    if (current_) current_->on_leave(*this, true);
    shut_down_ = true;
    current_ = nullptr;
    current_time_ = 0;
    for (auto& p : states_) p->on_destroy(*this);
    // Cleared last, so the leave and destroy hooks can still read the data.
    data_.clear();
}

}  // namespace fw
