// The include rules of docs/ARCHITECTURE.md: which module's files may include which
// module's headers. Every #include "..." line below src/ is checked; a file may include
// its own module and the modules its module may use (those they use in turn included).
// Engine and framework never include game headers; the game reaches everything else
// through src/platform/. A failure names the file, the line and what it may include.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "architecture/source_tree.h"

namespace fs = std::filesystem;

namespace {

// Module folder (below src/) -> the folders its files may include, its own among them.
// Empty: any (the platform headers and the app wire everything together).
const std::map<std::string, std::vector<std::string>>& Rules() {
    static const std::map<std::string, std::vector<std::string>> rules = [] {
        const std::vector<std::string> core = {"engine/core"};
        auto with = [](std::vector<std::string> a, std::initializer_list<const char*> more) {
            a.insert(a.end(), more.begin(), more.end());
            return a;
        };
        const auto render = with(core, {"engine/render"});
        const auto framework_core = with(core, {"tween", "framework/core"});
        const auto runtime = with(framework_core, {"framework/runtime"});
        return std::map<std::string, std::vector<std::string>>{
            {"engine/core", core},
            {"engine/render", render},
            {"engine/sdl", with(render, {"engine/sdl"})},
            {"engine/ui", with(render, {"engine/ui"})},
            {"engine/audio", with(core, {"engine/audio"})},
            {"engine/physics", with(core, {"engine/physics"})},
            {"tween", with(core, {"tween"})},
            {"framework/core", framework_core},
            {"framework/runtime", runtime},
            {"framework/ui", with(runtime, {"engine/render", "engine/ui", "framework/ui"})},
            {"framework/sound", with(runtime, {"engine/audio", "framework/sound"})},
            {"sdk", with(runtime, {"engine/render", "engine/ui", "sdk"})},
            {"game", {"game", "platform"}},
            {"platform", {}},
            {"app", {}},
        };
    }();
    return rules;
}

// The module of a path below src/ ("engine/ui/text.h" -> "engine/ui"); "" for none.
std::string ModuleOf(const std::string& path) {
    std::string best;
    for (const auto& [module, allowed] : Rules())
        if (path.rfind(module + "/", 0) == 0 && module.size() > best.size()) best = module;
    return best;
}

// Every breach of the rules in the source tree `src`, one line each: "FILE:LINE: ...".
std::vector<std::string> Violations(const fs::path& src) {
    static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<std::string> out;
    for (const fs::path& file : source_tree::FilesBelow(src)) {
        const std::string rel = fs::relative(file, src).generic_string();
        const std::string module = ModuleOf(rel);
        if (module.empty()) {
            out.push_back("src/" + rel + ": belongs to no module of the include rules");
            continue;
        }
        const std::vector<std::string>& allowed = Rules().at(module);
        std::ifstream in(file);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string target = m[1];
            const std::string target_module = ModuleOf(target);
            const bool ok = allowed.empty() ? target_module != "game" || module != "platform"
                                            : std::find(allowed.begin(), allowed.end(),
                                                        target_module) != allowed.end();
            if (ok) continue;
            std::string may;
            for (const std::string& a : allowed) may += (may.empty() ? "" : ", ") + a + "/";
            out.push_back("src/" + rel + ":" + std::to_string(number) + ": includes \"" + target +
                          "\"; " + module + " may include " +
                          (allowed.empty() ? std::string("anything but game/") : may));
        }
    }
    return out;
}

TEST(IncludeRules, EverySourceIncludesOnlyWhatItsModuleMayUse) {
    const std::vector<std::string> found = Violations(fs::path(PP_SOURCE_DIR) / "src");
    EXPECT_TRUE(found.empty()) << source_tree::Report(found);
}

// The check itself: a small tree with an allowed include, a forbidden one, a game header
// from the platform headers, and a folder the rules do not know.
TEST(IncludeRules, BreachesNameTheFileTheLineAndWhatItMayInclude) {
    const source_tree::SmallTree tree("include_rules_tree");
    auto write = [&](const std::string& path, const std::string& text) { tree.Write(path, text); };
    write("engine/ui/text.cpp",
          "#include \"engine/ui/text.h\"\n#include <vector>\n#include \"engine/render/mesh.h\"\n");
    write("engine/core/node.cpp", "// node\n  #  include \"game/core/gf.h\"\n");
    write("platform/ads.h", "#include \"sdk/ad_network.h\"\n#include \"game/ads/x.h\"\n");
    write("tools/x.cpp", "int x;\n");
    const std::vector<std::string> found = Violations(tree.root());
    const std::vector<std::string> expected = {
        "src/engine/core/node.cpp:2: includes \"game/core/gf.h\"; engine/core may include "
        "engine/core/",
        "src/platform/ads.h:2: includes \"game/ads/x.h\"; platform may include anything but "
        "game/",
        "src/tools/x.cpp: belongs to no module of the include rules",
    };
    EXPECT_EQ(found, expected);
}

}  // namespace
