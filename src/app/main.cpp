// parkpilot: the game's program. See app/options.h for the command line.
#include <cstdio>

#include "app/app.h"
#include "app/options.h"

int main(int argc, char** argv) {
    const std::string program = argc > 0 ? argv[0] : "parkpilot";
    // Skips the program name: with argc 3 the range holds argv[1] and argv[2]. With argc 0 nothing
    // is skipped, so the range is empty instead of ending before it starts.
    const app::ParsedOptions parsed = app::parse_options({argv + (argc > 0 ? 1 : 0), argv + argc});
    if (!parsed.ok()) {
        std::fprintf(stderr, "parkpilot: %s\n\n%s", parsed.error.c_str(),
                     app::usage_text(program).c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(app::usage_text(program).c_str(), stdout);
        return 0;
    }
    app::App game(parsed.options);
    return game.run();
}
