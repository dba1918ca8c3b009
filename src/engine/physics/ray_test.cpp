#include "engine/physics/ray_test.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

namespace engine::physics_detail {

namespace {

// A gathered region is taken this much larger than asked, and its objects gathered this much
// further out again: more than the rounding of a ray's ends or of a bounds test.
constexpr btScalar kGatherRoom = 0.01f;

// Bullet's btSingleRayCallback: visits what the broadphase finds along the ray and hands
// each object the callback accepts to its ray test.
class RayWalk : public btBroadphaseRayCallback {
  public:
    RayWalk(const btVector3& from, const btVector3& to,
            btCollisionWorld::RayResultCallback& callback)
        : callback_(callback) {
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
    }

    bool process(const btBroadphaseProxy* proxy) override {
        // Nothing lies nearer than a hit at the ray's start.
        if (callback_.m_closestHitFraction == btScalar(0)) return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!callback_.needsCollision(object->getBroadphaseHandle())) return true;
        btCollisionWorld::rayTestSingle(from_pose_, to_pose_, object, object->getCollisionShape(),
                                        object->getWorldTransform(), callback_);
        return true;
    }

  private:
    btTransform from_pose_, to_pose_;
    btCollisionWorld::RayResultCallback& callback_;
};

}  // namespace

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
