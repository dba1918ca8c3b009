// The content check: every shipped table, the game configuration and the three
// dictionaries load through the game's own loaders without an error; every key the code
// and the templates look up is in every dictionary; the tables hold coherent values and
// name pictures that exist; every form, level and car template the tables name exists and
// builds with the program's own component registry; every picture a template or the code
// names exists; and the car icon atlas holds an icon for every car.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/components.h"
#include "engine/physics/body_pitch.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/model_instance.h"
#include "game/core/json_localization_helper.h"
#include "game/core/localization_keys.h"
#include "game/core/utility_ext.h"
#include "game/data/car_table.h"
#include "game/data/color_table.h"
#include "game/data/data_table_extension.h"
#include "game/data/level_table.h"
#include "game/data/ui_table.h"
#include "game/level/obs_target.h"
#include "game/ui/sprite_atlas.h"
#include "game_world.h"
#include "platform/json.h"
#include "test_support.h"

using namespace game;
using game_test::GameWorld;

namespace {

// The tables in the order the preload phase loads them.
const char* const kTables[] = {"UITable", "LevelTable", "CarTable", "ColorTable"};
const fw::Language kLanguages[] = {fw::Language::English, fw::Language::ChineseSimplified,
                                   fw::Language::ChineseTraditional};
// Every configuration name the game reads.
const char* const kConfigNames[] = {
    "DEFAULT_COINS",      "AD2MONEY_BASE",      "AD2MONEY_EXT",       "AD2MONEY_LV_MAX",
    "AD_REWARD_MULTI",    "UNLOCK_PROGRESS_LV", "UNLOCK_PROGRESS_AD", "SHOW_AD_INTERVAL",
    "FBAD_LIMIT_TRIGGER", "FBAD_LIMIT_RATIO",   "POLICY_ANDROID",     "FEEDBACK_EMAIL",
};

bool IsError(engine::LogLevel level) {
    return level == engine::LogLevel::Warning || level == engine::LogLevel::Error;
}

std::string ErrorLines(const game_test::LogCapture& log) {
    std::string out;
    for (auto& [level, line] : log.lines)
        if (IsError(level)) out += line + "\n";
    return out;
}

// Calls `visit` with every shipped template and scene (each JSON file but the
// dictionaries) and its path; a file that is not JSON fails the test.
void ForEachShippedTemplate(const std::function<void(const Json&, const std::string&)>& visit) {
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(PP_SOURCE_DIR "/assets/MainGame")) {
        if (entry.path().extension() != ".json" ||
            entry.path().parent_path().filename() == "Language")
            continue;
        std::ifstream in(entry.path());
        const Json j = Json::parse(in, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << entry.path();
        visit(j, entry.path().string());
    }
}

// The shipped content loaded as the preload phase does: tables and configuration through
// the framework's load events, a dictionary through JsonLocalizationHelper.
class Content : public ::testing::Test {
  protected:
    void SetUp() override {
        w.localization->set_helper(std::make_unique<JsonLocalizationHelper>());
        Count<fw::LoadDataTableSuccessEventArgs>(successes);
        Count<fw::LoadDataTableFailureEventArgs>(failures);
        Count<fw::LoadConfigSuccessEventArgs>(successes);
        Count<fw::LoadConfigFailureEventArgs>(failures);
        Count<fw::LoadDictionarySuccessEventArgs>(successes);
        Count<fw::LoadDictionaryFailureEventArgs>(failures);
    }
    template <class Args>
    void Count(int& counter) {
        w.event->subscribe(Args::EventId,
                           [&counter](fw::EventSender, const fw::GameEventArgs&) { ++counter; });
    }
    // Runs frames until `expected` loads have reported (at most two seconds).
    void WaitFor(int expected) {
        for (int i = 0; i < 120 && successes + failures < expected; ++i) w.Frame();
    }
    void LoadTables() {
        for (const char* name : kTables) DataTableExtension::LoadDataTable(*w.tables, name, this);
        WaitFor(4);
    }
    template <class T>
    std::vector<const T*> Rows() const {
        const auto* table = w.tables->get_data_table<T>();
        return table ? table->get_all_rows() : std::vector<const T*>{};
    }

    GameWorld w;
    int successes = 0, failures = 0;
};

}  // namespace

