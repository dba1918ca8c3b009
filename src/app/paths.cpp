#include "app/paths.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLaunchScene = "MainGame/Scene/Launch.scene.json";

std::string take_sdl_string(char* s) {
    std::string out = s ? s : "";
    SDL_free(s);
    return out;
}

}  // namespace

std::string default_data_dir() {
    // An empty organisation keeps the folder at .../ParkPilot rather than .../Org/ParkPilot.
    std::string pref = take_sdl_string(SDL_GetPrefPath("", "ParkPilot"));
    if (!pref.empty()) {
        while (pref.size() > 1 && pref.back() == '/') pref.pop_back();
        return pref;
    }
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (fs::path(xdg) / "ParkPilot").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local/share/ParkPilot").string();
    return "ParkPilotData";
}

bool has_launch_scene(const std::string& dir) {
    std::error_code ec;
    return !dir.empty() && fs::is_regular_file(fs::path(dir) / kLaunchScene, ec);
}

std::string default_assets_dir() {
    const std::string base = take_sdl_string(SDL_GetBasePath());
    if (!base.empty()) {
        const std::string built = (fs::path(base) / "assets").string();
        if (has_launch_scene(built)) return built;
    }
    return (fs::path(PP_SOURCE_DIR) / "assets").string();
}

bool ensure_dir(const std::string& dir, std::string& error) {
    // The reason is the creation's own (no permission, a file in the way); the check after
    // it would only report that the folder is not there.
    std::error_code created, checked;
    fs::create_directories(dir, created);
    if (fs::is_directory(dir, checked)) return true;
    const std::error_code& reason = created ? created : checked;
    error = "cannot create the folder '" + dir + "'" + (reason ? ": " + reason.message() : "");
    return false;
}

}  // namespace app
