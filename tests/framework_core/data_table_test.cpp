/*
 * Checks that tables of typed rows load alike from text and from binary assets, and that a failed
 * load leaves the table as it was. A test creates a table through the component and passes it to
 * the fixture's load(), which stores the asset, starts the load and runs one frame so that the
 * outcome event arrives. Subscribed handlers turn each event into a line in outcomes, which the
 * tests compare as a whole. The row type does its own parsing, one overload for each form, and the
 * table looks after ids, order and undoing.
 */
#include "framework/core/data_table.h"

#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "test_support.h"

namespace {

using engine::LogLevel;

// A row type as the game writes them: columns 0 and 2 ignored, the id in column 1, then
// name (text), price (int), weight (decimal) and fresh (bool).
class FruitTable : public fw::DataRowBase {
  public:
    int Id() const override { return id; }
    bool parse_data_row(std::string_view line, const fw::UserData&) override {
        const std::vector<std::string> c = fw::split_data_row(line);
        // The highest index read is 6, so seven columns are needed; more are allowed and ignored.
        if (c.size() < 7) return false;
        name = c[3];
        // The chain stops at the first column that does not convert, which leaves the later fields
        // at their defaults. A row that returned false is half filled and must not be kept.
        return fw::parse_row_int(c[1], id) && fw::parse_row_int(c[4], price) &&
               fw::parse_row_float(c[5], weight) && fw::parse_row_bool(c[6], fresh);
    }
    // The reads must follow the order of the writes in binary_table, as the bytes carry no column
    // names. The reads run without checks in between, and ok() is asked once at the end, so a row
    // that ends early still returns false.
    bool parse_data_row(fw::BinaryRowReader& r, const fw::UserData&) override {
        id = r.read_7bit_int();
        name = r.read_string();
        price = r.read_7bit_int();
        weight = r.read_float();
        fresh = r.read_bool();
        return r.ok();
    }
    int id = 0;
    std::string name;
    int price = 0;
    float weight = 0;
    bool fresh = false;
};

struct Fruit {
    int id;
    std::string name;
    int price;
    float weight;
    bool fresh;
};

std::string binary_table(const std::vector<Fruit>& fruits) {
    std::string table;
    for (const Fruit& f : fruits) {
        // A new writer for each fruit keeps the bytes of one row apart, and append_binary_row then
        // adds them to the table as one row.
        fw::BinaryRowWriter w;
        w.write_7bit_int(f.id);
        w.write_string(f.name);
        w.write_7bit_int(f.price);
        w.write_float(f.weight);
        w.write_bool(f.fresh);
        fw::append_binary_row(table, w.bytes());
    }
    return table;
}

// Rows 30, 10, 20 in this order (smallest id in the middle, largest first), with comment
// lines before, between and after the rows, and a quoted text column.
const std::string kFruitText =
    "#\tId\t#\tName\tPrice\tWeight\tFresh\r\n"
    "#\tint\t\tstring\tint\tfloat\tbool\r\n"
    "\t30\tlast\tPear\t7\t0.25\tTrue\r\n"
    "# between rows\n"
    "\t10\t\t\"Apple pie\"\t-3\t1.5\tfalse\n"
    "\t20\t\tFig \t12\t2\tTRUE\textra\tcolumns\r"
    "#end\n";
// The same rows as kFruitText, so a change to one needs the same change to the other. The quotes
// of "Apple pie" are gone while the trailing space of "Fig " stays, and the extra columns of row
// 20 have no counterpart. The order 30, 10, 20 makes a table sorted by id fail the file-order
// check.
const std::vector<Fruit> kFruits = {
    {30, "Pear", 7, 0.25f, true}, {10, "Apple pie", -3, 1.5f, false}, {20, "Fig ", 12, 2.f, true}};

// Records load outcomes as text. The members below are initialised before the constructor body
// runs, so events and tables are ready when it subscribes.
class DataTableTest : public ::testing::Test {
  protected:
    DataTableTest() {
        world.set_assets(&assets);
        for (int id : {fw::LoadDataTableSuccessEventArgs::EventId,
                       fw::LoadDataTableFailureEventArgs::EventId}) {
            events.subscribe(id, [this](fw::EventSender sender, const fw::GameEventArgs& a) {
                EXPECT_EQ(sender, &tables);
                // One handler serves both ids, so Id() has to pick the class before the cast.
                if (a.Id() == fw::LoadDataTableSuccessEventArgs::EventId) {
                    auto& e = static_cast<const fw::LoadDataTableSuccessEventArgs&>(a);
                    outcomes.push_back("success " + e.data_table_name + " " +
                                       e.data_table_asset_name + " " + tag_of(e.user_data));
                } else {
                    auto& e = static_cast<const fw::LoadDataTableFailureEventArgs&>(a);
                    EXPECT_FALSE(e.error_message.empty());
                    outcomes.push_back("failure " + e.data_table_name + " " +
                                       e.data_table_asset_name + " " + tag_of(e.user_data));
                }
            });
        }
    }
    static std::string tag_of(const fw::UserData& data) {
        // The pointer form of any_cast gives null on a type mismatch instead of throwing, so
        // unexpected user data shows up as "?" in the compared line.
        const auto* tag = std::any_cast<std::string>(&data);
        return tag ? *tag : "?";
    }
    // Loads `content` as the asset `name` into `table` and runs the frame that reports it.
    void load(fw::DataTableBase& into, const std::string& name, const std::string& content,
              const std::string& tag = "me") {
        assets.files[name] = content;
        // The size is compared instead of testing for empty, because a test may load several times
        // without clearing outcomes.
        const size_t before = outcomes.size();
        tables.load_data_table(into, name, std::string(tag));
        EXPECT_EQ(outcomes.size(), before) << "reported inside the call";
        world.frame(1.0 / 60);
    }
    static void expect_fruits(const fw::DataTable<FruitTable>& table) {
        ASSERT_EQ(table.count(), kFruits.size());
        const auto rows = table.get_all_rows();
        for (size_t i = 0; i < kFruits.size(); ++i) {
            const Fruit& f = kFruits[i];
            SCOPED_TRACE(f.id);
            EXPECT_EQ(rows[i]->Id(), f.id) << "file order";
            // Two ways to the same row are compared by address: the lookup by id must give the
            // very object that the ordered list holds.
            const FruitTable* row = table.get_row(f.id);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row, rows[i]);
            EXPECT_EQ(row->name, f.name);
            EXPECT_EQ(row->price, f.price);
            EXPECT_FLOAT_EQ(row->weight, f.weight);
            EXPECT_EQ(row->fresh, f.fresh);
            EXPECT_TRUE(table.has_row(f.id));
        }
        // 15 lies between the ids 10 and 20, so a lookup that settles for a neighbour would be
        // caught here.
        EXPECT_FALSE(table.has_row(15));
        EXPECT_EQ(table.get_row(15), nullptr);
        EXPECT_EQ(table.min_id_row()->Id(), 10);
        EXPECT_EQ(table.max_id_row()->Id(), 30);
    }

