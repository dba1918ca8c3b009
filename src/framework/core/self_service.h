#pragma once
// How framework components publish themselves: each sets itself as the world service of its
// own type while it lives, and clears the entry on destroy only while it still is that
// service (a newer instance, e.g. after a restart, keeps its place).
#include "engine/core/world.h"

namespace fw {

template <class T>
void publish_service(engine::World& world, T* self) {
    world.set_service<T>(self);
}

template <class T>
void withdraw_service(engine::World& world, T* self) {
    if (world.service<T>() == self) world.set_service<T>(nullptr);
}

}  // namespace fw
