// The service rules of docs/ARCHITECTURE.md ("Services"): game code reaches the framework's
// managers and the game's own services only through GF, never as world services or node
// components of its own finding, and keeps no pointer to one in a class member (GF's
// accessors are the one place that knows when a manager has gone); engine, framework and
// SDK code never name GF. Engine-level services (renderer, physics, tweens, UI system,
// input, audio, vibration, the data folder, the ad network) stay world services. A failure
// names the file, the line and the rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "architecture/source_tree.h"

namespace fs = std::filesystem;

namespace {

// The managers and game services: the framework's components and the game's three.
constexpr const char* kManager =
    R"(\s*(?:fw::\w+Component|(?:game::)?(?:UserDataComponent|ADComponent|BuiltinViewComponent))\s*)";

struct ServiceRule {
    std::regex pattern;
    const char* what;
};

// A source line without its // comment (quoted text is rare enough here to be left alone).
std::string CodeOf(const std::string& line) {
    const size_t comment = line.find("//");
    return comment == std::string::npos ? line : line.substr(0, comment);
}

// Every breach below `src`, one line each: "src/FILE:LINE: RULE".
std::vector<std::string> ServiceViolations(const fs::path& src) {
    const std::string manager = kManager;
    const std::vector<ServiceRule> game = {
        {std::regex("service<" + manager + ">"), "reaches a manager as a world service; use GF"},
        {std::regex("get_component<" + manager + ">"), "finds a manager on a node; use GF"},
    };
    const std::vector<ServiceRule> gameHeaders = {
        {std::regex(R"(^\s*(?:const\s+)?)" + manager + R"(\*\s*m?\w+\s*(?:=|;|\{))"),
         "keeps a manager pointer as a member; ask GF at each use"},
    };
    const std::vector<ServiceRule> lower = {
        {std::regex(R"(\bGF\b)"), "names GF; only the game knows its service root"},
    };
    std::vector<std::string> out;
    for (const fs::path& file : source_tree::FilesBelow(src)) {
        const std::string rel = fs::relative(file, src).generic_string();
        std::vector<const ServiceRule*> rules;
        if (rel.rfind("game/", 0) == 0 && rel.rfind("game/core/gf.", 0) != 0) {
            for (const ServiceRule& r : game) rules.push_back(&r);
            if (file.extension() == ".h")
                for (const ServiceRule& r : gameHeaders) rules.push_back(&r);
        } else if (rel.rfind("engine/", 0) == 0 || rel.rfind("framework/", 0) == 0 ||
                   rel.rfind("sdk/", 0) == 0 || rel.rfind("tween/", 0) == 0) {
            for (const ServiceRule& r : lower) rules.push_back(&r);
        }
        if (rules.empty()) continue;
        std::ifstream in(file);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            const std::string code = CodeOf(line);
            for (const ServiceRule* r : rules)
                if (std::regex_search(code, r->pattern))
                    out.push_back("src/" + rel + ":" + std::to_string(number) + ": " + r->what);
        }
    }
    return out;
}

TEST(ServiceRules, GameCodeReachesManagersOnlyThroughGF) {
    const std::vector<std::string> found = ServiceViolations(fs::path(PP_SOURCE_DIR) / "src");
    EXPECT_TRUE(found.empty()) << source_tree::Report(found);
}

// The check itself, over a small tree: each rule once broken, next to what it allows.
TEST(ServiceRules, BreachesNameTheFileTheLineAndTheRule) {
    const source_tree::SmallTree tree("service_rules_tree");
    auto write = [&](const std::string& path, const std::string& text) { tree.Write(path, text); };
    write("game/ui/form.cpp",
          "auto* t = world().service<tween::TweenManager>();\n"
          "auto* ui = world().service<fw::UIComponent>();  // not this\n"
          "// world().service<fw::UIComponent>() in a comment is fine\n"
          "auto* u = node().get_component<UserDataComponent>();\n"
          "auto* s = GF::Setting();\n");
    write("game/ui/form.h",
          "    fw::UIComponent* mUi = nullptr;\n"
          "    void Open(fw::UIComponent& ui);\n"
          "    sdk::AdNetwork* mNetwork = nullptr;\n");
    write("game/core/gf.cpp", "return self.world().service<fw::UIComponent>();\n");
    write("framework/ui/ui_component.cpp", "// GFX\nGF::UI();\n");
    write("app/session.cpp", "game::GF::UI();\n");
    const std::vector<std::string> found = ServiceViolations(tree.root());
    const std::vector<std::string> expected = {
        "src/framework/ui/ui_component.cpp:2: names GF; only the game knows its service root",
        "src/game/ui/form.cpp:2: reaches a manager as a world service; use GF",
        "src/game/ui/form.cpp:4: finds a manager on a node; use GF",
        "src/game/ui/form.h:1: keeps a manager pointer as a member; ask GF at each use",
    };
    EXPECT_EQ(found, expected);
}

}  // namespace
