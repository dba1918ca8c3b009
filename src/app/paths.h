#pragma once
// Where the program finds its content and keeps the player's data by default.
#include <string>

namespace app {

// The per-user data folder: SDL's preference path for "ParkPilot" ($XDG_DATA_HOME/ParkPilot
// or ~/.local/share/ParkPilot on Linux), else ./ParkPilotData. Not created here.
std::string default_data_dir();

// The built assets next to the executable (<dir of the executable>/assets), else the source
// tree's assets/ folder. A folder counts when it holds the launch scene.
std::string default_assets_dir();

// True when `dir` holds the launch scene file.
bool has_launch_scene(const std::string& dir);

// Creates `dir` (and its parents) when missing. False (with `error`) when it cannot.
bool ensure_dir(const std::string& dir, std::string& error);

}  // namespace app
