/*
 * Fills a component registry with the runtime's component types by handing it to one registration
 * function per component. The debugger component's function is defined here and also exposes the
 * two fields that scene data can set on it.
 */
#include "framework/runtime/runtime_components.h"

#include "framework/runtime/debugger_component.h"
#include "framework/runtime/download_component.h"
#include "framework/runtime/entity_component.h"
#include "framework/runtime/network_component.h"
#include "framework/runtime/resource_component.h"
#include "framework/runtime/scene_component.h"
#include "framework/runtime/web_request_component.h"

namespace fw {

void register_debugger_component(engine::ComponentRegistry& registry) {
    // The strings are what scene data refers to, so they must stay as they are even if the members
    // they are bound to get renamed.
    registry.add<DebuggerComponent>("DebuggerComponent")
        .field("active_window", &DebuggerComponent::active_window)
        .field("window_scale", &DebuggerComponent::window_scale);
}

void register_runtime_components(engine::ComponentRegistry& registry) {
    register_resource_component(registry);
    register_entity_component(registry);
    register_scene_component(registry);
    register_web_request_component(registry);
    register_debugger_component(registry);
    register_network_component(registry);
    register_download_component(registry);
}

}  // namespace fw
