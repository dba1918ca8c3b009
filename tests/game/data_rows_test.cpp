// The four row types, their text and binary forms, and the table name rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/car_table.h"
#include "game/data/color_table.h"
#include "game/data/data_table_extension.h"
#include "game/data/level_table.h"
#include "game/data/ui_table.h"
#include "test_support.h"

using namespace game;

namespace {

// Rows go through parse_data_row either as tab-separated text or, via ParseBinary, as bytes
// written field by field; the getters then show what was stored. The car row below serves twice:
// one test checks it column by column, and the binary test parses it again as the reference for
// its own bytes. Failure cases look only at the returned bool, except for the vector parser, whose
// output must also stay untouched. The last test covers splitting a table name into row type and
// table name, with the warning logged on refusal.
const char* kCarRow =
    "\t3\tTaxi\tCars/Taxi\tVehicleEntity\t500\t2\tsteer_default\tcar_3\t1250.5\tEffect/WheelTrail"
    "\tEffect/SmokeTrail\t35\t1000\t2.25\t36000\t0.25\t4\t42";

}  // namespace

TEST(DataRows, CarRowReadsEveryColumnInOrder) {
    CarTable car;
    // The row has 19 columns and 17 are checked below; the empty first one and the note "Taxi"
    // have no getter here. No two numeric columns hold the same value, so a swapped or shifted
    // column fails a check.
    ASSERT_TRUE(car.parse_data_row(kCarRow, {}));
    EXPECT_EQ(car.Id(), 3);
    EXPECT_EQ(car.PfbName(), "Cars/Taxi");
    EXPECT_EQ(car.CtrlLogic(), "VehicleEntity");
    EXPECT_EQ(car.PriceNum(), 500);
    EXPECT_EQ(car.ShopOrder(), 2);
    EXPECT_EQ(car.SteerTex(), "steer_default");
    EXPECT_EQ(car.PreviewImg(), "car_3");
    EXPECT_FLOAT_EQ(car.Mass(), 1250.5f);
    EXPECT_EQ(car.WheelTrailPfb(), "Effect/WheelTrail");
    EXPECT_EQ(car.SmokeTrailPfb(), "Effect/SmokeTrail");
    EXPECT_FLOAT_EQ(car.MaxSteerAngle(), 35);
    EXPECT_FLOAT_EQ(car.MotorPower(), 1000);
    EXPECT_FLOAT_EQ(car.BrakePower(), 2.25f);
    EXPECT_FLOAT_EQ(car.WheelSpring(), 36000);
    EXPECT_FLOAT_EQ(car.SpringLen(), 0.25f);
    EXPECT_EQ(car.Hp(), 4);
    EXPECT_FLOAT_EQ(car.MaxSpeed(), 42);
}

TEST(DataRows, QuotesAreTrimmedButTabsStillSplit) {
    LevelTable plain, quoted;
    ASSERT_TRUE(plain.parse_data_row("\t7\tnote\tLevel7\t220\t3,5,7", {}));
    // Quotes come off each column after the split, so the quoted empty first column equals the
    // bare leading TAB of the plain row, and the commas in "3,5,7" do not split.
    ASSERT_TRUE(quoted.parse_data_row("\"\"\t\"7\"\t\"note\"\t\"Level7\"\t\"220\"\t\"3,5,7\"", {}));
    EXPECT_EQ(quoted.Id(), plain.Id());
    EXPECT_EQ(quoted.PfbName(), plain.PfbName());
    EXPECT_EQ(quoted.MaxBonus(), plain.MaxBonus());
    EXPECT_EQ(quoted.StarLimit(), glm::ivec3(3, 5, 7));

    // A TAB inside quotes is still a column break: the name becomes two columns.
    ColorTable color;
    // Splits into "", 1, "", "#FF and 0000"; the fourth loses its leading quote and the surplus
    // fifth is ignored.
    ASSERT_TRUE(color.parse_data_row("\t1\t\t\"#FF\t0000\"", {}));
    EXPECT_EQ(color.ColorHex(), "#FF");
    // Spaces are part of a text column.
    ASSERT_TRUE(color.parse_data_row("\t2\t\t\" light blue \"", {}));
    EXPECT_EQ(color.ColorHex(), " light blue ");
}