    fwtest::MemoryAssets assets;
    engine::World world;
    engine::Node& root = world.create_node("GameFramework");
    fw::EventComponent& events = root.add_component<fw::EventComponent>();
    fw::DataTableComponent& tables = root.add_component<fw::DataTableComponent>();
    std::vector<std::string> outcomes;
};

TEST_F(DataTableTest, TextAndBinaryFormsGiveTheSameRows) {
    struct Case {
        const char* asset;
        std::string content;
    };
    // The load call has no argument for the format; the two cases differ only in the asset name
    // and its content.
    const std::vector<Case> cases = {
        {"Assets/DataTable/FruitTable.txt", kFruitText},
        {"Assets/DataTable/FruitTable.bytes", binary_table(kFruits)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asset);
        outcomes.clear();
        // The table of the previous case has to go first, since creating a second one with the
        // same row type and name returns null. In the first round there is nothing to destroy.
        tables.destroy_data_table<FruitTable>();
        auto* table = tables.CreateDataTable<FruitTable>();
        ASSERT_NE(table, nullptr);
        load(*table, c.asset, c.content);
        EXPECT_EQ(outcomes,
                  (std::vector<std::string>{std::string("success FruitTable ") + c.asset + " me"}));
        expect_fruits(*table);
    }
}

TEST_F(DataTableTest, ATableIsFoundByRowTypeAndName) {
    auto* first = tables.CreateDataTable<FruitTable>();
    auto* second = tables.CreateDataTable<FruitTable>("Second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The full name is the row type, a dot and the given name; the unnamed table appears as plain
    // "FruitTable" in the events.
    EXPECT_EQ(second->full_name(), "FruitTable.Second");
    {
        fwtest::LogCapture log;
        EXPECT_EQ(tables.CreateDataTable<FruitTable>("Second"), nullptr);
        EXPECT_EQ(log.count(LogLevel::Warning), 1u);
    }
    load(*second, "FruitTable_Second.txt", "\t5\t\tKiwi\t1\t1\tfalse\n");
    EXPECT_EQ(tables.get_data_table<FruitTable>(), first);
    EXPECT_EQ(tables.get_data_table<FruitTable>("Second"), second);
    // The rows went only into the table passed to the load, though both share a row type.
    EXPECT_EQ(first->count(), 0u);
    EXPECT_EQ(second->get_row(5)->name, "Kiwi");
    // An empty table has no smallest id, so the result is null and callers must check it.
    EXPECT_EQ(first->min_id_row(), nullptr);
    // Only the named table goes. The pointer second must not be used after this.
    EXPECT_TRUE(tables.destroy_data_table<FruitTable>("Second"));
    EXPECT_FALSE(tables.has_data_table<FruitTable>("Second"));
    EXPECT_TRUE(tables.has_data_table<FruitTable>());
}

TEST_F(DataTableTest, ALaterLoadAddsItsRowsAfterTheFirst) {
    auto* table = tables.CreateDataTable<FruitTable>();
    load(*table, "a.txt", "\t2\t\tA\t1\t1\ttrue\n");
    load(*table, "b.txt", "\t1\t\tB\t1\t1\ttrue\n\t3\t\tC\t1\t1\ttrue");
    const auto rows = table->get_all_rows();
    ASSERT_EQ(rows.size(), 3u);
    // The ids in this order are 2, 1, 3, so "ABC" shows that rows keep load order, while the
    // smallest and largest id are found across both loads.
    EXPECT_EQ(rows[0]->name + rows[1]->name + rows[2]->name, "ABC");
    EXPECT_EQ(table->min_id_row()->name, "B");
    EXPECT_EQ(table->max_id_row()->name, "C");
}

TEST_F(DataTableTest, EveryBadTableFailsTheWholeLoadWithAWarningAndKeepsNothing) {
    // Put before the bad line in most cases, so a failed load has a finished row to undo;
    // has_row(1) below checks that it did.
    const std::string good = "\t1\t\tA\t1\t1\ttrue\n";
    struct Case {
        const char* what;
        const char* asset;
        std::string content;
    };
    std::string truncated = binary_table({{4, "Plum", 2, 1.f, true}});
    // Dropping the last byte cuts the row itself short. The case puts a whole row with id 5 in
    // front of it, which must not stay either.
    truncated.pop_back();
    std::string short_row;  // a row that ends before its last field
    fw::BinaryRowWriter w;
    w.write_7bit_int(4);
    w.write_string("Plum");
    // Unlike truncated, this row is appended whole. It holds only an id and a name, so the lack
    // shows when parse_data_row goes on to the price.
    fw::append_binary_row(short_row, w.bytes());
    const std::vector<Case> cases = {
        {"too few columns", "t.txt", good + "\t4\t\tPlum\t2\t1.5\n"},
        {"id not a number", "t.txt", good + "\tfour\t\tPlum\t2\t1.5\ttrue\n"},
        {"int not a number", "t.txt", good + "\t4\t\tPlum\t2x\t1.5\ttrue\n"},
        {"decimal with a comma", "t.txt", good + "\t4\t\tPlum\t2\t1,5\ttrue\n"},
        {"bool not a bool", "t.txt", good + "\t4\t\tPlum\t2\t1.5\tyes\n"},
        {"empty line between rows", "t.txt", good + "\n\t4\t\tPlum\t2\t1.5\ttrue\n"},
        {"duplicate id in the file", "t.txt", good + "\t1\t\tPlum\t2\t1.5\ttrue\n"},
        {"id of an earlier load", "t.txt", "\t9\t\tPlum\t2\t1.5\ttrue\n"},
        {"missing asset", "missing.txt", ""},
        {"binary cut short", "t.bytes", binary_table({{5, "Fig", 1, 1.f, true}}) + truncated},
        {"binary row too short", "t.bytes", short_row},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tables.destroy_data_table<FruitTable>();
        auto* table = tables.CreateDataTable<FruitTable>();
        // Gives the table a row that must outlive the failure, and an id 9 for the "id of an
        // earlier load" case to clash with.
        load(*table, "first.txt", "\t9\t\tEarlier\t1\t1\ttrue\n");
        // Drops the success of first.txt. The log capture also starts after that load, so the
        // checks below see the bad load alone.
        outcomes.clear();
        fwtest::LogCapture log;
        // load() would store the content under this name and so make the asset exist; the load is
        // started by hand instead.
        if (std::string_view(c.asset) == "missing.txt") {
            tables.load_data_table(*table, c.asset, std::string("me"));
            world.frame(1.0 / 60);
        } else {
            load(*table, c.asset, c.content);
        }
        EXPECT_EQ(outcomes,
                  (std::vector<std::string>{std::string("failure FruitTable ") + c.asset + " me"}));
        EXPECT_EQ(log.count(LogLevel::Warning), 1u);
        ASSERT_EQ(table->count(), 1u) << "only the earlier load's row stays";
        EXPECT_EQ(table->get_row(9)->name, "Earlier");
        EXPECT_FALSE(table->has_row(1));
        // The largest id must not move either: a leftover row 1 would not show here, but
        // has_row(1) above catches it.
        EXPECT_EQ(table->max_id_row()->Id(), 9);
    }
}

TEST_F(DataTableTest, LineBreaksAfterTheLastRowAreAllowed) {
    // Empty lines are accepted only at the end of the text; the same empty line between two rows
    // fails the load in the test above.
    for (const char* tail : {"", "\n", "\r\n", "\n\n", "\r\n\r\n"}) {
        SCOPED_TRACE(::testing::PrintToString(tail));
        tables.destroy_data_table<FruitTable>();
        auto* table = tables.CreateDataTable<FruitTable>();
        outcomes.clear();
        load(*table, "t.txt", std::string("\t1\t\tA\t1\t1\ttrue") + tail);
        EXPECT_EQ(outcomes, (std::vector<std::string>{"success FruitTable t.txt me"}));
        EXPECT_EQ(table->count(), 1u);
    }
}

TEST_F(DataTableTest, QuotedColumnsMatchUnquotedOnesAndATabInsideStillSplits) {
    // Quotes are removed in each column, so "" becomes an empty column and "7" can be read as a
    // number.
    EXPECT_EQ(fw::split_data_row("\"\"\t\"7\"\t\"note\"\t\"Pear\"\t\"3\""),
              (std::vector<std::string>{"", "7", "note", "Pear", "3"}));
    // The split at tabs comes first, so the quoted text falls into two columns, and each loses the
    // single quote left at its end.
    EXPECT_EQ(fw::split_data_row("\t1\t\t\"a\tb\"\t2"),
              (std::vector<std::string>{"", "1", "", "a", "b", "2"}));
    // The tab at the end opens one more, empty column, which makes five.
    EXPECT_EQ(fw::split_data_row("\t1\t\t sp ace \t"),
              (std::vector<std::string>{"", "1", "", " sp ace ", ""}))
        << "spaces stay part of a text column";
}

TEST_F(DataTableTest, ALoadIntoATableOfAnotherComponentFails) {
    // Made directly and not by CreateDataTable, so the component does not own it. It has no name
    // either, which explains the two spaces in the expected line.
    fw::DataTable<FruitTable> stray;
    fwtest::LogCapture log;
    load(stray, "t.txt", "\t1\t\tA\t1\t1\ttrue\n");
    EXPECT_EQ(outcomes, (std::vector<std::string>{"failure  t.txt me"}));
    EXPECT_EQ(stray.count(), 0u);
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
}

}  // namespace
