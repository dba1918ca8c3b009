// Templates and scenes: building node trees, their errors, and additive scenes.
#include <gtest/gtest.h>

#include "engine/core/assets.h"
#include "engine/core/scenes.h"
#include "engine/core/templates.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

struct Spinner : Component {
    float speed = 0;
    Vec3 axis{0, 1, 0};
    std::string label;
    int created_sees_children = -1;
    void on_created() override { created_sees_children = static_cast<int>(node().child_count()); }
};

struct MemoryAssets : AssetSource {
    std::map<std::string, std::string, std::less<>> files;
    bool exists(std::string_view n) const override { return files.find(n) != files.end(); }
    std::optional<std::string> read(std::string_view n) const override {
        auto it = files.find(n);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
};

struct TemplateTest : ::testing::Test {
    World world;
    MemoryAssets assets;
    void SetUp() override {
        world.set_assets(&assets);
        world.registry()
            .add<Spinner>("Spinner")
            .field("speed", &Spinner::speed)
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
    EXPECT_EQ(car->layer(), world.layers().find("CastShadow"));
    EXPECT_FALSE(car->find("Wheel")->active_self());
    EXPECT_EQ(car->local_position(), Vec3(1, 2, 3));
}

TEST_F(TemplateTest, ErrorsNameFileAndNodePathAndLeaveNothing) {
    struct Case {
        const char* text;
        const char* message;
    };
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
        EXPECT_EQ(world.root_nodes().size(), 0u) << c.text;
    }
}

TEST_F(TemplateTest, IncludedTemplatesAreOverridden) {
    assets.files["Assets/Wheel.json"] =
        R"({"name":"Wheel","scale":[2,2,2],"components":[{"type":"Spinner","speed":1}]})";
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
    assets.files["Assets/Loop.json"] =
        R"({"name":"L","children":[{"template":"Assets/Loop.json"}]})";
    EXPECT_EQ(instantiate_template_asset(world, "Assets/Loop.json", nullptr, &error), nullptr);
    EXPECT_NE(error.find("too deeply"), std::string::npos);
}

TEST_F(TemplateTest, ScenesLoadAdditivelyAndUnloadByName) {
    assets.files["Assets/Scene/Launch.scene.json"] = R"({"nodes":[{"name":"Root"},{"name":"UI"}]})";
    assets.files["Assets/Scene/Game.scene.json"] = R"({"nodes":[{"name":"Level"}]})";
    assets.files["Assets/Scene/Bad.scene.json"] =
        R"({"nodes":[{"name":"Ok"},{"name":"X","bad":1}]})";
    auto& scenes = world.scenes();
    ASSERT_TRUE(scenes.load_asset("Launch", "Assets/Scene/Launch.scene.json"));
    ASSERT_TRUE(scenes.load_asset("Game", "Assets/Scene/Game.scene.json"));
    EXPECT_FALSE(scenes.load_asset("Game", "Assets/Scene/Game.scene.json"));
    EXPECT_FALSE(scenes.load_asset("Bad", "Assets/Scene/Bad.scene.json"));
    EXPECT_EQ(world.find("Ok"), nullptr);
    EXPECT_EQ(scenes.loaded(), (std::vector<std::string>{"Launch", "Game"}));
    EXPECT_EQ(world.find("Level")->scene(), "Game");
    EXPECT_TRUE(scenes.unload("Game"));
    EXPECT_EQ(world.find("Level"), nullptr);
    EXPECT_NE(world.find("Root"), nullptr);
    EXPECT_FALSE(scenes.unload("Game"));
}

TEST(FileAssets, PathsCannotLeaveTheRoot) {
    FileAssetSource src("/srv/assets");
    EXPECT_EQ(src.path_of("Assets/MainGame/DataTable/CarTable.txt"),
              "/srv/assets/MainGame/DataTable/CarTable.txt");
    EXPECT_EQ(src.path_of("Assets/../../etc/passwd"), "");
    EXPECT_EQ(src.path_of("/etc/passwd"), "");
    EXPECT_EQ(src.path_of("Assets/MainGame/../../x"), "");
}
