// Templates and scenes: building node trees, their errors, and additive scenes.
#include <gtest/gtest.h>

#include "engine/core/assets.h"
#include "engine/core/scenes.h"
#include "engine/core/templates.h"
#include "engine/core/world.h"
#include "support/counted_file_assets.h"
#include "support/memory_assets.h"
#include "support/test_folder.h"

using namespace engine;

namespace {

// A component with one field of each kind the templates here fill in: a float, an int, a vector
// and a string.
struct Spinner : Component {
    float speed = 0;
    int turns = 0;
    Vec3 axis{0, 1, 0};
    std::string label;
    // Stays at -1 until on_created has run, which tells a hook that was never called from one that
    // saw no children, as that would give 0.
    int created_sees_children = -1;
    void on_created() override { created_sees_children = static_cast<int>(node().child_count()); }
};

using test_support::MemoryAssets;

struct TemplateTest : ::testing::Test {
    World world;
    MemoryAssets assets;
    void SetUp() override {
        // The world is given a pointer to the fixture's source, so files a test puts into it later
        // are found as well.
        world.set_assets(&assets);
        // Ties the names used in JSON to the type and its members. A type or field that is not
        // registered here is an error in a template, as the error cases show.
        world.registry()
            .add<Spinner>("Spinner")
            .field("speed", &Spinner::speed)
            .field("turns", &Spinner::turns)
            .field("axis", &Spinner::axis)
            .field("label", &Spinner::label);
    }
};

}  // namespace

TEST_F(TemplateTest, BuildsTreeWithFieldsBeforeHooks) {
    const char* text = R"({
      "name": "Car", "layer": "CastShadow", "position": [1, 2, 3], "rotation": [0, 90, 0],
      "components": [ { "type": "Spinner", "speed": 2.5, "axis": [1, 0, 0], "label": "hi" } ],
      "children": [ { "name": "Wheel", "active": false }, { "name": "Body" } ]
    })";
    Node* car = instantiate_template(world, text, "Car.json", nullptr);
    ASSERT_NE(car, nullptr);
    auto* s = car->get_component<Spinner>();
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->speed, 2.5f);
    EXPECT_EQ(s->axis, Vec3(1, 0, 0));
    EXPECT_EQ(s->label, "hi");
    EXPECT_EQ(s->created_sees_children, 2);  // created ran after the whole tree existed
    // The template gives the layer by name, and the node holds what the world's layer table finds
    // for that name.
    EXPECT_EQ(car->layer(), world.layers().find("CastShadow"));
    EXPECT_FALSE(car->find("Wheel")->active_self());
    EXPECT_EQ(car->local_position(), Vec3(1, 2, 3));
}

TEST_F(TemplateTest, ErrorsNameFileAndNodePathAndLeaveNothing) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The file name is only a label for the messages, as the text is passed in directly. The path
    // runs from the template's root to the node at fault, so A/B is the child B of A.
    const Case cases[] = {
        {R"({"name":"A","children":[{"name":"B","components":[{"type":"Nope"}]}]})",
         "T.json: node 'A/B': unknown component type 'Nope'"},
        {R"({"name":"A","components":[{"type":"Spinner","sped":1}]})",
         "T.json: node 'A': component 'Spinner' has no field 'sped'"},
        {R"({"name":"A","components":[{"type":"Spinner","speed":"fast"}]})",
         "T.json: node 'A': Spinner.speed: expected a number"},
        {R"({"name":"A","positon":[0,0,0]})", "T.json: node 'A': unknown key \"positon\""},
        {R"({"name":"A","children":[{"name":"B","position":[1,2]}]})",
         "T.json: node 'A/B': \"position\": expected an array of 3 numbers"},
        {R"({"name":"A",)", "T.json: not valid JSON"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(instantiate_template(world, c.text, "T.json", nullptr, &error), nullptr);
        EXPECT_EQ(error, c.message);
        // Checked after every case, so an error in a child must also take back the parent. A tree
        // left over from one case would fail the next as well.
        EXPECT_EQ(world.root_nodes().size(), 0u) << c.text;
    }
}

