#include "framework/core/setting_component.h"

#include "engine/core/node.h"
#include "framework/core/self_service.h"

namespace fw {

SettingComponent::SettingComponent() = default;
SettingComponent::~SettingComponent() = default;

void SettingComponent::on_created() {
    publish_service(world(), this);
    if (const DataFolder* folder = world().service<DataFolder>(); folder && !folder->path.empty())
        store_.open(folder->path);
}

void SettingComponent::on_destroy() {
    withdraw_service(world(), this);
    store_.close();  // unsaved values are dropped: only save() makes them durable
}

}  // namespace fw
