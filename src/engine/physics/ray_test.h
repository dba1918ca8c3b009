#pragma once
// Rays through a Bullet world with an exact, cheap path for boxes. Private to engine/physics.
//
// With kF_UseGjkConvexCastRaytest Bullet casts a point at each convex shape with GJK. GJK
// sees a btBoxShape as its core box (the half extents less the collision margin) grown by
// the margin: the faces stand where the half extents say, the edges and corners are rounded
// with the margin's radius. The cast steps along the ray by the distance to that surface
// (conservative advancement) and stops once it is within 1 mm of it, or inside it.
//
// cast_ray_at_box takes the same steps with the exact distance to the same rounded box, so
// it agrees with Bullet on hit or miss (a ray passing within 1 mm of an edge hits there
// too), on the fraction and on the normal, without GJK's search (most of a wheel ray's cost)
// and without its rounding: on a face the normal is the face's, where GJK's tilts by up to a
// milliradian on a box of 200 m.
#include <btBulletCollisionCommon.h>

#include <optional>
#include <vector>

struct btDbvtProxy;

namespace engine::physics_detail {

struct BoxRayHit {
    btScalar fraction = 0;      // along from -> to, 0..1
    btVector3 normal{0, 1, 0};  // world, unit: from the box's core towards the ray
};

// The ray from -> to (world) against `box` placed at `pose`, as Bullet's GJK ray cast
// answers it: nullopt for a miss, including a ray that starts deeper inside the box than its
// margin or starts within the rounded surface and leaves it.
std::optional<BoxRayHit> cast_ray_at_box(const btBoxShape& box, const btTransform& pose,
                                         const btVector3& from, const btVector3& to);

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

// btCollisionWorld::rayTest, with boxes cast by cast_ray_at_box when `callback` asks for the
// GJK cast: the same broadphase walk, the same calls of the callback (needsCollision and
// addSingleResult) in the same order. Every other shape goes to Bullet's own ray test.
// With `candidates` that cover the ray, the walk goes through them.
void ray_test(btCollisionWorld& world, const btVector3& from, const btVector3& to,
              btCollisionWorld::RayResultCallback& callback,
              const RayCandidates* candidates = nullptr);

}  // namespace engine::physics_detail
