// The wheel rays against Bullet's own GJK ray cast. The exact box cast: the same hit or miss,
// fraction, point and normal over faces, rounded edges and corners, grazing rays, rays from
// inside, and turned, scaled, thin and far-off boxes. The walk through a world: the nearest
// of several objects, boxes among other shapes, the callback's filter, and every hit in the
// order Bullet reports them, with and without the objects gathered around the rays.
#include <gtest/gtest.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/physics/ray_test.h"

using engine::physics_detail::cast_ray_at_box;
using engine::physics_detail::ray_test;
using engine::physics_detail::RayCandidates;

namespace {

// GJK's cast stops up to 1 mm short of a rounded surface; on a face both land on it.
constexpr float kPointTolerance = 1e-3f;
// GJK's normal is rounded by about 1e-4 per metre from the box's centre.
constexpr float kNormalTolerance = 2e-3f;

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

struct Answer {
    bool hit = false;
    float fraction = 0;
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 0, 0};
    const btCollisionObject* object = nullptr;
};

// Bullet's answer for one box, the way the wheel rays ask (nearest hit, GJK cast).
Answer bullet_answer(const btCollisionObject& object, const btVector3& from, const btVector3& to) {
    btCollisionWorld::ClosestRayResultCallback callback(from, to);
    callback.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    btTransform a, b;
    a.setIdentity();
    a.setOrigin(from);
    b.setIdentity();
    b.setOrigin(to);
    btCollisionWorld::rayTestSingle(a, b, const_cast<btCollisionObject*>(&object),
                                    object.getCollisionShape(), object.getWorldTransform(),
                                    callback);
    if (!callback.hasHit()) return {};
    return {true, callback.m_closestHitFraction, callback.m_hitPointWorld,
            callback.m_hitNormalWorld.normalized(), callback.m_collisionObject};
}

Answer box_answer(const btCollisionObject& object, const btVector3& from, const btVector3& to) {
    const auto hit = cast_ray_at_box(*static_cast<const btBoxShape*>(object.getCollisionShape()),
                                     object.getWorldTransform(), from, to);
    if (!hit) return {};
    return {true, hit->fraction, from.lerp(to, hit->fraction), hit->normal, &object};
}

// Both answers agree: hit or miss, and where and how the ray meets the box.
void expect_same(const Answer& bullet, const Answer& box, float length, const std::string& what) {
    ASSERT_EQ(bullet.hit, box.hit) << what;
    if (!bullet.hit) return;
    EXPECT_NEAR(bullet.fraction, box.fraction, kPointTolerance / length) << what;
    EXPECT_LE(bullet.point.distance(box.point), kPointTolerance) << what;
    EXPECT_LE(bullet.normal.distance(box.normal), kNormalTolerance)
        << what << ": normal " << box.normal.x() << ", " << box.normal.y() << ", " << box.normal.z()
        << " where Bullet has " << bullet.normal.x() << ", " << bullet.normal.y() << ", "
        << bullet.normal.z();
    EXPECT_NEAR(box.normal.length(), 1, 1e-5f) << what;
}

btTransform pose(const btVector3& origin, const btVector3& axis = {0, 1, 0}, float angle = 0) {
    return btTransform(btQuaternion(axis.normalized(), angle), origin);
}

struct BoxCase {
    const char* name;
    btVector3 half;      // half extents with the margin
    btVector3 scaling;   // Bullet's local scaling of the shape
    btTransform placed;  // the box's pose
    btVector3 from, to;  // in the box's frame (before scaling), metres
    bool hit;            // Bullet's answer, so a case that stops testing what it
};                       // says (a miss on both sides) shows

void PrintTo(const BoxCase& c, std::ostream* out) {
    *out << c.name;
}

class BoxRayTest : public ::testing::TestWithParam<BoxCase> {};

}  // namespace

TEST_P(BoxRayTest, AgreesWithBulletsGjkCast) {
    const BoxCase& c = GetParam();
    BulletWorld bullet;
    auto shape = std::make_unique<btBoxShape>(c.half);
    shape->setLocalScaling(c.scaling);
    btCollisionObject& box = bullet.add(std::move(shape), c.placed);
    const btVector3 from = c.placed * (c.from * c.scaling);
    const btVector3 to = c.placed * (c.to * c.scaling);
    const Answer expected = bullet_answer(box, from, to);
    EXPECT_EQ(expected.hit, c.hit) << c.name << ": Bullet's answer changed";
    expect_same(expected, box_answer(box, from, to), from.distance(to), c.name);
}

// A 2 × 1 × 4 m box (margin 0.04 m: its core ends at 0.96, 0.46, 1.96) unless told.
const btVector3 kHalf(1, 0.5f, 2);
const btVector3 kOne(1, 1, 1);
const btTransform kStill = pose({0, 0, 0});
const btTransform kTurned = pose({3, -1, 2}, {1, 2, 0.5f}, 0.7f);

