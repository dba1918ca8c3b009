#pragma once
// The SDL window and its OpenGL ES 3.0 context. In a window it is portrait by default
// (450x800, resizable, optionally fullscreen); with SDL_VIDEODRIVER=offscreen (or
// `offscreen` set) SDL gives an EGL context with no display (Mesa llvmpipe), so frames
// render and read back with no screen at all. One window per process; create it, use it
// and destroy it on the same thread.
#include <memory>
#include <string>

struct SDL_Window;

namespace engine {

struct Screen;

struct WindowOptions {
    std::string title = "ParkPilot";
    int width = 450;   // pixels
    int height = 800;  // pixels
    bool fullscreen = false;
    bool offscreen = false;  // use SDL's offscreen video driver (no display needed)
    bool vsync = true;
};

class SdlWindow {
  public:
    // Opens SDL video, the window and a current GLES 3 context. nullptr (with a logged
    // reason) when any of them fails; SDL is then shut down again.
    static std::unique_ptr<SdlWindow> create(const WindowOptions& options);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    SDL_Window* handle() const { return window_; }
    // Drawable size in pixels (may differ from the window size on high-DPI screens).
    int drawable_width() const;
    int drawable_height() const;
    // Writes the drawable size into the screen.
    void update_screen(Screen& screen) const;
    // Shows the frame drawn since the last swap.
    void swap();
    bool offscreen() const { return offscreen_; }

  private:
    SdlWindow() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool offscreen_ = false;
};

}  // namespace engine
