#pragma once
// A headless world with the framework runtime on one root node (events, resources,
// entities, scenes, web requests) over a temporary assets folder, and a recorder of the
// events the runtime fires.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "framework/core/event.h"
#include "framework/runtime/entity_component.h"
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

class FrameworkFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        world.set_service<Journal>(&journal);
        framework = &world.create_node("Framework");
        world.begin_batch();
        events = &framework->add_component<fw::EventComponent>();
        resources = &framework->add_component<fw::ResourceComponent>();
        resources->set_mode(fw::ResourceMode::Package);
        resources->set_root(files.root());
        entities = &framework->add_component<fw::EntityComponent>();
        world.end_batch();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(1.0 / 60);
    }

    // Subscribes a handler that writes `tag` and the event's id-like summary to the journal.
    template <class Args>
    void record(const std::string& tag, std::function<std::string(const Args&)> describe) {
        events->subscribe(Args::EventId,
                          [this, tag, describe](fw::EventSender, const fw::GameEventArgs& a) {
                              journal.add(tag + ":" + describe(static_cast<const Args&>(a)));
                          });
    }

    TempAssets files;
    Journal journal;  // declared before the world: logic writes to it during teardown
    engine::World world;
    engine::Node* framework = nullptr;
    fw::EventComponent* events = nullptr;
    fw::ResourceComponent* resources = nullptr;
    fw::EntityComponent* entities = nullptr;
};

}  // namespace fwtest
