#pragma once
// The procedure state machine: the game's phases (launch, preload, menu, level, result) are
// procedures, one current at a time. Hooks, in order of life:
//   on_init     once, when the machine is built (every procedure, in list order)
//   on_enter    when it becomes current
//   on_update   every frame while current, with game (scaled) and real elapsed seconds
//   on_leave    when another procedure takes over, or with is_shutdown on shutdown
//   on_destroy  once, when the machine is destroyed (after the final leave)
// A change of procedure runs the old one's leave and then the new one's enter, inside the
// ChangeState call. Procedures pass values to each other as procedure data (fsm.data()).
//
//   class MenuProcedure : public fw::ProcedureBase {
//       void on_update(fw::ProcedureOwner& fsm, float, float) override {
//           if (start_) ChangeState<GameProcedure>(fsm);
//       }
//   };
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/type_name.h"
#include "framework/core/variables.h"

namespace fw {

class ProcedureBase;

// The state machine that runs procedures. Built by ProcedureComponent; procedures reach it
// through the owner argument of their hooks.
class Fsm {
  public:
    // `procedures` must be non-empty, non-null and of distinct types and names.
    Fsm(std::string name, std::vector<std::unique_ptr<ProcedureBase>> procedures);
    ~Fsm();  // shuts down (runs the current leave) if that has not happened yet
    Fsm(const Fsm&) = delete;
    Fsm& operator=(const Fsm&) = delete;

    const std::string& name() const { return name_; }

    // Enters the first procedure; false (with an error line) when it is unknown or the
    // machine already runs or was shut down.
    bool start(std::string_view procedure_name);
    template <class T>
    bool start() {
        T* p = get_state<T>();
        return p && start_state(*p);
    }
    bool is_running() const { return current_ != nullptr; }
    bool is_shut_down() const { return shut_down_; }

    // The current procedure, or null before start and after shutdown.
    ProcedureBase* current_state() const { return current_; }
    const std::string& current_state_name() const;
    // Game seconds (scaled) since the current procedure was entered.
    float current_state_time() const { return current_time_; }

    template <class T>
    T* get_state() const {
        for (auto& p : states_)
            if (auto* t = dynamic_cast<T*>(p.get())) return t;
        return nullptr;
    }
    ProcedureBase* get_state(std::string_view procedure_name) const;
    template <class T>
    bool has_state() const {
        return get_state<T>() != nullptr;
    }
    size_t state_count() const { return states_.size(); }

    // Runs leave of the current procedure then enter of `next` (which may be the current
    // one). Ignored with a warning before start, after shutdown and during the final leave.
    void change_state(ProcedureBase& next);

    // Calls the current procedure's update. Seconds: game (scaled) and real.
    void update(float elapse_seconds, float real_elapse_seconds);
    // Runs the current procedure's leave with is_shutdown = true, then every destroy hook.
    // Idempotent.
    void shutdown();

    // Procedure data: named int, float, bool, text and object values shared by procedures.
    Variables& data() { return data_; }
    const Variables& data() const { return data_; }
    bool has_data(std::string_view name) const { return data_.has(name); }
    template <VariableType T>
    std::optional<T> get_data(std::string_view name) const {
        return data_.get<T>(name);
    }
    template <VariableType T>
    void set_data(std::string name, T value) {
        data_.set<T>(std::move(name), std::move(value));
    }
    void set_data(std::string name, const char* text) { data_.set(std::move(name), text); }
    bool remove_data(std::string_view name) { return data_.remove(name); }

  private:
    bool start_state(ProcedureBase& first);

    std::string name_;
    std::vector<std::unique_ptr<ProcedureBase>> states_;
    ProcedureBase* current_ = nullptr;
    float current_time_ = 0;
    bool started_ = false;
    bool shut_down_ = false;
    bool leaving_for_shutdown_ = false;
    Variables data_;
};

// The owner argument of procedure hooks (the game's spelling of the state machine).
using ProcedureOwner = Fsm;

class ProcedureBase {
  public:
    ProcedureBase() = default;
    ProcedureBase(const ProcedureBase&) = delete;
    ProcedureBase& operator=(const ProcedureBase&) = delete;
    virtual ~ProcedureBase() = default;

    // The class name without namespace ("GameProcedure"); used to find it by name.
    const std::string& name() const;

    virtual void on_init(ProcedureOwner& /*fsm*/) {}
    virtual void on_enter(ProcedureOwner& /*fsm*/) {}
    // elapse_seconds: game time (scaled, 0 while paused); real_elapse_seconds: real time.
    virtual void on_update(ProcedureOwner& /*fsm*/, float /*elapse_seconds*/,
                           float /*real_elapse_seconds*/) {}
    // is_shutdown: the framework is shutting down (no procedure follows).
    virtual void on_leave(ProcedureOwner& /*fsm*/, bool /*is_shutdown*/) {}
    virtual void on_destroy(ProcedureOwner& /*fsm*/) {}

  protected:
    // Changes the owner's current procedure to the one of type T (leave, then enter).
    // An unknown type logs an error and changes nothing.
    template <class T>
    void ChangeState(ProcedureOwner& fsm) {
        if (T* next = fsm.get_state<T>())
            fsm.change_state(*next);
        else
            log_unknown_state(fsm, short_type_name(typeid(T)));
    }
    void ChangeState(ProcedureOwner& fsm, std::string_view procedure_name);

  private:
    static void log_unknown_state(ProcedureOwner& fsm, std::string_view type_name);
    mutable std::string name_;
};

}  // namespace fw
