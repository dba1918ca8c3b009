#pragma once
// The procedure manager and the state-machine manager, components of the framework root.
//
// ProcedureComponent owns the game's procedure state machine. Whoever builds the framework
// (the app, or a test) hands it the procedure instances and the entrance procedure before
// the first frame:
//   procedures.set_procedures(make_game_procedures(), "LunchProcedure");
// The machine is built (every on_init) and the entrance entered at the first procedures
// system run (Phase::Framework, order 20), so every component of the launch scene has
// started before any procedure runs; start() does it at once. Each frame the system
// updates the current procedure with the frame's game and real seconds. shutdown() runs
// the current procedure's leave with is_shutdown = true; destroying the component does the
// same when no shutdown happened before.
//
// FsmComponent is the state-machine manager: it lists the live state machines by name; the
// procedure machine registers itself there as "Procedure" while it lives.
//
// Both register themselves as world services (fw::ProcedureComponent, fw::FsmComponent)
// while they live.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/world.h"
#include "framework/core/procedure.h"

namespace fw {

// The name the procedure machine is listed under in FsmComponent.
inline constexpr std::string_view kProcedureFsmName = "Procedure";

class ProcedureComponent : public engine::Component {
  public:
    ProcedureComponent();
    ~ProcedureComponent() override;

    // Sets the procedures and the entrance's class name. Only before the machine is built;
    // later calls are ignored with a warning.
    void set_procedures(std::vector<std::unique_ptr<ProcedureBase>> procedures,
                        std::string entrance_procedure);
    template <class T>
    void set_procedures(std::vector<std::unique_ptr<ProcedureBase>> procedures) {
        set_entrance_type_ = [](Fsm& fsm) { return fsm.start<T>(); };
        set_procedures(std::move(procedures), std::string());
    }
    // The entrance's class name (also a template field, "entrance_procedure").
    std::string entrance_procedure;

    // Builds the machine and enters the entrance now (once). False with an error line when
    // no procedures were set or the entrance is not among them.
    bool start();
    bool is_started() const { return fsm_ != nullptr; }

    // The state machine (null before start()).
    Fsm* fsm() const { return fsm_.get(); }
    ProcedureBase* current_procedure() const { return fsm_ ? fsm_->current_state() : nullptr; }
    // Game seconds since the current procedure was entered (0 before start).
    float current_procedure_time() const { return fsm_ ? fsm_->current_state_time() : 0.f; }
    template <class T>
    T* get_procedure() const {
        return fsm_ ? fsm_->get_state<T>() : nullptr;
    }
    template <class T>
    bool has_procedure() const {
        return get_procedure<T>() != nullptr;
    }

    // Runs the current procedure's leave with is_shutdown = true; no more updates follow.
    void shutdown();
    bool is_shut_down() const { return fsm_ && fsm_->is_shut_down(); }

  protected:
    void on_created() override;
    void on_destroy() override;

  private:
    void tick();

    std::vector<std::unique_ptr<ProcedureBase>> pending_;
    std::function<bool(Fsm&)> set_entrance_type_;
    std::unique_ptr<Fsm> fsm_;
    bool start_failed_ = false;
    engine::World::SystemId system_ = 0;
};

class FsmComponent : public engine::Component {
  public:
    // Lists `fsm` under its name (replacing another of the same name). Not owned.
    void add_fsm(Fsm& fsm);
    // Removes the entry when it is this very machine.
    void remove_fsm(const Fsm& fsm);
    Fsm* get_fsm(std::string_view name) const;
    bool has_fsm(std::string_view name) const { return get_fsm(name) != nullptr; }
    // The procedure machine, or null.
    Fsm* procedure_fsm() const { return get_fsm(kProcedureFsmName); }
    size_t count() const { return fsms_.size(); }
    std::vector<Fsm*> all_fsms() const { return fsms_; }

  protected:
    void on_created() override;
    void on_destroy() override;

  private:
    std::vector<Fsm*> fsms_;
};

}  // namespace fw
