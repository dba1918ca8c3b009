// Loading tables by name from assets: the "_" naming rule with its second table of a row
// type, the user data handed through, and the text forms that load or fail the whole table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/data/car_table.h"
#include "game/data/data_table_extension.h"
#include "game/data/level_table.h"
#include "test_support.h"

using namespace game;

namespace {

// Events and data tables over a temporary assets folder; records every load outcome.
struct TableWorld {
    // Declared before assets, which is built from its path, and before world, which keeps a
    // pointer to assets. Destruction runs in reverse, so the world goes first.
    game_test::TempFolder folder;
    engine::FileAssetSource assets{folder.path()};
    engine::World world;
    fw::EventComponent* events = nullptr;
    fw::DataTableComponent* tables = nullptr;
    std::vector<std::string> outcomes;  // "ok:<name>" or "fail:<name>", with the user data

    TableWorld() {
        world.set_assets(&assets);
        engine::Node& root = world.create_node("Framework");
        events = &root.add_component<fw::EventComponent>();
        tables = &root.add_component<fw::DataTableComponent>();
        // The pointer form of any_cast gives null instead of throwing when the user data is not an
        // int. An int 7 becomes "#7", anything else "#none".
        auto tag = [](const fw::UserData& u) {
            const int* i = std::any_cast<int>(&u);
            return i ? "#" + std::to_string(*i) : std::string("#none");
        };
        // Both handlers capture this, so a TableWorld must stay where it was built; copying or
        // moving it would leave them writing to the old object.
        events->subscribe(
            fw::LoadDataTableSuccessEventArgs::EventId,
            [this, tag](fw::EventSender, const fw::GameEventArgs& e) {
                // The subscription's event id decides the argument type, which is what makes the
                // static_cast valid.
                auto& a = static_cast<const fw::LoadDataTableSuccessEventArgs&>(e);
                outcomes.push_back("ok:" + a.data_table_asset_name + tag(a.user_data));
            });
        events->subscribe(
            fw::LoadDataTableFailureEventArgs::EventId,
            [this, tag](fw::EventSender, const fw::GameEventArgs& e) {
                auto& a = static_cast<const fw::LoadDataTableFailureEventArgs&>(e);
                outcomes.push_back("fail:" + a.data_table_asset_name + tag(a.user_data));
            });
    }
    void Write(const std::string& table, const std::string& text) {
        const auto p =
            std::filesystem::path(folder.path()) / "MainGame/DataTable" / (table + ".txt");
        std::filesystem::create_directories(p.parent_path());
        // Binary mode keeps CR and LF exactly as the case spells them. The temporary stream closes
        // at the end of the statement, so the text is on disk before a load starts.
        std::ofstream(p, std::ios::binary) << text;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(1.0 / 60);
    }
};

// Two "#" lines, which the loader skips as comments; they add nothing to the row counts expected
// below.
const std::string kHeader =
    "#\tId\t\tPfbName\tMaxBonus\tStarLimit\n#\tint\t\tstring\tint\tvector3\n";

}  // namespace

