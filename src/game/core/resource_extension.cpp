/*
 * Hands a load request to the resource component, moving the name and callbacks along.
 */
#include "game/core/resource_extension.h"

namespace game::ResourceExtension {

void LoadAsset(fw::ResourceComponent& resource, std::string assetName,
               fw::LoadAssetCallbacks callbacks) {
    resource.load_bytes(std::move(assetName), std::move(callbacks));
}

}  // namespace game::ResourceExtension
