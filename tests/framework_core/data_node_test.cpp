/*
 * Checks a tree of named nodes that hold typed values and are reached by path. Writing through
 * set_data creates the missing nodes on the way, and get_data gives an empty optional when the
 * stored type is not the one asked for. Nodes keep the order in which they were added, and
 * removing one takes its descendants along.
 */
#include "framework/core/data_node.h"

#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "test_support.h"

namespace {

class DataNodeTest : public ::testing::Test {
  protected:
    engine::World world;
    fw::DataNodeComponent& tree =
        world.create_node("GameFramework").add_component<fw::DataNodeComponent>();
};

TEST_F(DataNodeTest, PathsWithDotsAndSlashesNameTheSameNodes) {
    tree.set_data<int>("UserData.MONEY", 300);
    EXPECT_EQ(tree.get_data<int>("UserData/MONEY"), 300);
    // Empty path parts are skipped: "UserData", "" and "MONEY" name the same node as
    // "UserData.MONEY".
    EXPECT_EQ(tree.get_data<int>("UserData..MONEY"), 300);
    EXPECT_EQ(tree.get_data<int>("/UserData/MONEY/"), 300);
    fw::DataNode* money = tree.get_node("UserData.MONEY");
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(money->full_name(), "UserData.MONEY");
    EXPECT_EQ(money->parent(), tree.get_node("UserData"));
    EXPECT_EQ(tree.get_node("MONEY", tree.get_node("UserData")), money) << "relative path";
    EXPECT_EQ(tree.get_node(""), &tree.root());
    EXPECT_EQ(tree.get_node("UserData.GOLD"), nullptr);
}

TEST_F(DataNodeTest, ValuesAreTypedAndReadExactly) {
    tree.set_data<int>("a.int", 1);
    tree.set_data<float>("a.float", 1.5f);
    tree.set_data<bool>("a.bool", true);
    // Without a type argument the literal is stored as text and reads back as std::string.
    tree.set_data("a.text", "hello");
    tree.set_data<fw::UserData>("a.object", fw::UserData(std::string("object")));
    EXPECT_EQ(tree.get_data<int>("a.int"), 1);
    EXPECT_EQ(tree.get_data<float>("a.int"), std::nullopt) << "no conversion";
    EXPECT_EQ(tree.get_data<float>("a.float"), 1.5f);
    EXPECT_EQ(tree.get_data<bool>("a.bool"), true);
    EXPECT_EQ(tree.get_data<std::string>("a.text"), "hello");
    EXPECT_EQ(tree.get_data<bool>("a.text"), std::nullopt);
    // Two layers are opened here: the optional says whether the node holds a UserData, and
    // any_cast then takes the string out of it.
    auto object = tree.get_data<fw::UserData>("a.object");
    ASSERT_TRUE(object.has_value());
    EXPECT_EQ(std::any_cast<std::string>(*object), "object");
    EXPECT_FALSE(tree.get_node("a")->has_data()) << "a parent made on the way has no value";
    tree.set_data<int>("a.text", 2);
    EXPECT_EQ(tree.get_data<int>("a.text"), 2) << "a write replaces the type";
}

TEST_F(DataNodeTest, ChildrenKeepTheirOrderAndRemoveTakesTheSubtree) {
    for (const char* name : {"c", "a", "b"}) tree.set_data<int>(std::string("list.") + name, 0);
    // list.a already exists with a value, so it gains a child and keeps its place; the count below
    // stays 3.
    tree.set_data<int>("list.a.deep", 1);
    fw::DataNode* list = tree.get_node("list");
    ASSERT_EQ(list->child_count(), 3u);
    EXPECT_EQ(list->child(size_t{0})->name(), "c");
    EXPECT_EQ(list->child(size_t{1})->name(), "a");
    EXPECT_EQ(list->child(size_t{2})->name(), "b");
    EXPECT_EQ(list->child(size_t{3}), nullptr);

    EXPECT_TRUE(tree.remove_node("list/a"));
    EXPECT_EQ(tree.get_node("list.a.deep"), nullptr);
    EXPECT_FALSE(tree.remove_node("list.a"));
    EXPECT_EQ(list->child_count(), 2u);

    fwtest::LogCapture log;
    // This call takes a single name, not a path, so a separator or an empty name is refused with a
    // warning instead of creating x and then y.
    EXPECT_EQ(list->get_or_add_child("x.y"), nullptr);
    EXPECT_EQ(list->get_or_add_child(""), nullptr);
    EXPECT_EQ(log.count(engine::LogLevel::Warning), 2u);

    // The empty path names the root, which must survive because root() hands out a reference to
    // it. The list pointer must not be used after this point.
    EXPECT_TRUE(tree.remove_node("")) << "the root is cleared, not removed";
    EXPECT_EQ(tree.root().child_count(), 0u);
    EXPECT_EQ(tree.get_node(""), &tree.root());
}

}  // namespace
