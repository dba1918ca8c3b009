/*
 * Settles the update address in the process environment first, and later, once the launch scene is
 * loaded, switches its resource manager to match.
 */
#include "app/update_server.h"

#include <cstdlib>

#include "app/options.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "framework/runtime/resource_component.h"
#include "game/core/const.h"

namespace app {

void choose_update_server(const std::string& from_command_line) {
    // The final 1 lets the command line replace a value already in the environment. Reading the
    // variable back afterwards puts both sources through the same check.
    if (!from_command_line.empty()) setenv("PP_UPDATE_URL", from_command_line.c_str(), 1);
    const char* url = std::getenv("PP_UPDATE_URL");
    if (url && *url && !is_update_url(url)) {
        engine::log_error(
            std::string("PP_UPDATE_URL must be an http:// or https:// address, not '") + url +
            "'; no update is looked for");
        unsetenv("PP_UPDATE_URL");
    }
}

void use_update_server(engine::World& world) {
    auto* resources = world.service<fw::ResourceComponent>();
    if (!resources || resources->resource_mode() != fw::ResourceMode::Package) return;
    if (!game::Const::HasHotfixUrl()) return;
    resources->set_mode(fw::ResourceMode::Updatable);
    engine::log_info("Resources: updatable from '" + game::Const::HotfixUrl() +
                     "', downloads in '" + resources->read_write_folder() + "'");
}

}  // namespace app
