#pragma once
// The framework's base services: game pause and speed, the editor flags, and shutdown.
//
// Game speed is the world's time scale: pause_game() sets it to 0 and remembers the speed
// before; resume_game() brings that speed back. Setting a speed while paused unpauses.
//
// Shutdown only records the request and runs the current procedure's leave with
// is_shutdown = true; the program's main loop reads shutdown_type() and acts: Restart
// builds a clean framework again (back to the entrance procedure), Quit ends the program,
// None stops the framework and leaves the program running. The first request wins; later
// ones are ignored until the framework is rebuilt.
//
// World service fw::BaseComponent while alive.
#include "engine/core/component.h"
#include "framework/core/localization.h"

namespace fw {

enum class ShutdownType { None = 0, Restart = 1, Quit = 2 };

class BaseComponent : public engine::Component {
  public:
    BaseComponent();
    ~BaseComponent() override;

    // Template fields: "editor_resource_mode" (bool), "editor_language" (a language name).
    // Editor resource mode: the game reads the development assets directly (no packaged or
    // updatable resources).
    bool editor_resource_mode = false;
    // The language the development editor shows; used instead of the stored one there.
    Language editor_language = Language::Unspecified;

    bool is_game_paused() const;
    // Time scale 0; the speed before is kept for resume. No effect when already paused.
    void pause_game();
    // Back to the speed before the pause. No effect when not paused.
    void resume_game();
    // The time scale (1 normal, 0 paused).
    float game_speed() const;
    // Negative speeds are taken as 0.
    void set_game_speed(float speed);
    bool is_normal_game_speed() const { return game_speed() == 1.f; }
    void reset_normal_game_speed() { set_game_speed(1.f); }

    // Records the request (once) and runs the current procedure's leave with the shutdown
    // flag, through the procedure component (world service) when there is one.
    void shutdown(ShutdownType type);
    bool shutdown_requested() const { return shutdown_requested_; }
    ShutdownType shutdown_type() const { return shutdown_type_; }

  protected:
    void on_created() override;
    void on_destroy() override;

  private:
    float speed_before_pause_ = 1.f;
    bool shutdown_requested_ = false;
    ShutdownType shutdown_type_ = ShutdownType::None;
};

}  // namespace fw
