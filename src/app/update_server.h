#pragma once
// The choice of resource mode at launch: with an update server (game::Const::HotfixUrl,
// from --update-url, PP_UPDATE_URL or the build) the resources are updatable, downloads kept
// in the data folder; without one they stay packaged and nothing is requested.
#include <string>

namespace engine {
class World;
}

namespace app {

// The game reads the update server from the environment's PP_UPDATE_URL: an address from
// the command line (when not "") goes there; one that is not http or https is dropped with
// an error line, so that no update is looked for.
void choose_update_server(const std::string& from_command_line);

// Sets the launch scene's resource manager to updatable when an update server is set and it
// runs on packaged resources. The launch scene itself always comes from the package: it is
// on screen before any update is looked for.
void use_update_server(engine::World& world);

}  // namespace app