TEST(DataRows, UiRowBooleansInAnyCase) {
    UITable ui;
    // The eleventh column, "extra", is beyond what the row needs and must not make it fail.
    ASSERT_TRUE(
        ui.parse_data_row("\t9\tshop\t10\tShopUIForm\ttrue\tUIForm\t1\t0\tFALSE\textra", {}));
    EXPECT_EQ(ui.Id(), 9);
    EXPECT_EQ(ui.SortOrder(), 10);
    EXPECT_EQ(ui.UITemplate(), "ShopUIForm");
    EXPECT_TRUE(ui.PauseCoveredUI());
    EXPECT_EQ(ui.UIGroup(), "UIForm");
    EXPECT_EQ(ui.OpenAnimType(), 1);
    EXPECT_EQ(ui.CloseAnimType(), 0);
    EXPECT_FALSE(ui.EscapeClose());
}

TEST(DataRows, MalformedRowsFail) {
    // A level row needs six columns: an empty one, id, note, name, bonus and vector. Each entry
    // breaks one of these rules; "1e2" shows that an integer column takes no exponent.
    const struct {
        const char* what;
        const char* line;
    } levels[] = {
        {"empty line", ""},
        {"too few columns", "\t1\tnote\tLevel1\t100"},
        {"id not a number", "\tone\t\tLevel1\t100\t2,4,6"},
        {"bonus not a number", "\t1\t\tLevel1\t1e2\t2,4,6"},
        {"vector of two", "\t1\t\tLevel1\t100\t2,4"},
        {"vector not numbers", "\t1\t\tLevel1\t100\t2,x,6"},
        {"vector in brackets", "\t1\t\tLevel1\t100\t(2,4,6)"},
    };
    for (const auto& c : levels) {
        LevelTable row;
        EXPECT_FALSE(row.parse_data_row(c.line, {})) << c.what;
    }
    UITable ui;
    // The other columns are well formed, so "yes" as a boolean is what fails the row.
    EXPECT_FALSE(ui.parse_data_row("\t1\t\t0\tGameUIForm\tyes\tUIForm\t1\t0\tFalse", {}));
    CarTable car;
    // Stops after the price, at 6 of the 19 columns.
    EXPECT_FALSE(car.parse_data_row("\t1\tSedan\tCars/Sedan\tVehicleEntity\t0", {}));
    ColorTable color;
    EXPECT_FALSE(color.parse_data_row("\t1\t", {}));
}