TEST_F(TemplateTest, NumbersOutOfTheirTypesRangeAreRefusedNotWrapped) {
    // The values lie on both sides of each limit: an int ends at 2147483647 and a float near
    // 3.4028e38, so 3.4e38 fits and 3.5e38 does not. 18446744073709551615 is 2^64 - 1, which would
    // turn into -1 if it were cut to 32 bits. For a vector, one element out of range is enough to
    // refuse it.
    const struct {
        const char* field;
        const char* value;
        bool accepted;
    } cases[] = {
        {"turns", "2147483647", true},
        {"turns", "2147483648", false},
        {"turns", "-2147483648", true},
        {"turns", "-2147483649", false},
        {"turns", "18446744073709551615", false},
        {"speed", "3.4e38", true},
        {"speed", "3.5e38", false},
        {"speed", "-3.5e38", false},
        {"axis", "[0, 3.4e38, 0]", true},
        {"axis", "[0, 1e39, 0]", false},
    };
    for (const auto& c : cases) {
        // For turns and 2147483648 this gives
        // {"name":"A","components":[{"type":"Spinner","turns":2147483648}]}. The number is pasted
        // in as text, so it reaches the parser exactly as written.
        const std::string text = std::string(R"({"name":"A","components":[{"type":"Spinner",")") +
                                 c.field + "\":" + c.value + "}]}";
        std::string error;
        Node* node = instantiate_template(world, text, "T.json", nullptr, &error);
        EXPECT_EQ(node != nullptr, c.accepted) << c.field << " = " << c.value;
        if (c.accepted) {
            node->destroy();
            continue;
        }
        // rfind with position 0 matches only at the very start, so this checks the beginning of
        // the message and leaves the rest of its wording open.
        EXPECT_EQ(error.rfind("T.json: node 'A': Spinner." + std::string(c.field) + ": ", 0), 0u)
            << error;
        EXPECT_NE(error.find("range"), std::string::npos) << error;
    }
    Node* low = instantiate_template(
        world, R"({"components":[{"type":"Spinner","turns":-2147483648}]})", "T.json", nullptr);
    ASSERT_NE(low, nullptr);
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would give a wider type.
    EXPECT_EQ(low->get_component<Spinner>()->turns, -2147483647 - 1);
}

// Nodes nested `levels` deep, each the only child of the one above.
std::string nested_nodes(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += R"({"name":"N","children":[)";
    text += "]";
    for (int i = 1; i < levels; ++i) text += "}]";
    return text + "}";
}

TEST_F(TemplateTest, NodesNestedTooDeeplyAreAClearError) {
    // 64 levels are the most that is accepted, so this and the 65 below mark the limit from both
    // sides.
    Node* deepest_allowed = instantiate_template(world, nested_nodes(64), "Deep.json", nullptr);
    ASSERT_NE(deepest_allowed, nullptr);
    deepest_allowed->destroy();
    // The 100000 levels show that the limit has to act on the way down: code that recursed to the
    // bottom before checking could run out of stack.
    for (int levels : {65, 100000}) {
        std::string error;
        EXPECT_EQ(instantiate_template(world, nested_nodes(levels), "Deep.json", nullptr, &error),
                  nullptr);
        EXPECT_EQ(error.rfind("Deep.json: node 'N/N/", 0), 0u) << error.substr(0, 80);
        EXPECT_NE(error.find("nest deeper than 64 levels"), std::string::npos);
        EXPECT_EQ(world.root_nodes().size(), 0u);
    }
    // Included templates count: 40 levels including a template of 40 levels is too deep.
    assets.files["Assets/Deep.json"] = nested_nodes(40);
    std::string outer = nested_nodes(40);
    // Puts the include into the innermost list of children, the only place where [] occurs. Each
    // text has 40 levels and would pass alone, but together they make 80, more than the 64
    // allowed.
    outer.replace(outer.find("[]"), 2, R"([{"template":"Assets/Deep.json"}])");
    std::string error;
    EXPECT_EQ(instantiate_template(world, outer, "Outer.json", nullptr, &error), nullptr);
    // The error names the included file, where the limit was passed, and not Outer.json, which
    // only includes it.
    EXPECT_EQ(error.rfind("Assets/Deep.json: node 'N/", 0), 0u) << error.substr(0, 80);
}

TEST_F(TemplateTest, IncludedTemplatesAreOverridden) {
    assets.files["Assets/Wheel.json"] =
        R"({"name":"Wheel","scale":[2,2,2],"components":[{"type":"Spinner","speed":1}]})";
    // Keys beside "template" win over those of the included file: the name becomes FL and the
    // position is set. The scale and the component are not mentioned here and so come from
    // Wheel.json.
    Node* car = instantiate_template(
        world,
        R"({"name":"Car","children":[{"template":"Assets/Wheel.json","name":"FL","position":[1,0,1]}]})",
        "Car.json", nullptr);
    ASSERT_NE(car, nullptr);
    Node* fl = car->find("FL");
    ASSERT_NE(fl, nullptr);
    EXPECT_EQ(fl->local_scale(), Vec3(2, 2, 2));
    EXPECT_EQ(fl->local_position(), Vec3(1, 0, 1));
    EXPECT_NE(fl->get_component<Spinner>(), nullptr);

    std::string error;
    // A template that includes itself would go on for ever. The limit on depth ends it with an
    // error instead.
    assets.files["Assets/Loop.json"] =
        R"({"name":"L","children":[{"template":"Assets/Loop.json"}]})";
    EXPECT_EQ(instantiate_template_asset(world, "Assets/Loop.json", nullptr, &error), nullptr);
    EXPECT_NE(error.find("too deeply"), std::string::npos);
}

