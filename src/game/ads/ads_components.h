#pragma once
// The component types of the game's ads and launch-view module, by the names scenes use:
// "ADComponent", and "BuiltinViewComponent" with its object references as node paths.
namespace engine {
class ComponentRegistry;
}

namespace game {

void register_ads_components(engine::ComponentRegistry& registry);

}  // namespace game
