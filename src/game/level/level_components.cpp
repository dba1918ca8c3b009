/*
 * Ties the names used in level templates to component classes and their members. Each add names a
 * class, and the fields chained to it pair a template key with a pointer to member. The strings
 * are the contract with the templates: a C++ member may be renamed freely, but a changed string no
 * longer matches the data that uses it.
 */
#include "game/level/level_components.h"

#include "game/level/course_dressing.h"
#include "game/level/obs_target.h"
#include "game/level/parking_lot.h"
#include "game/level/props.h"

namespace game {

void RegisterLevelComponents(engine::ComponentRegistry& registry) {
    // Key and member may differ in name: "IsEndTarget" fills mIsEndTarget.
    registry.add<ParkingLot>("ParkingLot")
        .field("matchDir", &ParkingLot::matchDir)
        .field("IsEndTarget", &ParkingLot::mIsEndTarget);
    registry.add<ObsTarget>("ObsTarget").field("hitAnim", &ObsTarget::hitAnim);
    // hitAnim belongs to the base ObsTarget and is listed again here, as for UpDownObs below, so
    // each registration spells out its inherited field.
    registry.add<MoveObsTarget>("MoveObsTarget")
        .field("hitAnim", &ObsTarget::hitAnim)
        .field("startPoint", &MoveObsTarget::startPoint)
        .field("endPoint", &MoveObsTarget::endPoint)
        .field("moveSpeed", &MoveObsTarget::moveSpeed);
    registry.add<UpDownObs>("UpDownObs")
        .field("hitAnim", &ObsTarget::hitAnim)
        .field("upDownDuration", &UpDownObs::upDownDuration)
        .field("topStopTime", &UpDownObs::topStopTime)
        .field("bottomStopTime", &UpDownObs::bottomStopTime)
        .field("delayTime", &UpDownObs::delayTime);
    registry.add<BarrierSwitch>("BarrierSwitch")
        .field("stick", &BarrierSwitch::stick)
        .field("openSpeed", &BarrierSwitch::openSpeed);
    registry.add<ResetNode>("ResetNode");
    registry.add<ShadowTarget>("ShadowTarget");
    registry.add<GroundTilingFix>("GroundTilingFix")
        .field("maxTiling", &GroundTilingFix::maxTiling);
    registry.add<View>("View").field("Target", &View::Target);
    registry.add<LightBar>("LightBar")
        .field("red", &LightBar::red)
        .field("blue", &LightBar::blue)
        .field("period", &LightBar::period)
        .field("dim", &LightBar::dim);
    registry.add<CourseDressing>("CourseDressing")
        .field("bays", &CourseDressing::bays)
        .field("surroundings", &CourseDressing::surroundings)
        .field("sky", &CourseDressing::sky);
}

}  // namespace game
