// Linked into every test program: the drivers and sanitizer settings every test runs with,
// whether it is started by ctest, by hand or by a debugger.
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) && defined(PP_TESTS_OPEN_GL)
#include <dlfcn.h>

#include <initializer_list>
#endif

namespace {
// SDL's offscreen video (a real GL context without a display) and silent audio, unless the
// caller chose others.
const bool kDriversChosen = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

#if defined(__SANITIZE_ADDRESS__) && defined(PP_TESTS_OPEN_GL)
// Mesa's software GL driver keeps a few allocations for the life of the process and is
// unloaded when the last context goes, before the leak check runs; the checker then cannot
// name the module and no suppression matches. Pinning the driver (RTLD_NODELETE; the later
// load by EGL gets the same object) keeps its name on those stacks.
const bool kGlDriverPinned = [] {
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                             "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so"}) {
        if (dlopen(path, RTLD_LAZY | RTLD_NODELETE)) return true;
    }
    return false;
}();
#endif
}  // namespace

// Read by LeakSanitizer in sanitizer builds (ignored otherwise): the GL driver's own
// allocations, which live until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\n"
           "leak:libLLVM-15.so\n"
           "leak:libEGL_mesa.so\n";
}