TEST(IncludedTemplates, AreReadOncePerWorldWhileTheirFileStaysTheSame) {
    testsupport::TestFolder dir;
    testsupport::CountedFileAssets files(dir.path().string());
    auto put = [&](const char* json) { testsupport::ReplaceFile(dir.file("Part.json"), json); };
    const char* kLot =
        R"({"name":"Lot","children":[{"template":"Assets/Part.json"},{"template":"Assets/Part.json"}]})";
    put(R"({"name":"Kerb"})");
    World world;
    world.set_assets(&files);
    Node* a = instantiate_template(world, kLot, "Lot.json", nullptr);
    Node* b = instantiate_template(world, kLot, "Lot.json", nullptr);
    ASSERT_TRUE(a && b);
    // Two lots with two parts each use the template four times, yet the file is read once.
    EXPECT_EQ(files.reads, 1);
    EXPECT_NE(b->find("Kerb"), nullptr);

    put(R"({"name":"Fence"})");
    Node* c = instantiate_template(world, kLot, "Lot.json", nullptr);
    ASSERT_NE(c, nullptr);
    // The replaced file costs one more read, not one for each of its two uses. Both children must
    // come from the new text, so Kerb may not turn up.
    EXPECT_EQ(files.reads, 2);
    EXPECT_EQ(c->child_count(), 2u);
    EXPECT_NE(c->find("Fence"), nullptr);
    EXPECT_EQ(c->find("Kerb"), nullptr);

    put("{ not json");  // a damaged replacement is refused, never the old one used
    std::string error;
    EXPECT_EQ(instantiate_template(world, kLot, "Lot.json", nullptr, &error), nullptr);
    EXPECT_NE(error.find("not valid JSON"), std::string::npos) << error;
}

TEST_F(TemplateTest, ASourceWithoutFilesHasItsIncludesReadAtEachUse) {
    const char* kLot = R"({"name":"Lot","children":[{"template":"Assets/Part.json"}]})";
    for (const char* part : {"Kerb", "Fence"}) {
        // The same path holds other text in the second round. With no file to compare, a kept
        // result could not be known to be out of date, so Fence is found only if the include is
        // read again.
        assets.files["Assets/Part.json"] = std::string(R"({"name":")") + part + "\"}";
        Node* lot = instantiate_template(world, kLot, "Lot.json", nullptr);
        ASSERT_NE(lot, nullptr);
        EXPECT_NE(lot->find(part), nullptr) << part;
    }
}

TEST_F(TemplateTest, ScenesLoadAdditivelyAndUnloadByName) {
    assets.files["Assets/Scene/Launch.scene.json"] = R"({"nodes":[{"name":"Root"},{"name":"UI"}]})";
    assets.files["Assets/Scene/Game.scene.json"] = R"({"nodes":[{"name":"Level"}]})";
    // The first node is valid and the second has an unknown key. The scene must fail as a whole,
    // so Ok may not stay behind in the world.
    assets.files["Assets/Scene/Bad.scene.json"] =
        R"({"nodes":[{"name":"Ok"},{"name":"X","bad":1}]})";
    auto& scenes = world.scenes();
    ASSERT_TRUE(scenes.load_asset("Launch", "Assets/Scene/Launch.scene.json"));
    ASSERT_TRUE(scenes.load_asset("Game", "Assets/Scene/Game.scene.json"));
    // A scene that is already loaded is refused under the same name, so Level does not appear
    // twice.
    EXPECT_FALSE(scenes.load_asset("Game", "Assets/Scene/Game.scene.json"));
    EXPECT_FALSE(scenes.load_asset("Bad", "Assets/Scene/Bad.scene.json"));
    EXPECT_EQ(world.find("Ok"), nullptr);
    // Names are listed in the order of loading, without the refused second Game and the failed
    // Bad.
    EXPECT_EQ(scenes.loaded(), (std::vector<std::string>{"Launch", "Game"}));
    EXPECT_EQ(world.find("Level")->scene(), "Game");
    // Unloading removes the nodes that belong to the scene of that name and leaves those of Launch
    // alone. A second unload finds nothing under the name and returns false.
    EXPECT_TRUE(scenes.unload("Game"));
    EXPECT_EQ(world.find("Level"), nullptr);
    EXPECT_NE(world.find("Root"), nullptr);
    EXPECT_FALSE(scenes.unload("Game"));
}

TEST(FileAssets, PathsCannotLeaveTheRoot) {
    FileAssetSource src("/srv/assets");
    // The leading Assets stands for the root folder itself, so it is replaced by the root and does
    // not appear in the result.
    EXPECT_EQ(src.path_of("Assets/MainGame/DataTable/CarTable.txt"),
              "/srv/assets/MainGame/DataTable/CarTable.txt");
    EXPECT_EQ(src.path_of("Assets/../../etc/passwd"), "");
    EXPECT_EQ(src.path_of("/etc/passwd"), "");
    // The first .. only steps back from MainGame to Assets, but the second leaves it. The path is
    // refused although it begins inside the root.
    EXPECT_EQ(src.path_of("Assets/MainGame/../../x"), "");
}
