#pragma once
// The menu and level play procedures with quiet enter, update and leave steps: a form test
// makes one of them current, and their own operations (the level's Restart and
// ToMenuProcedure) run as in the game, but entering opens no screen and shows no level.
#include "game/flow/game_procedure.h"
#include "game/flow/menu_procedure.h"

namespace game_test {

class QuietMenu : public game::MenuProcedure {
  public:
    int enters = 0;
    void on_enter(fw::ProcedureOwner&) override { ++enters; }
    void on_update(fw::ProcedureOwner&, float, float) override {}
    void on_leave(fw::ProcedureOwner&, bool) override {}
};

class QuietLevel : public game::GameProcedure {
  public:
    int enters = 0;
    void on_enter(fw::ProcedureOwner&) override { ++enters; }
    void on_leave(fw::ProcedureOwner&, bool) override {}
};

// A procedure machine of the two on `procedures`, started in the menu.
inline bool StartQuietProcedures(fw::ProcedureComponent& procedures) {
    std::vector<std::unique_ptr<fw::ProcedureBase>> list;
    list.push_back(std::make_unique<QuietMenu>());
    list.push_back(std::make_unique<QuietLevel>());
    procedures.set_procedures(std::move(list), "QuietMenu");
    return procedures.start();
}

}  // namespace game_test
