#include "engine/physics/ray_test.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>

namespace engine::physics_detail {

namespace {

// Bullet's GJK cast: it stops this close to the surface, and gives up after this many steps.
constexpr btScalar kCastRadius = 0.001f;
constexpr int kMaxSteps = 32;
// A gathered region is taken this much larger than asked, and its objects gathered this much
// further out again: more than the rounding of a ray's ends or of a bounds test.
constexpr btScalar kGatherRoom = 0.01f;

struct SurfaceDistance {
    bool valid = false;  // false inside the core box, where GJK finds no separation
    btScalar distance = 0;
    btVector3 normal{0, 0, 0};  // box frame, unit
};

// Signed distance from `p` (box frame) to the core box `core` grown by `margin`.
SurfaceDistance distance_to_box(const btVector3& p, const btVector3& core, btScalar margin) {
    const btVector3 nearest(std::clamp(p.x(), -core.x(), core.x()),
                            std::clamp(p.y(), -core.y(), core.y()),
                            std::clamp(p.z(), -core.z(), core.z()));
    const btVector3 away = p - nearest;
    const btScalar length2 = away.length2();
    if (!(length2 > SIMD_EPSILON * SIMD_EPSILON)) return {};
    const btScalar length = btSqrt(length2);
    return {true, length - margin, away / length};
}

// Bullet's btSingleRayCallback with the box path: visits what the broadphase finds along the
// ray and hands each object the callback accepts to its ray test.
class RayWalk : public btBroadphaseRayCallback {
  public:
    RayWalk(const btVector3& from, const btVector3& to,
            btCollisionWorld::RayResultCallback& callback)
        : from_(from), to_(to), callback_(callback) {
        from_pose_.setIdentity();
        from_pose_.setOrigin(from);
        to_pose_.setIdentity();
        to_pose_.setOrigin(to);
        btVector3 direction = to - from;
        direction.normalize();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] =
                direction[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : 1 / direction[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = direction.dot(to - from);
        exact_boxes_ = callback.m_flags & btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    bool process(const btBroadphaseProxy* proxy) override {
        // Nothing lies nearer than a hit at the ray's start.
        if (callback_.m_closestHitFraction == btScalar(0)) return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!callback_.needsCollision(object->getBroadphaseHandle())) return true;
        const btCollisionShape* shape = object->getCollisionShape();
        if (exact_boxes_ && shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            const std::optional<BoxRayHit> hit = cast_ray_at_box(
                *static_cast<const btBoxShape*>(shape), object->getWorldTransform(), from_, to_);
            if (hit && hit->fraction < callback_.m_closestHitFraction) {
                btCollisionWorld::LocalRayResult result(object, nullptr, hit->normal,
                                                        hit->fraction);
                callback_.addSingleResult(result, true);
            }
        } else {
            btCollisionWorld::rayTestSingle(from_pose_, to_pose_, object, shape,
                                            object->getWorldTransform(), callback_);
        }
        return true;
    }

  private:
    btVector3 from_, to_;
    btTransform from_pose_, to_pose_;
    btCollisionWorld::RayResultCallback& callback_;
    bool exact_boxes_ = false;
};

}  // namespace

std::optional<BoxRayHit> cast_ray_at_box(const btBoxShape& box, const btTransform& pose,
                                         const btVector3& from, const btVector3& to) {
    const btVector3 core = box.getHalfExtentsWithoutMargin();
    const btScalar margin = box.getMargin();
    const btVector3 start = pose.invXform(from);
    const btVector3 end = pose.invXform(to);
    const btVector3 along = end - start;

    // Step by the distance to the surface: no step passes through it, and each lands on a
    // face exactly, so a face takes one step; a rounded edge takes a few.
    SurfaceDistance d = distance_to_box(start, core, margin);
    if (!d.valid) return std::nullopt;
    btScalar fraction = 0;
    bool inside = false;
    for (int step = 0; d.distance > kCastRadius; ++step) {
        if (step == kMaxSteps) return std::nullopt;
        const btScalar next = fraction - d.distance / along.dot(d.normal);
        // Past the ray's end, or not closing in (moving away or alongside).
        if (!(next <= 1) || !(next > fraction)) return std::nullopt;
        fraction = next;
        d = distance_to_box(start.lerp(end, fraction), core, margin);
        if (!d.valid) return std::nullopt;
        if (d.distance < 0) {
            inside = true;
            break;
        }
    }
    // Within reach of the surface: a hit only when the ray goes in there.
    if (!inside && !(d.normal.dot(along) < 0)) return std::nullopt;
    return BoxRayHit{fraction, (pose.getBasis() * d.normal).normalized()};
}

void RayCandidates::gather(btCollisionWorld& world, const btVector3& min, const btVector3& max) {
    clear();
    if (!dynamic_cast<btDbvtBroadphase*>(world.getBroadphase())) return;
    struct Collect : btBroadphaseAabbCallback {
        std::vector<const btDbvtProxy*>* out = nullptr;
        bool process(const btBroadphaseProxy* proxy) override {
            out->push_back(static_cast<const btDbvtProxy*>(proxy));
            return true;
        }
    } collect;
    collect.out = &proxies_;
    const btVector3 room(kGatherRoom, kGatherRoom, kGatherRoom);
    min_ = min - room;
    max_ = max + room;
    world.getBroadphase()->aabbTest(min_ - room, max_ + room, collect);
    gathered_ = true;
}

void RayCandidates::clear() {
    proxies_.clear();
    gathered_ = false;
}

bool RayCandidates::covers(const btVector3& from, const btVector3& to) const {
    auto inside = [this](const btVector3& p) {
        for (int i = 0; i < 3; ++i)
            if (!(p[i] >= min_[i] && p[i] <= max_[i])) return false;
        return true;
    };
    return gathered_ && inside(from) && inside(to);
}

void ray_test(btCollisionWorld& world, const btVector3& from, const btVector3& to,
              btCollisionWorld::RayResultCallback& callback, const RayCandidates* candidates) {
    RayWalk walk(from, to, callback);
    if (!candidates || !candidates->covers(from, to)) {
        world.getBroadphase()->rayTest(from, to, walk);
        return;
    }
    // The broadphase's own test of each leaf's bounds: a leaf passes it exactly when the
    // tree walk reaches and passes it (its parents' bounds hold its own).
    for (const btDbvtProxy* proxy : candidates->proxies()) {
        const btVector3 bounds[2] = {proxy->leaf->volume.Mins(), proxy->leaf->volume.Maxs()};
        btScalar enter = 1;
        if (btRayAabb2(from, walk.m_rayDirectionInverse, walk.m_signs, bounds, enter, 0,
                       walk.m_lambda_max))
            walk.process(proxy);
    }
}

}  // namespace engine::physics_detail
