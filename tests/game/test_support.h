#pragma once
// Shared helpers of the game tests: a log capture, a temporary folder, shipped asset
// texts, and a world with the framework components the game's core needs on one root node.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/core/gf.h"
#include "game/core/user_data_component.h"
#include "platform/engine.h"
#include "platform/framework.h"

namespace game_test {

// Records every log line while alive. Lines may come from worker threads: they are
// recorded one at a time, and Has/HasPrefix read under the same lock.
class LogCapture {
  public:
    LogCapture() {
        id_ = engine::add_log_sink([this](engine::LogLevel l, std::string_view m) {
            std::lock_guard lock(mutex_);
            lines.emplace_back(l, std::string(m));
        });
    }
    ~LogCapture() { engine::remove_log_sink(id_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool Has(engine::LogLevel level, const std::string& message) const {
        std::lock_guard lock(mutex_);
        for (auto& [l, m] : lines)
            if (l == level && m == message) return true;
        return false;
    }
    bool HasPrefix(engine::LogLevel level, const std::string& prefix) const {
        std::lock_guard lock(mutex_);
        for (auto& [l, m] : lines)
            if (l == level && m.rfind(prefix, 0) == 0) return true;
        return false;
    }
    std::vector<std::pair<engine::LogLevel, std::string>> lines;

  private:
    mutable std::mutex mutex_;
    int id_ = 0;
};

// A fresh folder below the system's temporary folder, removed with the object.
class TempFolder {
  public:
    TempFolder() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("parkpilot-game-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string path() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

// The text of a shipped asset, `relative` to the repository's assets folder; empty when
// it cannot be read.
inline std::string ReadShipped(const std::string& relative) {
    std::ifstream in(std::string(PP_SOURCE_DIR) + "/assets/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline const char* kTestConfig =
    "#\tName\tType\tValue\n"
    "\tDEFAULT_COINS\tint\t200\n"
    "\tAD2MONEY_BASE\tint\t100\n"
    "\tAD2MONEY_EXT\tint\t50\n"
    "\tAD2MONEY_LV_MAX\tint\t10\n";

// The program's service root on a test's framework root node, as the launch scene has it:
// a real GF (added last when the node has none) started by a frame of no length. Game code
// then reaches the node's managers through GF as in the program; managers added later are
// seen too, since GF follows the world's services.
inline game::GF& StartGF(engine::World& world, engine::Node& framework) {
    auto* gf = framework.get_component<game::GF>();
    if (!gf) gf = &framework.add_component<game::GF>();
    world.frame(0);
    EXPECT_TRUE(gf->Started());
    EXPECT_EQ(game::GF::Instance(), gf);
    return *gf;
}

// A world with the framework's core components, the player data store and a started GF on
// one node.
// The assets are the repository's own (the shipped content).
struct GameWorld {
    engine::FileAssetSource assets{PP_SOURCE_DIR "/assets"};
    engine::World world;
    engine::Node* root = nullptr;
    fw::EventComponent* event = nullptr;
    fw::SettingComponent* setting = nullptr;
    fw::ConfigComponent* config = nullptr;
    fw::DataTableComponent* tables = nullptr;
    fw::DataNodeComponent* data_node = nullptr;
    fw::LocalizationComponent* localization = nullptr;
    game::UserDataComponent* user = nullptr;

    GameWorld() {
        world.set_assets(&assets);
        root = &world.create_node("Framework");
        event = &root->add_component<fw::EventComponent>();
        setting = &root->add_component<fw::SettingComponent>();
        config = &root->add_component<fw::ConfigComponent>();
        tables = &root->add_component<fw::DataTableComponent>();
        data_node = &root->add_component<fw::DataNodeComponent>();
        localization = &root->add_component<fw::LocalizationComponent>();
        user = &root->add_component<game::UserDataComponent>();
        StartGF(world, *root);
    }

    // A table of row type T parsed from `text` now; fails the test when it does not load.
    template <class T>
    void AddTable(const std::string& text) {
        auto* table = tables->CreateDataTable<T>();
        ASSERT_NE(table, nullptr);
        std::string error;
        ASSERT_TRUE(table->parse_text(text, {}, error)) << error;
    }
    void Frame() { world.frame(1.0 / 60); }
};

// Rows "\t{id}\t..." for ids first..last of a row type, built by `row(id)`.
template <class F>
std::string Rows(int first, int last, F row) {
    std::string text;
    for (int id = first; id <= last; ++id) text += row(id) + "\n";
    return text;
}

inline std::string CarRow(int id, int price = 100) {
    return "\t" + std::to_string(id) + "\t\tCars/Car" + std::to_string(id) + "\tVehicleEntity\t" +
           std::to_string(price) + "\t" + std::to_string(id) +
           "\tsteer\tcar\t1200\tEffect/WheelTrail\tEffect/"
           "SmokeTrail\t35\t1000\t2\t35000\t0.25\t4\t40";
}

inline std::string LevelRow(int id) {
    return "\t" + std::to_string(id) + "\t\tLevel" + std::to_string(id) + "\t100\t2,4,6";
}

}  // namespace game_test
