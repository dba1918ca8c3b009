#pragma once
// Rays through a Bullet world, for many short rays in one place. Private to engine/physics.
#include <btBulletCollisionCommon.h>

#include <vector>

struct btDbvtProxy;

namespace engine::physics_detail {

// The broadphase's objects around a region, in the order its walk visits them, for several
// short rays within it (a car's wheel rays in one step): each ray then tests the bounds of
// these few instead of walking the broadphase's trees, and meets the same objects in the same
// order. Good while no object is added, removed or moved (none is between the wheel rays of
// one step); with a broadphase other than Bullet's dbvt it gathers nothing.
class RayCandidates {
  public:
    // Gathers the objects whose broadphase bounds come within 2 cm of [min, max], for rays
    // within 1 cm of it.
    void gather(btCollisionWorld& world, const btVector3& min, const btVector3& max);
    void clear();
    // Whether the ray from -> to lies in the gathered region.
    bool covers(const btVector3& from, const btVector3& to) const;
    const std::vector<const btDbvtProxy*>& proxies() const { return proxies_; }

  private:
    std::vector<const btDbvtProxy*> proxies_;
    btVector3 min_{0, 0, 0}, max_{0, 0, 0};
    bool gathered_ = false;
};

// btCollisionWorld::rayTest: the same broadphase walk, the same calls of the callback
// (needsCollision and addSingleResult) in the same order. With `candidates` that cover the
// ray, the walk goes through them.
void ray_test(btCollisionWorld& world, const btVector3& from, const btVector3& to,
              btCollisionWorld::RayResultCallback& callback,
              const RayCandidates* candidates = nullptr);

}  // namespace engine::physics_detail
