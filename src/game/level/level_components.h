#pragma once
// Template names of the level's components: "ParkingLot" (matchDir, IsEndTarget),
// "ObsTarget" (hitAnim), "MoveObsTarget" (hitAnim, startPoint, endPoint, moveSpeed),
// "UpDownObs" (hitAnim, upDownDuration, topStopTime, bottomStopTime, delayTime),
// "BarrierSwitch" (stick, openSpeed), "ResetNode", "ShadowTarget", "GroundTilingFix"
// (maxTiling) and "View" (Target). Node fields are paths ("../Start", or from the roots).
#include "platform/engine.h"

namespace game {

void RegisterLevelComponents(engine::ComponentRegistry& registry);

}  // namespace game
