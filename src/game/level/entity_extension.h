#pragma once
// EntityExtension: the only way the game shows and hides entities.
//
// Ids come from one counter for the whole process, 0 at start: every request takes the
// next value (1, 2, 3, ...), so an id is never reused while the program lives, not even
// across a restart of the framework. Main thread only; the counter has no lock.
//
// Shows return the id at once; the entity appears at a later update of the entity manager
// (which then fires fw::ShowEntitySuccessEventArgs), or never when its asset or logic
// class is missing. Asset names are entity paths (UtilityExt::Path::GetEntityPath).
#include <string>
#include <string_view>

#include "game/core/const.h"
#include "platform/engine.h"
#include "platform/framework.h"

namespace game::EntityExtension {

// The next entity id.
int GenerateEntityId(fw::EntityComponent& entity);

// Shows `assetName` with the logic class registered under `logicName` (a CarTable
// CtrlLogic) in the group named after `group`; `parms` becomes the entity's EntityParms.
// An unknown logic name is refused by the framework: the id is returned and never shown.
int ShowEntity(fw::EntityComponent& entity, std::string assetName, std::string_view logicName,
               Const::EntityGroup group, fw::ParamDictPtr parms);

// The same with the logic class as a type.
template <class T>
requires std::derived_from<T, fw::EntityLogic>
int ShowEntity(fw::EntityComponent& entity, std::string assetName, Const::EntityGroup group,
               fw::ParamDictPtr parms) {
    const int id = GenerateEntityId(entity);
    entity.show_entity<T>(id, std::move(assetName), Const::Name(group),
                          parms ? std::move(parms) : fw::make_params());
    return id;
}

// Hides the entity if it is loading or shown; otherwise does nothing (no warning).
void HideEntitySafe(fw::EntityComponent& entity, int entityId);
// Hides the logic's entity if the logic is given and its entity is still shown.
void HideEntitySafe(fw::EntityComponent& entity, const fw::EntityLogic* logic);

// A pop-up effect "Effect/{emojiName}" (a ParticleEntity in the Effect group) at `start`:
// it grows from nothing to full size while moving to `end` over `duration` seconds, waits
// 0.2 s (the whole eased out cubically, on real time, so it runs on under a pause) and then
// hides, unless it was hidden before. Returns its id.
int ShowPopEmoji(fw::EntityComponent& entity, std::string_view emojiName, const engine::Vec3& start,
                 const engine::Vec3& end, float duration);
// The same pop-up with "Effect/Money" (a SampleEntity) whose first 3D text label shows
// `amount`; the label is emptied before the entity hides.
int ShowPopMoney(fw::EntityComponent& entity, const engine::Vec3& start, const engine::Vec3& end,
                 int amount, float duration);

// Hides every shown entity of the named group. A blank name only logs the warning
// "Entity Group Is Null Or WhiteSpace".
void HideGroup(fw::EntityComponent& entity, std::string_view groupName);

// Registers the game's logic classes ("EntityBase", "ParticleEntity", "SampleEntity",
// "LevelEntity", "VehicleEntity") by name, so that shows may name them.
void RegisterEntityLogics(fw::EntityLogicRegistry& registry);

}  // namespace game::EntityExtension
