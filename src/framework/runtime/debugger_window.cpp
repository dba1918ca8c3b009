/*
 * Draws a Dear ImGui window over the current GL frame, showing a view's figures, its controls and
 * recent log lines. SDL events reach it through an event watch and log lines through a sink, both
 * registered with the object's raw pointer and undone in the destructor. It has an ImGui context
 * of its own, and each entry point makes that current and then puts back the previous one, so
 * other ImGui use is not disturbed.
 */
#include "framework/runtime/debugger_window.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

namespace fw {

std::unique_ptr<DebuggerWindow> DebuggerWindow::create_for_current_context() {
    // Headless runs end here, before the GL queries, which need SDL's video part.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return nullptr;
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GLContext gl = SDL_GL_GetCurrentContext();
    if (!window || !gl) return nullptr;

    auto w = std::unique_ptr<DebuggerWindow>(new DebuggerWindow());
    w->sdl_window_ = window;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    w->context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(w->context_);
    ImGui::GetIO().IniFilename = nullptr;  // nothing written next to the program
    ImGui::StyleColorsDark();
    w->sdl_ready_ = ImGui_ImplSDL2_InitForOpenGL(window, gl);
    // The two ready flags record how far the start got, so the destructor shuts down only the
    // backends that started.
    w->gl_ready_ = w->sdl_ready_ && ImGui_ImplOpenGL3_Init("#version 300 es");
    ImGui::SetCurrentContext(previous);
    if (!w->gl_ready_) {
        engine::log_error("Debugger window: Dear ImGui cannot start on this GL context");
        return nullptr;  // the destructor undoes what started
    }
    // Registered only after both backends are ready, since the handler feeds events straight to
    // the SDL backend.
    SDL_AddEventWatch(&DebuggerWindow::on_sdl_event, w.get());
    DebuggerWindow* self = w.get();
    w->log_sink_ = engine::add_log_sink([self](engine::LogLevel level, std::string_view text) {
        std::lock_guard lock(self->log_mutex_);
        self->log_.push_back({level, std::string(text)});
        // Drops the oldest line after each append, so the log holds at most kLogLines.
        if (self->log_.size() > kLogLines) self->log_.pop_front();
    });
    return w;
}

DebuggerWindow::~DebuggerWindow() {
    // The sink and the event watch go before the context and the log they use.
    if (log_sink_) engine::remove_log_sink(log_sink_);
    if (gl_ready_) SDL_DelEventWatch(&DebuggerWindow::on_sdl_event, this);
    if (!context_) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context_);
    if (gl_ready_) ImGui_ImplOpenGL3_Shutdown();
    if (sdl_ready_) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context_);
    // If this context was the current one it has just been destroyed, so null is set rather than a
    // dangling pointer.
    ImGui::SetCurrentContext(previous == context_ ? nullptr : previous);
}

int DebuggerWindow::on_sdl_event(void* self, SDL_Event* event) {
    auto* w = static_cast<DebuggerWindow*>(self);
    // While the debugger is off, events are not queued into ImGui, where no frame would consume
    // them.
    if (!w->listening_) return 0;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(w->context_);
    ImGui_ImplSDL2_ProcessEvent(event);
    ImGui::SetCurrentContext(previous);
    return 0;
}

void DebuggerWindow::draw(const DebuggerView& view) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context_);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::GetIO().FontGlobalScale = view.window_scale;
    ImGui::NewFrame();

    ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(420, 360), ImGuiCond_FirstUseEver);
    bool open = true;
    if (ImGui::Begin("Debugger", &open)) {
        // A zero frame time shows 0 fps instead of dividing by zero; 0.016 s shows as 62.5 fps
        // (16.00 ms).
        const float fps = view.frame_seconds > 0 ? 1.f / view.frame_seconds : 0.f;
        ImGui::Text("%.1f fps (%.2f ms), frame %llu", fps, view.frame_seconds * 1000.f,
                    static_cast<unsigned long long>(view.frame_count));
        ImGui::Text("game time %.2f s, real time %.2f s", view.game_time, view.real_time);
        ImGui::Text("nodes %zu", view.node_count);
        ImGui::Text("procedure %s", view.procedure.empty() ? "-" : view.procedure.c_str());
        if (view.can_pause) {
            bool paused = view.paused;
            // ImGui edits the local copy and returns true only in the frame of a change, so the
            // callback is not run every frame.
            if (ImGui::Checkbox("pause", &paused) && view.set_paused) view.set_paused(paused);
            float speed = view.time_scale;
            ImGui::SameLine();
            if (ImGui::SliderFloat("speed", &speed, 0.f, 4.f, "%.2f") && view.set_speed)
                view.set_speed(speed);
        }
        ImGui::Separator();
        ImGui::BeginChild("log");
        {
            // The sink appends under the same mutex, so the list cannot change while it is walked.
            std::lock_guard lock(log_mutex_);
            for (const LogLine& line : log_) {
                const ImVec4 colour = line.level == engine::LogLevel::Error ? ImVec4(1, .4f, .4f, 1)
                                      : line.level == engine::LogLevel::Warning
                                          ? ImVec4(1, .85f, .3f, 1)
                                          : ImVec4(.85f, .85f, .85f, 1);
                // The text goes through "%s" because a log line may itself hold percent signs.
                ImGui::TextColored(colour, "%s", line.text.c_str());
            }
        }
        // Follows new lines only while the view is already at the bottom; a reader who has
        // scrolled up keeps their place.
        if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.f);
        ImGui::EndChild();
    }
    // End() is due even when Begin() returned false for a collapsed window, so it stands outside
    // the if.
    ImGui::End();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    ImGui::SetCurrentContext(previous);
    // The close button clears open; the callback runs last, once the frame is finished and the
    // previous context is back.
    if (!open && view.close) view.close();
}

}  // namespace fw