TEST(DataRows, ParseVector3Int) {
    const struct {
        const char* text;
        bool ok;
        glm::ivec3 v;
    } cases[] = {
        {"2,4,6", true, {2, 4, 6}},
        {"-1,0,12", true, {-1, 0, 12}},
        {"1,2,3,4", true, {1, 2, 3}},
        {"1,2", false, {}},
        {"", false, {}},
        {"1,,3", false, {}},
        {"1.5,2,3", false, {}},
        {"a,b,c", false, {}},
    };
    for (const auto& c : cases) {
        // A start value that no case expects, so a write during a failed parse shows. In "1,,3"
        // the first number is good, yet v must stay (9, 9, 9): the result is stored whole or not
        // at all.
        glm::ivec3 v(9, 9, 9);
        EXPECT_EQ(DataTableExtension::ParseVector3Int(c.text, v), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(v, c.v) << c.text;
        else
            EXPECT_EQ(v, glm::ivec3(9, 9, 9)) << c.text;
    }
}

namespace {

// Parses `row` bytes through the framework's binary reader.
template <class Row>
bool ParseBinary(Row& row, const std::string& bytes) {
    // The argument type picks the overload: a reader selects the binary form, a string the text
    // form.
    fw::BinaryRowReader reader(bytes);
    return row.parse_data_row(reader, {});
}

}  // namespace

TEST(DataRows, BinaryFormMatchesTheTextForm) {
    CarTable text;
    ASSERT_TRUE(text.parse_data_row(kCarRow, {}));
    fw::BinaryRowWriter w;
    // The bytes carry no column names, so the writes must follow the order in which the row reads
    // them. The empty first column and the note of the text form are left out.
    w.write_7bit_int(3);
    w.write_string("Cars/Taxi");
    w.write_string("VehicleEntity");
    w.write_7bit_int(500);
    w.write_7bit_int(2);
    w.write_string("steer_default");
    w.write_string("car_3");
    w.write_float(1250.5f);
    w.write_string("Effect/WheelTrail");
    w.write_string("Effect/SmokeTrail");
    // In order: MaxSteerAngle, MotorPower, BrakePower, WheelSpring, SpringLen.
    for (float f : {35.f, 1000.f, 2.25f, 36000.f, 0.25f}) w.write_float(f);
    w.write_7bit_int(4);
    w.write_float(42.f);
    CarTable bin;
    ASSERT_TRUE(ParseBinary(bin, w.bytes()));
    EXPECT_EQ(bin.Id(), 3);
    EXPECT_EQ(bin.PfbName(), text.PfbName());
    EXPECT_EQ(bin.CtrlLogic(), text.CtrlLogic());
    EXPECT_EQ(bin.PreviewImg(), text.PreviewImg());
    EXPECT_FLOAT_EQ(bin.Mass(), text.Mass());
    EXPECT_FLOAT_EQ(bin.BrakePower(), text.BrakePower());
    EXPECT_EQ(bin.Hp(), text.Hp());
    EXPECT_FLOAT_EQ(bin.MaxSpeed(), text.MaxSpeed());
    // Cut short, the row fails instead of reading past its end.
    CarTable cut;
    // The last value written is the MaxSpeed float, so losing one byte damages that field alone
    // and the row must still be refused.
    EXPECT_FALSE(ParseBinary(cut, w.bytes().substr(0, w.bytes().size() - 1)));

    fw::BinaryRowWriter lv;
    // 300 is 2 * 128 + 44 and needs a second 7-bit group; the -5 below covers a negative value.
    lv.write_7bit_int(300);
    lv.write_string("Level300");
    lv.write_7bit_int(-5);
    lv.write_string("2,4,6");
    LevelTable level;
    ASSERT_TRUE(ParseBinary(level, lv.bytes()));
    EXPECT_EQ(level.Id(), 300);
    EXPECT_EQ(level.MaxBonus(), -5);
    EXPECT_EQ(level.StarLimit(), glm::ivec3(2, 4, 6));

    fw::BinaryRowWriter bad_vector;
    bad_vector.write_7bit_int(1);
    bad_vector.write_string("Level1");
    bad_vector.write_7bit_int(100);
    // The string itself reads well, but its separators are wrong: a failed conversion must fail
    // the row just as missing bytes do.
    bad_vector.write_string("2;4;6");
    LevelTable bad;
    EXPECT_FALSE(ParseBinary(bad, bad_vector.bytes()));

    fw::BinaryRowWriter ui;
    ui.write_7bit_int(6);
    ui.write_7bit_int(0);
    ui.write_string("ToastTips");
    ui.write_bool(false);
    ui.write_string("Tips");
    ui.write_7bit_int(0);
    ui.write_7bit_int(1);
    // The closing EscapeClose flag is appended by hand because the test wants the raw byte 7
    // there.
    std::string ui_bytes = ui.bytes() + '\x07';  // any non-zero byte is true
    UITable toast;
    ASSERT_TRUE(ParseBinary(toast, ui_bytes));
    EXPECT_EQ(toast.UIGroup(), "Tips");
    EXPECT_FALSE(toast.PauseCoveredUI());
    EXPECT_TRUE(toast.EscapeClose());
}

// The part before "_" is the row type and the part after it the table name, empty without "_". A
// second "_" makes the name invalid.
TEST(DataTableNames, RowTypeAndTableName) {
    const struct {
        const char* name;
        bool ok;
        const char* type;
        const char* table;
        const char* warning;
    } cases[] = {
        {"CarTable", true, "CarTable", "", nullptr},
        {"CarTable_Event", true, "CarTable", "Event", nullptr},
        {"UITable", true, "UITable", "", nullptr},
        {"", false, "", "", "Data table name is invalid."},
        {"CarTable_A_B", false, "", "", "Data table name is invalid."},
        {"ShopTable", false, "", "", "Can not get data row type with class name 'ShopTable'."},
        {"cartable_X", false, "", "", "Can not get data row type with class name 'cartable'."},
    };
    for (const auto& c : cases) {
        game_test::LogCapture log;
        // Filled in advance so that the empty table name expected for "CarTable" proves a write;
        // an empty string would match even if nothing were stored.
        std::string type = "?", table = "?";
        EXPECT_EQ(DataTableExtension::SplitDataTableName(c.name, type, table), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(type, c.type);
            EXPECT_EQ(table, c.table);
            EXPECT_TRUE(log.lines.empty());
        } else {
            // Type names are case-sensitive, and the warning quotes the type part alone:
            // "cartable_X" reports 'cartable'.
            EXPECT_TRUE(log.Has(engine::LogLevel::Warning, c.warning)) << c.name;
        }
    }
}
