/*
 * Binds component types to text names and the listed members to field names. The strings are what
 * scene data refers to, so renaming one here breaks the scenes and templates that use it.
 */
#include "game/core/core_components.h"

#include "game/core/gf.h"
#include "game/core/localization_text_mesh.h"
#include "game/core/screen_size_fitter.h"
#include "game/core/user_data_component.h"

namespace game {

void RegisterCoreComponents(engine::ComponentRegistry& registry) {
    registry.add<GF>("GF");
    registry.add<UserDataComponent>("UserDataComponent");
    registry.add<ScreenSizeFitter>("ScreenSizeFitter")
        .field("designWidth", &ScreenSizeFitter::designWidth)
        .field("designHeight", &ScreenSizeFitter::designHeight);
    registry.add<LocalizationTextMesh>("LocalizationTextMesh")
        .field("mKey", &LocalizationTextMesh::mKey);
}

}  // namespace game
