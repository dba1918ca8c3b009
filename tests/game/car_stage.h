#pragma once
// A car of the car table on flat ground, in a headless world with physics and the
// framework's entity manager: the ground, the car shown as its vehicle entity and waited
// for, then settled on its wheels and handed the controls. Shared by the vehicle tests and
// the handling tool (tools/handling), which drive the cars on the same stage.
#include <cmath>
#include <string>

#include "game/core/const.h"
#include "game/core/utility_ext.h"
#include "game/data/car_table.h"
#include "game/level/entity_extension.h"
#include "game/level/vehicle_entity.h"
#include "platform/engine.h"
#include "platform/framework.h"
#include "platform/physics.h"

namespace game_test {

// Wheels sink into a ground box much smaller than this (the suspension's ray misses).
inline constexpr engine::Vec3 kFlatGroundSize{400, 1, 400};
// One frame of the stage: one physics step.
inline constexpr float kStageStep = engine::Time::fixed_delta_time;

// A static box whose top face lies at `position`, tilted by `tiltDegrees` about x.
inline engine::Node& AddGround(engine::World& world, const std::string& name,
                               const engine::Vec3& position = {0, 0, 0}, float tiltDegrees = 0,
                               const engine::Vec3& size = kFlatGroundSize) {
    engine::Node& n = world.create_node(name);
    n.set_local_position(position);
    n.set_local_euler_angles({tiltDegrees, 0, 0});
    auto& box = n.add_component<engine::BoxCollider>();
    box.set_size(size);
    box.set_center({0, -size.y / 2, 0});
    return n;
}

// Shows the car of `row` at `position` facing `yaw` degrees and runs frames until it is
// there (60 at most); its entity id goes to `carId`. Null when it does not come.
inline game::VehicleEntity* ShowTableCar(engine::World& world, fw::EntityComponent& entities,
                                         const game::CarTable& row, const engine::Vec3& position,
                                         float yaw = 0, int* carId = nullptr) {
    fw::ParamDictPtr p = fw::make_params();
    p->set("position", position);
    p->set("rotation", engine::Vec3(0, yaw, 0));
    p->set("CarData", &row);
    const int id = game::EntityExtension::ShowEntity(
        entities, game::UtilityExt::Path::GetEntityPath(row.PfbName()), row.CtrlLogic(),
        game::Const::EntityGroup::Cars, p);
    if (carId) *carId = id;
    for (int i = 0; i < 60 && !entities.has_entity(id); ++i) world.frame(kStageStep);
    fw::Entity* e = entities.get_entity(id);
    return e ? dynamic_cast<game::VehicleEntity*>(e->logic()) : nullptr;
}

// A second for the car to come to rest on its wheels, then the controls.
inline void SettleAndControl(engine::World& world, game::VehicleEntity& car) {
    for (int i = 0, n = static_cast<int>(std::lround(1.0f / kStageStep)); i < n; ++i)
        world.frame(kStageStep);
    car.SetCanControl(true);
}

}  // namespace game_test
