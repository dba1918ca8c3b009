#pragma once
// EntityBase: the base of every entity logic of the game. A show hands it a parameter
// dictionary (fw::ParamDictPtr as the show's user data); it keeps that very dictionary as
// EntityParms until the entity hides, and places the entity from the keys it knows:
//   "position"   engine::Vec3, world position (metres)
//   "rotation"   engine::Vec3, world Euler angles (degrees)
//   "localScale" engine::Vec3, local scale
//   "layer"      std::string, render layer name for the entity and all its descendants
// The framework restores each node's own layer when the entity hides.
#include <functional>
#include <string_view>

#include "platform/engine.h"
#include "platform/framework.h"

namespace game {

class EntityBase;

// The "OnShow" parameter: called once at the end of a show with the shown entity.
using EntityShowCallback = std::function<void(EntityBase& entity)>;

namespace EntityParmKey {
inline constexpr std::string_view Position = "position";
inline constexpr std::string_view Rotation = "rotation";
inline constexpr std::string_view LocalScale = "localScale";
inline constexpr std::string_view Layer = "layer";
inline constexpr std::string_view OnShow = "OnShow";
inline constexpr std::string_view HideDelay = "HideDelay";  // float seconds
inline constexpr std::string_view SortLayer = "SortLayer";  // int sorting order
inline constexpr std::string_view AutoHide = "AutoHide";    // bool
inline constexpr std::string_view IsPreview = "IsPreview";
inline constexpr std::string_view GameUI = "GameUI";
inline constexpr std::string_view LevelTable = "LevelTable";
inline constexpr std::string_view OnGameOver = "OnGameOver";
inline constexpr std::string_view CarData = "CarData";
}  // namespace EntityParmKey

class EntityBase : public fw::EntityLogic {
  public:
    // The dictionary of the current show; null while hidden (and for a show that passed
    // something else as its user data).
    const fw::ParamDictPtr& EntityParms() const { return mEntityParms; }

    void OnShow(const fw::UserData& userData) override;
    void OnHide(bool isShutdown, const fw::UserData& userData) override;

  protected:
    // Calls the "OnShow" callback of the dictionary, when there is one.
    void CallOnShow();

  private:
    fw::ParamDictPtr mEntityParms;
};

}  // namespace game
