#pragma once
// The download component. The game reaches it through its service root but never calls
// it, so it offers nothing yet beyond existing; resource downloads of an updatable mode will
// live with the resource manager. World service fw::DownloadComponent while alive.
#include "engine/core/component.h"
#include "engine/core/world.h"
#include "framework/core/self_service.h"

namespace fw {

class DownloadComponent : public engine::Component {
  protected:
    void on_created() override { publish_service(world(), this); }
    void on_destroy() override { withdraw_service(world(), this); }
};

}  // namespace fw
