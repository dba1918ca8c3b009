/*
 * Opens SDL video, a window and a GLES context in that order, and closes them in reverse. create
 * builds the object step by step, so an early return lets the destructor release whatever exists
 * so far. The size queries ask SDL each time, and update_screen passes the result on to the shared
 * Screen.
 */
#include "engine/sdl/window.h"

#include <SDL.h>

#include "engine/core/log.h"
#include "engine/core/screen.h"

namespace engine {

std::unique_ptr<SdlWindow> SdlWindow::create(const WindowOptions& o) {
    // The driver is chosen while video initialises, so the hint has to come first.
    if (o.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log_error(std::string("SDL video does not start: ") + SDL_GetError());
        return nullptr;
    }
    // GL attributes apply to windows and contexts created afterwards, so they are set before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // From here on the object owns the video subsystem. The constructor is private, which rules
    // out std::make_unique.
    auto w = std::unique_ptr<SdlWindow>(new SdlWindow());
    // The running driver is asked, not the option, because the environment can select offscreen
    // too.
    const char* driver = SDL_GetCurrentVideoDriver();
    w->offscreen_ = driver && std::string(driver) == "offscreen";
    w->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  o.width, o.height, flags);
    if (!w->window_) {
        log_error(std::string("SDL window does not open: ") + SDL_GetError());
        return nullptr;  // the destructor quits the video subsystem
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        log_error(std::string("GLES 3.0 context does not start: ") + SDL_GetError());
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window_, w->context_);
    // Offscreen frames go as fast as the CPU allows; a window waits for the display.
    if (!w->offscreen_ && o.vsync && SDL_GL_SetSwapInterval(1) != 0)
        log_warning(std::string("No vsync: ") + SDL_GetError());
    if (w->offscreen_) SDL_GL_SetSwapInterval(0);
    log_info("Window " + std::to_string(w->drawable_width()) + "x" +
             std::to_string(w->drawable_height()) + " on " + (driver ? driver : "?"));
    return w;
}

SdlWindow::~SdlWindow() {
    // The context goes before its window. Either may be null after a failed create, but video was
    // started by the time an object exists, so it is quit regardless.
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int SdlWindow::drawable_width() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int SdlWindow::drawable_height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

void SdlWindow::update_screen(Screen& screen) const {
    int w = drawable_width(), h = drawable_height();
    // A zero size is ignored, so the screen keeps its last usable one, and an unchanged size
    // causes no resize.
    if (w > 0 && h > 0 && (w != screen.width || h != screen.height)) screen.resize(w, h);
}

void SdlWindow::swap() {
    SDL_GL_SwapWindow(window_);
}

}  // namespace engine