TEST_F(Content, TablesAndConfigurationLoadWithoutAnError) {
    game_test::LogCapture log;
    LoadTables();
    w.config->load_config(UtilityExt::Path::GetConfigPath("GameConfig"), this);
    WaitFor(5);
    EXPECT_EQ(successes, 5);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(ErrorLines(log), "");
    for (const char* name : kConfigNames) EXPECT_TRUE(w.config->has_config(name)) << name;
    EXPECT_GE(w.config->get_float("FBAD_LIMIT_RATIO"), 0.f);
    EXPECT_LE(w.config->get_float("FBAD_LIMIT_RATIO"), 1.f);
    EXPECT_EQ(w.config->get_string("POLICY_ANDROID").rfind("https://", 0), 0u);
}

TEST_F(Content, EveryLookedUpKeyIsInEveryDictionary) {
    // Keys of localized labels in the shipped templates and scenes must be listed too.
    std::set<std::string> listed(LocalizationKeys::kCodeKeys.begin(),
                                 LocalizationKeys::kCodeKeys.end());
    listed.insert(LocalizationKeys::kLabelKeys.begin(), LocalizationKeys::kLabelKeys.end());
    std::function<void(const Json&, const std::string&)> scan = [&](const Json& j,
                                                                    const std::string& file) {
        if (j.is_object()) {
            const std::string type = j.value("type", "");
            const char* field = type == "LocalizationKey"        ? "key"
                                : type == "LocalizationTextMesh" ? "mKey"
                                                                 : nullptr;
            if (field && j.contains(field)) {
                EXPECT_TRUE(listed.count(j[field].get<std::string>()))
                    << file << " looks up '" << j[field].get<std::string>()
                    << "', which localization_keys.h does not list";
            }
        }
        if (j.is_structured())
            for (const Json& child : j) scan(child, file);
    };
    ForEachShippedTemplate(scan);

    std::set<std::string> englishKeys;
    for (fw::Language language : kLanguages) {
        const std::string name = fw::language_name(language);
        GameWorld lw;
        lw.localization->set_helper(std::make_unique<JsonLocalizationHelper>());
        int loaded = 0, failed = 0;
        lw.event->subscribe(fw::LoadDictionarySuccessEventArgs::EventId,
                            [&](fw::EventSender, const fw::GameEventArgs&) { ++loaded; });
        lw.event->subscribe(fw::LoadDictionaryFailureEventArgs::EventId,
                            [&](fw::EventSender, const fw::GameEventArgs&) { ++failed; });
        game_test::LogCapture log;
        lw.localization->load_dictionary(UtilityExt::Path::GetLanguagePath(name), this);
        for (int i = 0; i < 120 && loaded + failed == 0; ++i) lw.Frame();
        ASSERT_EQ(loaded, 1) << name;
        EXPECT_EQ(ErrorLines(log), "") << name;
        for (const std::string& key : listed)
            EXPECT_NE(lw.localization->find_raw_string(key), nullptr)
                << name << " lacks the key '" << key << "'";

        // The three dictionaries carry the same keys, and the Chinese ones translate them.
        std::ifstream in(PP_SOURCE_DIR "/assets/MainGame/Language/" + name + ".json");
        const Json dictionary = Json::parse(in);
        std::set<std::string> keys;
        for (auto& [key, text] : dictionary.items()) {
            keys.insert(key);
            const std::string translation = text.get<std::string>();
            const bool chinese = std::any_of(translation.begin(), translation.end(), [](char c) {
                return static_cast<unsigned char>(c) >= 0x80;
            });
            if (language != fw::Language::English) {
                EXPECT_TRUE(chinese) << name << " leaves '" << key << "' untranslated";
            }
        }
        if (language == fw::Language::English) {
            englishKeys = keys;
        } else {
            EXPECT_EQ(keys, englishKeys) << name;
        }
    }
}