INSTANTIATE_TEST_SUITE_P(
    Rays, BoxRayTest,
    ::testing::Values(
        BoxCase{"straight down on the top face",
                kHalf,
                kOne,
                kStill,
                {0.2f, 1.5f, 0.3f},
                {0.2f, -1, 0.3f},
                true},
        BoxCase{"slanted onto the side face",
                kHalf,
                kOne,
                kStill,
                {3, 0.8f, 0.5f},
                {0, -0.2f, 0.1f},
                true},
        BoxCase{"down on the rounded top edge",
                kHalf,
                kOne,
                kStill,
                {0.98f, 1.5f, 0},
                {0.98f, -1, 0},
                true},
        BoxCase{"down on the rounded corner",
                kHalf,
                kOne,
                kStill,
                {0.985f, 1.5f, 1.985f},
                {0.985f, -1, 1.985f},
                true},
        BoxCase{
            "diagonally onto the corner", kHalf, kOne, kStill, {2, 1.5f, 3}, {0.5f, 0, 1}, true},
        // GJK's cast counts a ray passing within 1 mm of the surface as a hit.
        BoxCase{"down 0.5 mm beside the side face",
                kHalf,
                kOne,
                kStill,
                {1.0005f, 1.5f, 0},
                {1.0005f, -1, 0},
                true},
        BoxCase{"down 1.5 mm beside the side face",
                kHalf,
                kOne,
                kStill,
                {1.0015f, 1.5f, 0},
                {1.0015f, -1, 0},
                false},
        BoxCase{"level, 0.5 mm over the top face",
                kHalf,
                kOne,
                kStill,
                {-3, 0.5005f, 0.4f},
                {3, 0.5005f, 0.4f},
                true},
        BoxCase{"level, 1.5 mm over the top face",
                kHalf,
                kOne,
                kStill,
                {-3, 0.5015f, 0.4f},
                {3, 0.5015f, 0.4f},
                false},
        BoxCase{"ending 1 mm short of the face",
                kHalf,
                kOne,
                kStill,
                {0, 1.5f, 0},
                {0, 0.501f, 0},
                false},
        BoxCase{
            "ending 1 mm into the face", kHalf, kOne, kStill, {0, 1.5f, 0}, {0, 0.499f, 0}, true},
        BoxCase{"pointing away", kHalf, kOne, kStill, {0, 1.5f, 0}, {0, 3, 0}, false},
        BoxCase{"from within the margin, inwards",
                kHalf,
                kOne,
                kStill,
                {0.1f, 0.48f, 0},
                {0.1f, -1, 0},
                true},
        BoxCase{"from within the margin, outwards",
                kHalf,
                kOne,
                kStill,
                {0.1f, 0.48f, 0},
                {0.1f, 2, 0},
                false},
        BoxCase{"from deep inside", kHalf, kOne, kStill, {0, 0, 0}, {0, -3, 0}, false},
        BoxCase{"turned box, onto a face",
                kHalf,
                kOne,
                kTurned,
                {0.3f, 2, -0.5f},
                {0.1f, -2, -0.4f},
                true},
        BoxCase{"turned box, onto an edge",
                kHalf,
                kOne,
                kTurned,
                {1.5f, 1.5f, 0.7f},
                {0.5f, 0.2f, 0.6f},
                true},
        BoxCase{"scaled box, onto a face",
                {0.5f, 0.5f, 0.5f},
                {2, 1, 0.5f},
                kTurned,
                {0.1f, 1.5f, 0.1f},
                {0.1f, -1, 0.1f},
                true},
        BoxCase{"scaled box, onto a corner",
                {0.5f, 0.5f, 0.5f},
                {2, 1, 0.5f},
                kTurned,
                {0.99f, 1.5f, 0.99f},
                {0.2f, 0, 0.2f},
                true},
        // Bullet shrinks the margin of a thin box to a tenth of its smallest half extent.
        BoxCase{"thin box, onto its edge",
                {1, 0.01f, 1},
                kOne,
                kStill,
                {0.9995f, 1, 0.2f},
                {0.9995f, -1, 0.2f},
                true},
        // The ground of every course: a wheel 90 m from its centre.
        BoxCase{"the ground, far from its centre",
                {100, 0.5f, 100},
                kOne,
                pose({0, -0.5f, 0}),
                {90, 1.2f, -80},
                {90.01f, 0.3f, -80},
                true}),
    [](const ::testing::TestParamInfo<BoxCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// Rays from all around a turned box at points on it, near it and through it.
TEST(BoxRaySweep, AgreesWithBulletsGjkCastAllAround) {
    BulletWorld bullet;
    btCollisionObject& box = bullet.add(std::make_unique<btBoxShape>(kHalf), kTurned);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> around(-3, 3), near(-1.1f, 1.1f);
    int hits = 0;
    for (int i = 0; i < 4000; ++i) {
        const btVector3 from = kTurned * btVector3(around(random), around(random), around(random));
        const btVector3 aim =
            kTurned * (btVector3(near(random), near(random), near(random)) * kHalf);
        const btVector3 to = from + (aim - from) * 1.5f;
        const Answer expected = bullet_answer(box, from, to);
        hits += expected.hit;
        expect_same(expected, box_answer(box, from, to), from.distance(to),
                    "ray " + std::to_string(i));
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(hits, 1000);  // the sweep tests hits, not only misses
}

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
            EXPECT_NEAR(expected.m_closestHitFraction, actual.m_closestHitFraction, 1e-3f) << what;
            EXPECT_LE(expected.m_hitNormalWorld.distance(actual.m_hitNormalWorld), kNormalTolerance)
                << what;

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
                EXPECT_NEAR(all_expected.m_hitFractions[i], all_actual.m_hitFractions[i], 1e-3f)
                    << what;
            }
        }
    }
}
