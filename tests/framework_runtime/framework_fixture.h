#pragma once
// The framework root node with the entity manager (tests add scenes, web requests and
// downloads), and a recorder of the events the runtime fires.
#include <functional>
#include <string>

#include "framework/runtime/entity_component.h"
#include "framework_runtime/framework_test.h"

namespace fwtest {

class FrameworkFixture : public FrameworkTest {
  protected:
    void SetUp() override {
        start_framework(
            [this](engine::Node& n) { entities = &n.add_component<fw::EntityComponent>(); });
    }

    // Subscribes a handler that writes `tag` and the event's id-like summary to the journal.
    template <class Args>
    void record(const std::string& tag, std::function<std::string(const Args&)> describe) {
        events->subscribe(Args::EventId,
                          [this, tag, describe](fw::EventSender, const fw::GameEventArgs& a) {
                              journal.add(tag + ":" + describe(static_cast<const Args&>(a)));
                          });
    }

    fw::EntityComponent* entities = nullptr;
};

}  // namespace fwtest