TEST_F(Content, TablesHoldCoherentRows) {
    LoadTables();
    ASSERT_EQ(failures, 0);

    const auto forms = Rows<UITable>();
    ASSERT_EQ(forms.size(), 11u);
    for (size_t i = 0; i < forms.size(); ++i) {
        EXPECT_EQ(forms[i]->Id(), static_cast<int>(i) + 1);
        const std::string& group = forms[i]->UIGroup();
        EXPECT_TRUE(group == "UIForm" || group == "Dialog" || group == "Tips") << group;
        EXPECT_FALSE(forms[i]->UITemplate().empty());
    }

    const auto levels = Rows<LevelTable>();
    ASSERT_GE(levels.size(), 20u);
    for (size_t i = 0; i < levels.size(); ++i) {
        const LevelTable& row = *levels[i];
        EXPECT_EQ(row.Id(), static_cast<int>(i) + 1) << "level ids are contiguous";
        const glm::ivec3 s = row.StarLimit();
        EXPECT_TRUE(0 < s.x && s.x < s.y && s.y < s.z) << "level " << row.Id();
        if (i > 0) {
            EXPECT_GT(row.MaxBonus(), levels[i - 1]->MaxBonus()) << "level " << row.Id();
            EXPECT_GE(s.z, levels[i - 1]->StarLimit().z) << "level " << row.Id();
        }
    }

    const auto cars = Rows<CarTable>();
    ASSERT_GE(cars.size(), 10u);
    EXPECT_EQ(cars[0]->PriceNum(), 0) << "the first car is free";
    std::set<int> shopOrders;
    for (size_t i = 0; i < cars.size(); ++i) {
        const CarTable& car = *cars[i];
        EXPECT_EQ(car.Id(), static_cast<int>(i) + 1) << "car ids are contiguous";
        if (i > 0) {
            EXPECT_GT(car.PriceNum(), cars[i - 1]->PriceNum()) << "car " << car.Id();
        }
        EXPECT_TRUE(shopOrders.insert(car.ShopOrder()).second) << "car " << car.Id();
        EXPECT_GT(car.Hp(), 0);
        EXPECT_GT(car.Mass(), 0);
        EXPECT_GT(car.MaxSpeed(), 0);
        // The joystick picture is a texture asset; its name carries the extension.
        const std::string steer = UtilityExt::Path::GetTexturePath(car.SteerTex());
        EXPECT_TRUE(w.assets.exists(steer)) << "car " << car.Id() << ": no picture " << steer;
    }
    // Handling differs from car to car.
    std::set<std::tuple<float, float, float>> handling;
    for (const CarTable* car : cars)
        handling.insert({car->MaxSteerAngle(), car->MotorPower(), car->BrakePower()});
    EXPECT_EQ(handling.size(), cars.size());

    const auto colors = Rows<ColorTable>();
    ASSERT_GE(colors.size(), 8u);
    for (const ColorTable* row : colors) {
        engine::Color c;
        EXPECT_TRUE(engine::parse_html_color(row->ColorHex(), c)) << row->ColorHex();
    }
}

namespace {

// Forms whose templates are not shipped yet. The check fails for a listed form whose
// template exists, so an entry leaves the list when its form lands.
const std::set<std::string> kKnownMissingForms = {};

// Pictures the code loads by name, named in no template: the result screen's title
// pictures in both scripts, and the car icon atlas with its picture.
const char* const kCodePictures[] = {
    "gameover/levelcomplete_bg.png",    "gameover/levelfailed_bg.png",
    "gameover/cn/levelcomplete_bg.png", "gameover/cn/levelfailed_bg.png",
    "carpreview.spriteatlas",           "carpreview.png",
};

// The shipped tables and every component type the program registers, in a world with
// physics: templates build here as they do in the game.
class ContentTemplates : public game_test::GameWorldTest {
  protected:
    ContentTemplates() : GameWorldTest({.physics = true}) {
        app::register_all_components(world.registry());
        for (const char* name : kTables) {
            auto text = assets.read("Assets/MainGame/DataTable/" + std::string(name) + ".txt");
            EXPECT_TRUE(text) << name;
            if (!text) continue;
            std::string error;
            bool parsed = false;
            if (std::string(name) == "UITable") parsed = forms.parse_text(*text, {}, error);
            if (std::string(name) == "LevelTable") parsed = levels.parse_text(*text, {}, error);
            if (std::string(name) == "CarTable") parsed = cars.parse_text(*text, {}, error);
            if (std::string(name) == "ColorTable") parsed = true;
            EXPECT_TRUE(parsed) << name << ": " << error;
        }
    }
    // Builds the template asset, then destroys it; the build's error text, "" when it built.
    std::string Build(const std::string& asset) {
        std::string error;
        engine::Node* node = engine::instantiate_template_asset(world, asset, nullptr, &error);
        if (!node) return error.empty() ? "does not build" : error;
        node->destroy();
        world.frame(0);
        return {};
    }

