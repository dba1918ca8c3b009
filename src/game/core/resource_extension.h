#pragma once
// ResourceExtension: loading one asset by name through the framework's resource manager.
#include <string>

#include "platform/framework.h"

namespace game::ResourceExtension {

// Loads the asset's bytes with no asset type, the default priority and no user data.
// `callbacks.success` or `callbacks.failure` runs at a later update of the resource
// manager, never inside this call. The manager loads every asset whole and on its own, so
// there is no progress and there are no dependency assets to report.
void LoadAsset(fw::ResourceComponent& resource, std::string assetName,
               fw::LoadAssetCallbacks callbacks);

}  // namespace game::ResourceExtension
