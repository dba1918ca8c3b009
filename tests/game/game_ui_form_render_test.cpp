// The level HUD drawn: the shipped template opened through the UI manager with sample
// values, rendered by the GLES3 backend on SDL's offscreen driver at 720x1280, saved as PNG
// and checked where the money, the bar, the star markers, the mission points and the banner
// are. Skipped where no GL context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "engine/render/gles_backend.h"
#include "engine/render/renderer.h"
#include "engine/sdl/screenshot.h"
#include "engine/sdl/window.h"
#include "game/core/core_components.h"
#include "game/core/gf.h"
#include "game/core/user_data_component.h"
#include "game/core/utility_ext.h"
#include "game/ui/game_ui_form.h"
#include "ui_form_fixture.h"

using namespace game;

namespace {

constexpr int kWidth = 720, kHeight = 1280;

struct Rgb {
    int r = 0, g = 0, b = 0;
    int saturation() const { return std::max({r, g, b}) - std::min({r, g, b}); }
    int distance(const Rgb& o) const {
        return std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b);
    }
};

Rgb ToRgb(const engine::Color& c) {
    return {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f),
            static_cast<int>(c.b * 255 + 0.5f)};
}

using game_test::ReadShipped;

class GameUIFormRender : public game_test::UIFormTest {
  protected:
    void SetUp() override {
        engine::WindowOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.offscreen = true;
        window = engine::SdlWindow::create(o);
        if (!window) GTEST_SKIP() << "no offscreen GL context";
        auto backend = engine::GlesBackend::create();
        if (!backend) GTEST_SKIP() << "no GLES 3 backend";

        UIFormTest::SetUp();
        window->update_screen(world.screen());
        world.set_assets(&pictures);
        renderer = std::make_unique<engine::Renderer>(world, std::move(backend));
        uiSystem = std::make_unique<engine::UiSystem>(world);
        RegisterGameUIForm(world.registry());
        files.write("MainGame/Templates/UI/Hud.json",
                    ReadShipped("MainGame/Templates/UI/GameUIForm.json"));

        engine::Node& camNode = world.create_node("UICamera");
        camNode.set_position({0, 0, -10});
        camera = &camNode.add_component<engine::Camera>();
        camera->orthographic = true;
        camera->orthographic_size = 6.4f;
        camera->culling_mask = 1u << world.layers().index("UI");
        camera->background_color = engine::Color(0.42f, 0.62f, 0.47f);  // a grass-green course
        engine::Node& canvasRoot = ui->instance_root();
        canvasRoot.get_or_add_component<engine::RectTransform>();
        canvasRoot.add_component<engine::Canvas>().set_render_camera(camera);
        canvasRoot.add_component<engine::CanvasScaler>().match_width_or_height = 0;
        canvasRoot.add_component<engine::GraphicRaycaster>();

        world.begin_batch();
        framework->add_component<fw::SettingComponent>();
        auto& config = framework->add_component<fw::ConfigComponent>();
        user = &framework->add_component<UserDataComponent>();
        framework->add_component<GF>();
        world.end_batch();
        ASSERT_TRUE(config.parse_config(game_test::kTestConfig));
        Frames(1);
    }
    void TearDown() override {
        if (!window) return;
        UIFormTest::TearDown();
        uiSystem.reset();
        renderer.reset();
        window.reset();
    }