    fw::DataTable<UITable> forms;
    fw::DataTable<LevelTable> levels;
    fw::DataTable<CarTable> cars;
};

// Every string in the JSON value that ends in ".png", with where it was found.
void CollectPictures(const Json& j, const std::string& where,
                     std::vector<std::pair<std::string, std::string>>& out) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s.size() > 4 && s.compare(s.size() - 4, 4, ".png") == 0) out.push_back({s, where});
    } else if (j.is_structured()) {
        for (const Json& child : j) CollectPictures(child, where, out);
    }
}

}  // namespace

TEST_F(ContentTemplates, EveryFormRowNamesATemplateThatBuilds) {
    ASSERT_EQ(forms.count(), 11u);
    for (const UITable* row : forms.get_all_rows()) {
        const std::string asset = UtilityExt::Path::GetUIFormPath(row->UITemplate());
        SCOPED_TRACE("form " + std::to_string(row->Id()) + " " + asset);
        if (kKnownMissingForms.count(row->UITemplate())) {
            EXPECT_FALSE(assets.exists(asset)) << "shipped now: take it off kKnownMissingForms";
            continue;
        }
        ASSERT_TRUE(assets.exists(asset)) << "no template";
        game_test::LogCapture log;
        EXPECT_EQ(Build(asset), "");
        EXPECT_EQ(ErrorLines(log), "");
    }
}

TEST_F(ContentTemplates, EveryLevelAndCarRowNamesATemplateThatBuilds) {
    std::vector<std::string> templates;
    for (const LevelTable* row : levels.get_all_rows())
        templates.push_back(UtilityExt::Path::GetEntityPath(row->PfbName()));
    for (const CarTable* row : cars.get_all_rows()) {
        templates.push_back(UtilityExt::Path::GetEntityPath(row->PfbName()));
        templates.push_back(UtilityExt::Path::GetEntityPath(row->WheelTrailPfb()));
        templates.push_back(UtilityExt::Path::GetEntityPath(row->SmokeTrailPfb()));
    }
    ASSERT_GE(templates.size(), 24u + 12u);
    for (const std::string& asset : templates) {
        SCOPED_TRACE(asset);
        game_test::LogCapture log;
        EXPECT_EQ(Build(asset), "");
        EXPECT_EQ(ErrorLines(log), "");
    }
}

namespace {

// What the game finds in a car's model: the body that dents, the glass, the lamps (the tail
// lamps glow on braking), the wheels front first, the exhaust and the contact shadow.
const char* const kCarModelNodes[] = {
    "Body",
    "Glass",
    "Lights/HeadLightLeft",
    "Lights/HeadLightRight",
    "Lights/TailLightLeft",
    "Lights/TailLightRight",
    "Wheels/FrontLeft",
    "Wheels/FrontRight",
    "Wheels/RearLeft",
    "Wheels/RearRight",
    "SmokeNode",
    "ContactShadow",
};

// The bounds of a node's own meshes in the frame of `root`.
engine::Bounds CarPartBoundsIn(const engine::Node& node, const engine::Node& root) {
    engine::Bounds b;
    const engine::Mat4 to_root = glm::inverse(root.world_matrix()) * node.world_matrix();
    for (auto* r : node.get_components<engine::MeshRenderer>())
        if (r->mesh) b.encapsulate(r->mesh->bounds.transformed(to_root));
    return b;
}

}  // namespace

