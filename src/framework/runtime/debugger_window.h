#pragma once
// The in-game debugger window: Dear ImGui over its SDL2 and OpenGL3 backends, drawn into
// the GL context current on the main thread (the game window's). It shows the clocks and
// frame rate, the current procedure, pause and game speed controls, and the newest log
// lines.
//
// Backend checklist: init (ImGui context, SDL2 for OpenGL, OpenGL3 with GLSL ES 3.00),
// events (an SDL event watch feeds the window while it is shown), new frame, render,
// shutdown. One window per process: it owns an ImGui context and sets it current while it
// works. Main thread only.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/log.h"

struct SDL_Window;
struct ImGuiContext;
union SDL_Event;

namespace engine {
class World;
}

namespace fw {

// What the window shows and the actions it offers, filled by the debugger component.
struct DebuggerView {
    float window_scale = 1.f;
    double game_time = 0, real_time = 0;
    float frame_seconds = 0;  // real seconds of the last frame
    float time_scale = 1;
    uint64_t frame_count = 0;
    size_t node_count = 0;
    std::string procedure;  // the current procedure's name, "" when none
    bool can_pause = false;
    bool paused = false;
    std::function<void(bool pause)> set_paused;
    std::function<void(float speed)> set_speed;
    std::function<void()> close;  // the window's own close button
};

class DebuggerWindow {
  public:
    // A window on the GL context current on this thread, or null (and nothing started)
    // when there is no SDL window with a current GL context, e.g. headless.
    static std::unique_ptr<DebuggerWindow> create_for_current_context();
    ~DebuggerWindow();
    DebuggerWindow(const DebuggerWindow&) = delete;
    DebuggerWindow& operator=(const DebuggerWindow&) = delete;

    // Draws one frame of the window over what was rendered.
    void draw(const DebuggerView& view);
    // Whether SDL events go to the window (only while it is shown).
    void set_listening(bool listening) { listening_ = listening; }

    // The newest log lines, kept since the window started (thread-safe).
    static constexpr size_t kLogLines = 200;

  private:
    DebuggerWindow() = default;
    static int on_sdl_event(void* self, SDL_Event* event);

    SDL_Window* sdl_window_ = nullptr;
    ImGuiContext* context_ = nullptr;
    bool sdl_ready_ = false, gl_ready_ = false;
    bool listening_ = false;
    int log_sink_ = 0;
    struct LogLine {
        engine::LogLevel level;
        std::string text;
    };
    std::mutex log_mutex_;
    std::deque<LogLine> log_;
};

}  // namespace fw
