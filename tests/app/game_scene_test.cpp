// The Game scene's view at the start of every shipped level: once the follow camera has
// settled behind the car, the first lot lies on screen below the HUD's top rows, and the
// car sits in the lower half, so the road ahead gets more of the screen than the road
// behind. Checked on a 9:16 and a 9:19.5 screen.
#include <gtest/gtest.h>

#include <string>

#include "flow_fixture.h"
#include "game/core/user_data_component.h"
#include "game/data/level_table.h"
#include "game/flow/game_procedure.h"
#include "game/flow/menu_procedure.h"
#include "game/level/camera_follower.h"
#include "game/level/level_entity.h"
#include "game/level/parking_lot.h"
#include "game/level/vehicle_entity.h"
#include "platform/render.h"

namespace {

// The HUD's top bar: 330 canvas units of a canvas 720 units wide (it matches the width).
constexpr float kTopBarUnits = 330;
constexpr float kCanvasWidth = 720;

class GameSceneTest : public flow_test::FlowFixture {};

TEST_F(GameSceneTest, TheFirstLotIsInViewBelowTheHudAndTheCarLowAtEveryLevelsStart) {
    ASSERT_TRUE(Start());
    // The view is what a drawn session shows: its camera chases the car (a session that
    // draws nothing leaves its cameras where they are).
    World().set_drawn(true);
    ASSERT_TRUE(RunUntil([&] { return IsCurrent<game::MenuProcedure>(); }, 10));
    const auto* levels = game::GF::DataTable()->get_data_table<game::LevelTable>();
    ASSERT_NE(levels, nullptr);
    for (auto [w, h] : {std::pair{720, 1280}, std::pair{720, 1560}}) {
        World().screen().resize(w, h);
        const float hudBottom = static_cast<float>(h) - kTopBarUnits * w / kCanvasWidth;
        for (const game::LevelTable* row : levels->get_all_rows()) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " level " +
                         std::to_string(row->Id()));
            if (IsCurrent<game::GameProcedure>())
                Procedure<game::GameProcedure>()->ToMenuProcedure();
            ASSERT_TRUE(RunUntil([&] { return Procedure<game::MenuProcedure>()->IsReady(); }, 5));
            Procedure<game::MenuProcedure>()->StartLevel(row->Id());
            auto* play = Procedure<game::GameProcedure>();
            ASSERT_TRUE(
                RunUntil([&] { return play->LvEntity() && play->LvEntity()->CurVehicle(); }, 5));
            Run(3);  // the follower settles behind the car standing at its spawn point
            game::LevelEntity* level = play->LvEntity();
            engine::Camera* camera = engine::Camera::main(World());
            ASSERT_NE(camera, nullptr);
            ASSERT_FALSE(level->targetLotList.empty());
            const engine::Vec3 lot =
                camera->world_to_screen_point(level->targetLotList[0]->node().position());
            const engine::Vec3 car =
                camera->world_to_screen_point(level->CurVehicle()->node().position());
            SCOPED_TRACE("lot at " + std::to_string(lot.x) + ", " + std::to_string(lot.y) +
                         "; car at " + std::to_string(car.y) + "; HUD from " +
                         std::to_string(hudBottom));
            EXPECT_GT(lot.z, 0) << "in front of the camera";
            EXPECT_GT(lot.x, 0);
            EXPECT_LT(lot.x, w);
            EXPECT_GT(lot.y, 0);
            EXPECT_LT(lot.y, hudBottom) << "below the HUD's top rows";
            EXPECT_LT(car.y, h * 0.5f) << "more road ahead than behind";
            EXPECT_GT(car.y, 0);
        }
    }
}

}  // namespace