// Every car template draws a glTF model that has the nodes the game looks up, and its
// physics follows the model: the body fills the collider's footprint, the wheels stand on
// the ground the collider's wheels run on, and the wheels sit inside the body's width.
TEST_F(ContentTemplates, EveryCarDrawsAModelWithTheNodesTheGameNeeds) {
    for (const CarTable* row : cars.get_all_rows()) {
        const std::string asset = UtilityExt::Path::GetEntityPath(row->PfbName());
        SCOPED_TRACE(asset);
        std::string error;
        engine::Node* car = engine::instantiate_template_asset(world, asset, nullptr, &error);
        ASSERT_NE(car, nullptr) << error;
        engine::Node* graphics = car->find_child("Graphics");
        auto* model = graphics ? graphics->get_component<engine::ModelInstance>() : nullptr;
        ASSERT_NE(model, nullptr) << "the car draws no model";
        ASSERT_NE(model->model(), nullptr) << model->asset;
        for (const char* path : kCarModelNodes) {
            EXPECT_GE(model->model()->find(path), 0) << model->asset << " lacks " << path;
            engine::Node* n = graphics->find(path);
            ASSERT_NE(n, nullptr) << path;
            if (std::string(path) != "SmokeNode") {
                EXPECT_NE(n->get_component<engine::MeshRenderer>(), nullptr) << path;
            }
        }
        EXPECT_EQ(graphics->find("Wheels")->child_count(), 4u);

        engine::Node* colliderNode = car->find_child("Collider");
        auto* box = colliderNode ? colliderNode->get_component<engine::BoxCollider>() : nullptr;
        ASSERT_NE(box, nullptr);
        const engine::Vec3 half = box->size() * 0.5f, centre = colliderNode->local_position();
        const engine::Bounds body = CarPartBoundsIn(*graphics->find("Body"), *car);
        EXPECT_NEAR(body.size().x, box->size().x, 0.1f) << "body width (the mirrors stand out)";
        EXPECT_NEAR(body.size().z, box->size().z, 0.05f) << "body length";
        EXPECT_NEAR(body.max.y, centre.y + half.y, 0.06f) << "roof at the collider's top";
        for (engine::Node* wheel : graphics->find("Wheels")->children()) {
            const engine::Bounds w = CarPartBoundsIn(*wheel, *car);
            EXPECT_NEAR(w.min.y, 0, 0.02f) << wheel->name() << " stands on the ground";
            EXPECT_LE(std::abs(w.center().x) + w.size().x / 2, half.x + 0.06f)
                << wheel->name() << " tucked into its arch";
            EXPECT_LE(std::abs(w.center().z) + w.size().z / 2, half.z) << wheel->name();
        }
        car->destroy();
        world.frame(0);
    }
}

// Every car tips its shell (never its wheels or shadow) under braking and pick-up, and at
// the most tip the shell's wheel arches (6 cm larger than the tyre) stay clear of the
// wheels: no wheel centre moves more than kArchClearance against the shell.
TEST_F(ContentTemplates, EveryCarPitchesItsShellClearOfTheWheels) {
    constexpr float kArchClearance = 0.05f;  // metres, a centimetre inside the arch's gap
    for (const CarTable* row : cars.get_all_rows()) {
        const std::string asset = UtilityExt::Path::GetEntityPath(row->PfbName());
        SCOPED_TRACE(asset);
        game_test::LogCapture log;
        std::string error;
        engine::Node* car = engine::instantiate_template_asset(world, asset, nullptr, &error);
        ASSERT_NE(car, nullptr) << error;
        auto* pitch = car->get_component<engine::BodyPitch>();
        ASSERT_NE(pitch, nullptr) << "no BodyPitch";
        EXPECT_NE(std::find(pitch->nodes.begin(), pitch->nodes.end(), "Graphics/Body"),
                  pitch->nodes.end());
        for (const std::string& path : pitch->nodes) {
            EXPECT_NE(car->find(path), nullptr) << path;
            EXPECT_EQ(path.find("Wheels"), std::string::npos) << path;
            EXPECT_EQ(path.find("ContactShadow"), std::string::npos) << path;
        }
        EXPECT_GE(pitch->max_dive, 1.f);
        EXPECT_GE(pitch->max_squat, 0.5f);
        for (engine::Node* wheel : car->find("Graphics/Wheels")->children()) {
            const engine::Vec3 w = car->inverse_transform_point(wheel->position());
            for (float degrees : {pitch->max_dive, -pitch->max_squat}) {
                const engine::Quat turn = glm::angleAxis(glm::radians(degrees), engine::kRight);
                const engine::Vec3 moved = pitch->pivot + turn * (w - pitch->pivot);
                EXPECT_LE(glm::length(moved - w), kArchClearance)
                    << wheel->name() << " at " << degrees << "°";
            }
        }
        EXPECT_EQ(ErrorLines(log), "");
        car->destroy();
        world.frame(0);
    }
}

