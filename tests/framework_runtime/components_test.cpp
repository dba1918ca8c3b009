// The runtime's components by name from a template, the debugger switch and reachability.
#include <gtest/gtest.h>

#include "engine/core/templates.h"
#include "engine/core/world.h"
#include "framework/runtime/debugger_component.h"
#include "framework/runtime/download_component.h"
#include "framework/runtime/entity_component.h"
#include "framework/runtime/network_component.h"
#include "framework/runtime/resource_component.h"
#include "framework/runtime/runtime_components.h"
#include "framework/runtime/scene_component.h"
#include "framework/runtime/web_request_component.h"

using namespace fw;

// Builds worlds from JSON templates and checks what the runtime components make of them, then
// checks the rule that turns a list of network interfaces into a reachability value. The template
// tests share an order: the component types are registered with the world's registry first, since
// the template names them by string, and then the template is instantiated and the result is read
// back through the world's services. The reachability test needs no world, as it passes hand-made
// interface lists straight to the function.
TEST(RuntimeComponents, AFrameworkNodeIsBuiltFromATemplateByName) {
    engine::World world;
    register_runtime_components(world.registry());
    engine::Node* n = engine::instantiate_template(world, R"({
        "name": "Framework",
        "components": [
            {"type": "ResourceComponent", "mode": "Package", "root": "/opt/parkpilot/assets"},
            {"type": "EntityComponent", "groups": ["Default", {"name": "Effect", "capacity": 4}]},
            {"type": "SceneComponent"},
            {"type": "WebRequestComponent", "timeout_seconds": 12.5},
            {"type": "DebuggerComponent", "active_window": true, "window_scale": 1.5},
            {"type": "DownloadComponent"},
            {"type": "NetworkComponent"}
        ]})",
                                                   "framework.json", nullptr);
    // The ASSERT checks end the test at a null pointer, so the reads that follow never go through
    // one.
    ASSERT_NE(n, nullptr);
    auto* res = world.service<ResourceComponent>();
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->resource_mode(), ResourceMode::Package);
    EXPECT_EQ(res->root(), "/opt/parkpilot/assets");
    // The resource component must also be the world's asset source, not just a service found by
    // type.
    EXPECT_EQ(world.assets(), res);
    auto* entities = world.service<EntityComponent>();
    ASSERT_NE(entities, nullptr);
    EXPECT_TRUE(entities->has_entity_group("Default"));
    ASSERT_TRUE(entities->has_entity_group("Effect"));
    // A group is written either as an object with its own capacity or as a bare name. "Effect"
    // gives 4 and must keep it, while "Default" is a bare string and falls back to the component's
    // default capacity.
    EXPECT_EQ(entities->get_entity_group("Effect")->instance_capacity(), 4u);
    EXPECT_EQ(entities->get_entity_group("Default")->instance_capacity(),
              EntityComponent::kDefaultInstanceCapacity);
    EXPECT_NE(world.service<SceneComponent>(), nullptr);
    ASSERT_NE(world.service<WebRequestComponent>(), nullptr);
    EXPECT_EQ(world.service<WebRequestComponent>()->timeout_seconds, 12.5);
    auto* debugger = world.service<DebuggerComponent>();
    ASSERT_NE(debugger, nullptr);
    EXPECT_TRUE(debugger->get_active_window());
    EXPECT_FLOAT_EQ(debugger->get_window_scale(), 1.5f);
    EXPECT_NE(world.service<DownloadComponent>(), nullptr);
    EXPECT_NE(world.service<NetworkComponent>(), nullptr);
}

TEST(RuntimeComponents, BadFieldValuesFailTheTemplate) {
    // In order: an unknown mode, a duplicate group name, a negative capacity, an unknown key in a
    // group object, and a string where a list of groups is expected.
    const char* bad[] = {
        R"({"components": [{"type": "ResourceComponent", "mode": "Cloud"}]})",
        R"({"components": [{"type": "EntityComponent", "groups": ["A", "A"]}]})",
        R"({"components": [{"type": "EntityComponent", "groups": [{"name": "A", "capacity": -1}]}]})",
        R"({"components": [{"type": "EntityComponent", "groups": [{"name": "A", "size": 3}]}]})",
        R"({"components": [{"type": "EntityComponent", "groups": "Default"}]})",
    };
    for (const char* text : bad) {
        // Each case gets a new world, so nothing left by one failed template can affect the next.
        engine::World world;
        register_runtime_components(world.registry());
        std::string error;
        EXPECT_EQ(engine::instantiate_template(world, text, "bad.json", nullptr, &error), nullptr)
            << text;
        // The error must carry the template name passed in, so that a bad file can be found from
        // the message.
        EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
    }
}

TEST(Network, ReachabilityNeedsAnInterfaceThatIsUpRunningNotLoopbackWithAnAddress) {
    // The flags after the name are up, running, loopback and has an address. Each "eth0" row lacks
    // at least one requirement, and the last row shows that one usable interface is enough even
    // beside loopback.
    struct Case {
        std::vector<NetworkInterfaceInfo> interfaces;
        NetworkReachability expected;
    } cases[] = {
        {{}, NetworkReachability::NotReachable},
        {{{"lo", true, true, true, true}}, NetworkReachability::NotReachable},
        {{{"eth0", false, false, false, true}}, NetworkReachability::NotReachable},
        {{{"eth0", true, false, false, true}}, NetworkReachability::NotReachable},
        {{{"eth0", true, true, false, false}}, NetworkReachability::NotReachable},
        {{{"lo", true, true, true, true}, {"wlan0", true, true, false, true}},
         NetworkReachability::ViaLocalAreaNetwork},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reachability_of(c.interfaces), c.expected) << c.interfaces.size();
    // This machine's own list at least has loopback, which never counts.
    for (const auto& i : list_network_interfaces()) {
        // Results for other interfaces depend on the machine, so only loopback entries are
        // checked, each alone in its list.
        if (i.loopback) {
            EXPECT_EQ(reachability_of({i}), NetworkReachability::NotReachable);
        }
    }
}