    void Draw() {
        world.frame(1.0 / 60);
        int w = 0, h = 0;
        ASSERT_TRUE(renderer->read_screen(pixels, w, h));
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);
    }
    // The pixel at a screen point (origin bottom-left).
    Rgb At(float x, float y) const {
        const int px = std::clamp(static_cast<int>(x), 0, kWidth - 1);
        const int py = std::clamp(kHeight - 1 - static_cast<int>(y), 0, kHeight - 1);
        const size_t i = (static_cast<size_t>(py) * kWidth + px) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    // The pixel at fractions (fx, fy) of the node's rect on screen.
    Rgb AtRect(engine::Node& node, float fx, float fy) const {
        const auto corners = engine::rect_of(node)->world_corners();
        const engine::Vec3 lo = camera->world_to_screen_point(corners[0]);
        const engine::Vec3 hi = camera->world_to_screen_point(corners[2]);
        return At(lo.x + (hi.x - lo.x) * fx, lo.y + (hi.y - lo.y) * fy);
    }
    // The brightest pixel of the node's rect (white text shows there).
    int BrightestIn(engine::Node& node) const {
        int best = 0;
        for (float fy = 0.1f; fy < 0.95f; fy += 0.05f)
            for (float fx = 0.05f; fx < 0.95f; fx += 0.02f) {
                const Rgb c = AtRect(node, fx, fy);
                best = std::max(best, std::min({c.r, c.g, c.b}));
            }
        return best;
    }

    engine::FileAssetSource pictures{std::string(PP_SOURCE_DIR) + "/assets"};
    std::unique_ptr<engine::SdlWindow> window;
    std::unique_ptr<engine::Renderer> renderer;
    std::unique_ptr<engine::UiSystem> uiSystem;
    engine::Camera* camera = nullptr;
    UserDataComponent* user = nullptr;
    std::vector<uint8_t> pixels;
};

TEST_F(GameUIFormRender, TheHudShowsItsSampleValuesReadably) {
    user->SetMONEY(12345);
    const int id = Show(UIViews::GameUIForm);
    auto* hud = dynamic_cast<GameUIForm*>(ui->get_ui_form(id)->logic());
    ASSERT_NE(hud, nullptr);
    Frames(30);  // the open fade
    hud->SetLevelNumText(3);
    hud->InitHpSlider({2, 4, 6});
    hud->SetHpSlider(4, 2, false);
    hud->InitMissionPoints(3);
    hud->SetMissionItemState(0, GameUIForm::MissionDone);
    hud->SetMissionItemState(1, GameUIForm::MissionCurrent);
    hud->ShowMissionTip(2);
    hud->ShowSteerGuide();
    Seconds(0.9);  // the banner in the middle, the hint on its way
    Draw();

    const std::string png = ::testing::TempDir() + "game_ui_form.png";
    ASSERT_TRUE(engine::save_png(png, pixels, kWidth, kHeight));
    std::printf("HUD saved to %s\n", png.c_str());

    EXPECT_EQ(hud->moneyText->text, UtilityExt::Valuer::ToCoins(12345));
    EXPECT_GT(BrightestIn(hud->moneyText->node()), 230) << "white money digits";
    EXPECT_GT(BrightestIn(hud->levelText->node()), 230) << "white level label";

    // Two stars: the fill has the middle colour, the first marker is grey, the others gold.
    engine::Node& fill = *hud->hpSlider->node().find("FillArea/Fill");
    EXPECT_LT(AtRect(fill, 0.1f, 0.25f).distance(ToRgb(hud->hpBarColors[1])), 40);
    const auto& stars = hud->starUIEffects;
    EXPECT_LT(AtRect(stars[0]->node(), 0.5f, 0.45f).saturation(), 16) << "greyed";
    for (int i : {1, 2}) {
        const Rgb gold = AtRect(stars[i]->node(), 0.5f, 0.45f);
        EXPECT_GT(gold.saturation(), 100) << i;
        EXPECT_GT(gold.r, gold.b + 100) << i;
    }

    // Mission points: done is green, current yellow, pending shows the white slot only.
    auto tick = [&](int i) {  // a point on the check mark's long stroke
        return AtRect(*hud->missionNode->child(i)->find("Checkmark"), 0.62f, 0.5f);
    };
    const Rgb done = tick(0), current = tick(1), pending = tick(2);
    EXPECT_GT(done.g, done.r + 80) << "green";
    EXPECT_GT(current.r, current.b + 120) << "yellow";
    EXPECT_GT(current.g, current.b + 120) << "yellow";
    EXPECT_LT(pending.saturation(), 40) << "no check mark";

    // The banner stands in the middle, opaque: its ribbon is orange.
    const Rgb ribbon = AtRect(hud->missionTip->node(), 0.2f, 0.3f);
    EXPECT_GT(ribbon.r, 200);
    EXPECT_LT(ribbon.b, 80);
    EXPECT_TRUE(hud->guideNode->active_self());
}

}  // namespace
