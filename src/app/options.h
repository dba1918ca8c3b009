#pragma once
// The program's command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace app {

enum class DisplayMode {
    Window,     // a real window, real time
    Headless,   // no window, GPU or audio device; virtual clock
    Offscreen,  // real rendering with SDL's offscreen driver, no display; virtual clock
};

// Levels FIRST to LAST of `--autoplay`; LAST 0 means the last level of the table.
// `cycles` (`--cycles N`): the range is played N times over (soak runs).
struct AutoplayRange {
    int first = 1;
    int last = 0;
    int cycles = 1;
};

struct Options {
    DisplayMode display = DisplayMode::Window;
    bool fullscreen = false;
    int width = 450;  // window (or offscreen frame) size in pixels
    int height = 800;
    bool help = false;
    std::optional<uint64_t> frames;  // quit cleanly after this many frames; none: run on
    std::string screenshot;          // PNG of the last frame ("" for none)
    std::string data_dir;            // "" for the platform's per-user folder
    std::string assets_dir;          // "" for the built assets
    // The update server (http:// or https://); "" for the environment's PP_UPDATE_URL or
    // the build's setting. With none the resources are packaged and nothing is requested.
    std::string update_url;
    engine::LogLevel log_level = engine::LogLevel::Info;
    std::optional<AutoplayRange> autoplay;  // the program plays itself
    // With autoplay: the car table id every level of the run is driven with (0: the
    // player's selected car). The player's selection and owned cars are left alone.
    int car = 0;
    std::string screens_dir;  // pictures of every screen ("" for none)
};

struct ParsedOptions {
    Options options;
    std::string error;  // "" when the line was valid
    bool ok() const { return error.empty(); }
};

// Parses the arguments after the program name. Values go as "--frames 120" or
// "--frames=120". Unknown options, missing or bad values and conflicting modes give an
// error text (the program prints it with the usage and exits with 2).
ParsedOptions parse_options(const std::vector<std::string>& args);

std::string usage_text(const std::string& program);

// True for an http:// or https:// address with something after the scheme.
bool is_update_url(const std::string& text);

}  // namespace app