TEST(DataTableLoad, TextFormsThatLoadOrFailTheWholeTable) {
    struct Case {
        const char* what;
        std::string text;
        bool loads;
        // Zero for every failing case: rows read before the bad one must not remain.
        size_t rows;
    };
    // A line break ends a row, so one at the end of the text adds no empty row, while an empty
    // line between rows is parsed as a row and fails. CR LF, CR and LF all count as breaks.
    const Case cases[] = {
        {"plain rows", kHeader + "\t1\t\tLevel1\t100\t2,4,6\n\t2\t\tLevel2\t120\t2,4,7\n", true, 2},
        {"no line break at the end", kHeader + "\t1\t\tLevel1\t100\t2,4,6", true, 1},
        {"CR LF and CR breaks", "#\tx\r\n\t1\t\tLevel1\t100\t2,4,6\r\t2\t\tL2\t1\t1,2,3\r\n", true,
         2},
        {"comments between and after rows",
         kHeader + "\t1\t\tLevel1\t100\t2,4,6\n# a remark\n\t2\t\tL2\t1\t1,2,3\n#end\n", true, 2},
        {"quoted columns", "\"\"\t\"1\"\t\"\"\t\"Level1\"\t\"100\"\t\"2,4,6\"\n", true, 1},
        {"empty line between rows", kHeader + "\t1\t\tLevel1\t100\t2,4,6\n\n\t2\t\tL2\t1\t1,2,3\n",
         false, 0},
        {"duplicate id", kHeader + "\t1\t\tLevel1\t100\t2,4,6\n\t1\t\tL2\t1\t1,2,3\n", false, 0},
        {"too few columns", kHeader + "\t1\t\tLevel1\t100\n", false, 0},
        {"number that does not parse", kHeader + "\t1\t\tLevel1\tmany\t2,4,6\n", false, 0},
        {"vector that does not parse", kHeader + "\t1\t\tLevel1\t100\t2,4\n", false, 0},
    };
    for (const Case& c : cases) {
        // A new world for each case, so neither a table nor an outcome carries over.
        TableWorld w;
        w.Write("LevelTable", c.text);
        game_test::LogCapture log;
        DataTableExtension::LoadDataTable(*w.tables, "LevelTable", 7);
        // The outcome arrives in a later frame, so a caller can still subscribe after asking for
        // the load.
        EXPECT_TRUE(w.outcomes.empty()) << c.what << ": reported inside the call";
        w.Frames(3);
        const std::string asset = "Assets/MainGame/DataTable/LevelTable.txt";
        ASSERT_EQ(w.outcomes.size(), 1u) << c.what;
        EXPECT_EQ(w.outcomes[0], (c.loads ? "ok:" : "fail:") + asset + "#7") << c.what;
        if (!c.loads) {
            EXPECT_FALSE(log.lines.empty()) << c.what << ": a failed load logs its reason";
        }
        const auto* table = w.tables->get_data_table<LevelTable>();
        // The table exists even after a failed load, but empty. With "duplicate id" the first row
        // was good and the count is still 0.
        ASSERT_NE(table, nullptr) << c.what;
        EXPECT_EQ(table->count(), c.rows) << c.what;
    }
}

TEST(DataTableLoad, SecondTableOfARowTypeComesFromTheWholeName) {
    TableWorld w;
    w.Write("CarTable", game_test::CarRow(1, 0) + "\n");
    w.Write("CarTable_Event", game_test::CarRow(5, 10) + "\n" + game_test::CarRow(6, 20) + "\n");
    DataTableExtension::LoadDataTable(*w.tables, "CarTable", 1);
    // Both loads are requested before any frame runs; the outcomes must come in the order of the
    // requests, each with its own user data.
    DataTableExtension::LoadDataTable(*w.tables, "CarTable_Event", 2);
    w.Frames(3);
    EXPECT_EQ(w.outcomes,
              (std::vector<std::string>{"ok:Assets/MainGame/DataTable/CarTable.txt#1",
                                        "ok:Assets/MainGame/DataTable/CarTable_Event.txt#2"}));
    const auto* main = w.tables->get_data_table<CarTable>();
    // The file is found by the whole name, CarTable_Event, but the table is looked up by row type
    // plus "Event".
    const auto* event = w.tables->get_data_table<CarTable>("Event");
    ASSERT_TRUE(main && event);
    EXPECT_EQ(main->count(), 1u);
    EXPECT_EQ(event->min_id_row()->Id(), 5);
    EXPECT_EQ(event->max_id_row()->PriceNum(), 20);
}

TEST(DataTableLoad, RefusedNamesLoadNothingAndSendNoEvent) {
    struct Case {
        const char* name;
        const char* warning;
    };
    const Case cases[] = {
        {"", "Data table name is invalid."},
        {"CarTable_A_B", "Data table name is invalid."},
        {"ShopTable", "Can not get data row type with class name 'ShopTable'."},
        {"carTable_Event", "Can not get data row type with class name 'carTable'."},
    };
    for (const Case& c : cases) {
        TableWorld w;
        game_test::LogCapture log;
        DataTableExtension::LoadDataTable(*w.tables, c.name, 1);
        // Frames run even though nothing should load, so that a late event would be caught.
        w.Frames(3);
        EXPECT_TRUE(log.Has(engine::LogLevel::Warning, c.warning)) << c.name;
        EXPECT_TRUE(w.outcomes.empty()) << c.name;
        // A refused name creates no table, unlike a failed load, which leaves an empty one.
        EXPECT_EQ(w.tables->count(), 0u) << c.name;
    }
}
