/*
 * Fills the node's text label when the component starts; without a localization manager the label
 * shows the raw key instead.
 */
#include "game/core/localization_text_mesh.h"

#include "game/core/gf.h"
#include "game/core/localization_extension.h"
#include "platform/framework.h"

namespace game {

void LocalizationTextMesh::on_start() {
    auto* label = node().get_component<engine::TextMesh>();
    if (!label) return;
    auto* localization = GF::Localization();
    label->text = localization ? LocalizationExtension::GetLocalString(*localization, mKey) : mKey;
}

}  // namespace game
