// The wheel rays' walk through a Bullet world against Bullet's own rayTest: the nearest of
// several objects, boxes among other shapes, the callback's filter, and every hit in the
// order Bullet reports them, with and without the objects gathered around the rays.
#include <gtest/gtest.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/ray_test.h"

using engine::physics_detail::ray_test;
using engine::physics_detail::RayCandidates;

namespace {

// A bare Bullet collision world: the reference the wheel rays are held against.
struct BulletWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    ~BulletWorld() {
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
    btCollisionObject& add(std::unique_ptr<btCollisionShape> shape, const btTransform& pose) {
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shape.get());
        object->setWorldTransform(pose);
        world.addCollisionObject(object.get());
        shapes.push_back(std::move(shape));
        objects.push_back(std::move(object));
        return *objects.back();
    }
};

btTransform pose(const btVector3& origin, const btVector3& axis = {0, 1, 0}, float angle = 0) {
    return btTransform(btQuaternion(axis.normalized(), angle), origin);
}

}  // namespace

TEST(WheelRayWalk, MeetsWhatBulletsRayTestMeets) {
    BulletWorld bullet;
    bullet.add(std::make_unique<btBoxShape>(btVector3(100, 0.5f, 100)), pose({0, -0.5f, 0}));
    bullet.add(std::make_unique<btBoxShape>(btVector3(0.5f, 0.1f, 0.5f)), pose({0, 0.1f, 0}));
    bullet.add(std::make_unique<btSphereShape>(0.3f), pose({2, 0.3f, 0}));
    bullet
        .add(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)),
             pose({4, 0.5f, 0}, {0, 1, 0}, 0.4f))
        .setUserIndex(1);  // filtered out below
    auto child = std::make_unique<btBoxShape>(btVector3(0.4f, 0.2f, 0.4f));
    auto compound = std::make_unique<btCompoundShape>();
    compound->addChildShape(pose({0, 0.2f, 0}), child.get());
    bullet.shapes.push_back(std::move(child));
    bullet.add(std::move(compound), pose({6, 0, 0}));

    // Skips the objects marked 1, as a wheel skips its own car and triggers.
    struct Nearest : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return object->getUserIndex() != 1 && ClosestRayResultCallback::needsCollision(proxy);
        }
    };
    // Every ray walks the broadphase, then the objects gathered around all the rays at once
    // (as a car's wheels do), then a gathering elsewhere, which the rays do not use.
    RayCandidates none, around_rays, elsewhere;
    around_rays.gather(bullet.world, {0, -0.5f, 0}, {9.1f, 1.5f, 0.01f});
    elsewhere.gather(bullet.world, {0, -0.5f, 5}, {9.1f, 1.5f, 6});
    ASSERT_GT(around_rays.proxies().size(), 4u);
    for (const RayCandidates* candidates : {&none, &around_rays, &elsewhere}) {
        for (float x : {0.f, 0.45f, 0.52f, 2.f, 2.25f, 4.f, 6.f, 6.38f, 9.f}) {
            const btVector3 from(x, 1.5f, 0.01f), to(x + 0.1f, -0.5f, 0);
            const std::string what = "ray down at x = " + std::to_string(x) + ", " +
                                     std::to_string(candidates->proxies().size()) +
                                     " objects gathered";
            Nearest expected(from, to), actual(from, to);
            expected.m_flags = actual.m_flags =
                btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
            bullet.world.rayTest(from, to, expected);
            ray_test(bullet.world, from, to, actual, candidates);
            ASSERT_EQ(expected.m_collisionObject, actual.m_collisionObject) << what;
            EXPECT_EQ(expected.m_closestHitFraction, actual.m_closestHitFraction) << what;
            EXPECT_EQ(expected.m_hitNormalWorld, actual.m_hitNormalWorld) << what;

            btCollisionWorld::AllHitsRayResultCallback all_expected(from, to), all_actual(from, to);
            all_expected.m_flags = all_actual.m_flags =
                btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
            bullet.world.rayTest(from, to, all_expected);
            ray_test(bullet.world, from, to, all_actual, candidates);
            ASSERT_EQ(all_expected.m_collisionObjects.size(), all_actual.m_collisionObjects.size())
                << what;
            for (int i = 0; i < all_expected.m_collisionObjects.size(); ++i) {
                EXPECT_EQ(all_expected.m_collisionObjects[i], all_actual.m_collisionObjects[i])
                    << what;
                EXPECT_EQ(all_expected.m_hitFractions[i], all_actual.m_hitFractions[i]) << what;
            }
        }
    }
}
