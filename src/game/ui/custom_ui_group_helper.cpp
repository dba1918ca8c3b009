/*
 * Keeps a UI group's canvas sorted by the depth set on it. SetDepth stores the depth and applies
 * it when the canvas exists, so depth 3 gives sorting order 300.
 */
#include "game/ui/custom_ui_group_helper.h"

#include "platform/ui.h"

namespace game {

void CustomUIGroupHelper::on_created() {
    m_CachedCanvas = &node().get_or_add_component<engine::Canvas>();
    node().get_or_add_component<engine::GraphicRaycaster>();
}

void CustomUIGroupHelper::on_start() {
    // Catches a depth that SetDepth stored while the canvas was still null.
    ApplyDepth();
    node().get_or_add_component<engine::RectTransform>().stretch();
    node().set_local_position({0, 0, 0});
}

void CustomUIGroupHelper::SetDepth(int depth) {
    m_Depth = depth;
    ApplyDepth();
}

void CustomUIGroupHelper::ApplyDepth() {
    // The manager sets the depth right after creation, possibly before on_created ran.
    if (!m_CachedCanvas) return;
    m_CachedCanvas->override_sorting = true;
    m_CachedCanvas->sorting_order = m_Depth * DepthFactor;
}

void RegisterUIComponents(engine::ComponentRegistry& registry) {
    registry.add<CustomUIGroupHelper>("CustomUIGroupHelper");
}

}  // namespace game
