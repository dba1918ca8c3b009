#pragma once
// The base of the framework fixtures: a headless world with the framework's root node
// carrying events and a resource manager over a temporary assets folder, and a journal that
// test logic classes and handlers write to.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "framework/core/event.h"
#include "framework/runtime/resource_component.h"
#include "framework_runtime/temp_assets.h"

namespace fwtest {

// What test logic classes and handlers write, reachable as a world service.
struct Journal {
    std::vector<std::string> lines;
    void add(std::string line) { lines.push_back(std::move(line)); }
    // Lines starting with `prefix`, in order.
    std::vector<std::string> with_prefix(const std::string& prefix) const {
        std::vector<std::string> out;
        for (auto& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
};

class FrameworkTest : public ::testing::Test {
  protected:
    // Makes the framework node with events and resources, then `add_managers` adds the
    // managers under test in the same batch, so they are all created together.
    void start_framework(const std::function<void(engine::Node&)>& add_managers) {
        world.set_service<Journal>(&journal);
        framework = &world.create_node("Framework");
        world.begin_batch();
        events = &framework->add_component<fw::EventComponent>();
        resources = &framework->add_component<fw::ResourceComponent>();
        resources->set_mode(fw::ResourceMode::Package);
        resources->set_root(files.root());
        add_managers(*framework);
        world.end_batch();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(1.0 / 60);
    }

    TempAssets files;
    Journal journal;  // declared before the world: logic writes to it during teardown
    engine::World world;
    engine::Node* framework = nullptr;
    fw::EventComponent* events = nullptr;
    fw::ResourceComponent* resources = nullptr;
};

}  // namespace fwtest