// Every car has a parked twin for the courses: an obstacle with the car's box where the car
// has it and the car's own model.
TEST_F(ContentTemplates, EveryCarHasAParkedTwinWithItsBoxAndModel) {
    for (const CarTable* row : cars.get_all_rows()) {
        const std::string name = row->PfbName().substr(row->PfbName().rfind('/') + 1);
        const std::string asset = UtilityExt::Path::GetEntityPath("Levels/ParkedCar" + name);
        SCOPED_TRACE(asset);
        game_test::LogCapture log;
        std::string error;
        engine::Node* parked = engine::instantiate_template_asset(world, asset, nullptr, &error);
        ASSERT_NE(parked, nullptr) << error;
        engine::Node* car = engine::instantiate_template_asset(
            world, UtilityExt::Path::GetEntityPath(row->PfbName()), nullptr, &error);
        ASSERT_NE(car, nullptr) << error;
        EXPECT_NE(parked->get_component<ObsTarget>(), nullptr) << "an obstacle";
        auto* box = parked->get_component<engine::BoxCollider>();
        const engine::Node* collider = car->find_child("Collider");
        auto* carBox = collider ? collider->get_component<engine::BoxCollider>() : nullptr;
        ASSERT_NE(box, nullptr);
        ASSERT_NE(carBox, nullptr);
        EXPECT_EQ(box->size(), carBox->size());
        EXPECT_EQ(box->center(), collider->local_position() + carBox->center());
        engine::Node* graphics = parked->find_child("Graphics");
        auto* model = graphics ? graphics->get_component<engine::ModelInstance>() : nullptr;
        auto* carModel = car->find_child("Graphics")->get_component<engine::ModelInstance>();
        ASSERT_NE(model, nullptr);
        ASSERT_NE(carModel, nullptr);
        EXPECT_EQ(model->asset, carModel->asset);
        EXPECT_NE(model->model(), nullptr);
        EXPECT_EQ(ErrorLines(log), "");
        parked->destroy();
        car->destroy();
        world.frame(0);
    }
}

TEST_F(ContentTemplates, EveryPictureATemplateOrTheCodeNamesExists) {
    std::vector<std::pair<std::string, std::string>> pictures;
    ForEachShippedTemplate([&](const Json& j, const std::string& file) {
        CollectPictures(j, std::filesystem::path(file).filename().string(), pictures);
    });
    ASSERT_GT(pictures.size(), 20u);
    for (const auto& [picture, where] : pictures) {
        EXPECT_EQ(picture.rfind("Assets/", 0), 0u)
            << where << " names '" << picture << "', which is no asset path";
        EXPECT_TRUE(assets.exists(picture)) << where << " names the missing picture " << picture;
    }
    for (const char* name : kCodePictures) {
        const std::string asset = UtilityExt::Path::GetTexturePath(name);
        EXPECT_TRUE(assets.exists(asset)) << "the code loads the missing " << asset;
    }
}

TEST_F(ContentTemplates, TheCarIconAtlasHoldsAnIconForEveryCar) {
    const auto text = assets.read(UtilityExt::Path::GetTexturePath("carpreview.spriteatlas"));
    ASSERT_TRUE(text);
    engine::TexturePtr picture;
    const SpriteAtlasPtr atlas = SpriteAtlas::Parse(*text, [&](const std::string& name) {
        const auto bytes = assets.read(name);
        picture = bytes ? engine::Texture::decode(*bytes, name) : nullptr;
        return picture;
    });
    ASSERT_NE(atlas, nullptr) << "the atlas does not parse or its picture does not load";
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(atlas->spriteCount(), cars.count()) << "one icon per car, no stale ones";
    for (const CarTable* car : cars.get_all_rows()) {
        SCOPED_TRACE("car " + std::to_string(car->Id()) + " " + car->PreviewImg());
        const engine::SpritePtr icon = atlas->GetSprite(car->PreviewImg());
        ASSERT_NE(icon, nullptr) << "no icon";
        const engine::PixelRect r = icon->rect;
        EXPECT_GT(r.width, 0);
        EXPECT_GT(r.height, 0);
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.width, picture->width());
        EXPECT_LE(r.y + r.height, picture->height());
        // The icon is drawn: some of its pixels are opaque, and its border is clear.
        int opaque = 0, border = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
                const uint8_t a =
                    picture->pixels()[(static_cast<size_t>(y) * picture->width() + x) * 4 + 3];
                if (a > 200) ++opaque;
                const bool edge = x == static_cast<int>(r.x) || y == static_cast<int>(r.y) ||
                                  x == static_cast<int>(r.x + r.width) - 1 ||
                                  y == static_cast<int>(r.y + r.height) - 1;
                if (edge && a > 0) ++border;
            }
        EXPECT_GT(opaque, static_cast<int>(r.width * r.height) / 8) << "the car is drawn";
        EXPECT_EQ(border, 0) << "the whole car is inside its icon";
    }
}
