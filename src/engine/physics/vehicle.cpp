#include "engine/physics/vehicle.h"

#include <btBulletDynamicsCommon.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/physics/bullet_convert.h"
#include "engine/physics/collider.h"
#include "engine/physics/object_kind.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/ray_test.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"

namespace engine::physics_detail {

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kMinRadius = 0.001f;
// The largest suspension force of one wheel, in car weights.
constexpr float kMaxSuspensionForceInWeights = 10;

// Pose of `n` in the frame of its ancestor `top`, from local transforms only (so it does not
// pick up rounding from the body's world pose). Positions carry the scales in between.
void pose_in(const Node& n, const Node& top, Vec3& position, Quat& rotation) {
    position = Vec3(0, 0, 0);
    rotation = Quat(1, 0, 0, 0);
    for (const Node* x = &n; x && x != &top; x = x->parent()) {
        position = x->local_position() + x->local_rotation() * (x->local_scale() * position);
        rotation = x->local_rotation() * rotation;
    }
    position *= glm::abs(top.lossy_scale());
}

// The wheel rays: the nearest surface that a tyre can stand on.
class WheelRayCallback : public btCollisionWorld::ClosestRayResultCallback {
  public:
    WheelRayCallback(const btVector3& from, const btVector3& to, const PhysicsWorld& physics,
                     const Rigidbody& body)
        : ClosestRayResultCallback(from, to), physics_(physics), body_(body) {
        // Bullet's default ray against convex shapes misses by millimetres on large boxes,
        // which shakes a resting car; the GJK cast is exact (and ray_test's box path agrees
        // with it).
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object == body_.bullet_body()) return false;
        if (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
        if (object->getUserIndex() == kColliderObject &&
            static_cast<const Collider*>(object->getUserPointer())->attached_rigidbody() == &body_)
            return false;
        return physics_.layers_collide(body_.node().layer(), PhysicsWorld::layer_of(object));
    }

  private:
    const PhysicsWorld& physics_;
    const Rigidbody& body_;
};

class WheelRaycaster : public btVehicleRaycaster {
  public:
    WheelRaycaster(PhysicsWorld& physics, const Rigidbody& body, const RayCandidates& around)
        : physics_(physics), body_(body), around_(around) {}

    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override {
        WheelRayCallback callback(from, to, physics_, body_);
        ray_test(physics_.bullet(), from, to, callback, &around_);
        if (!callback.hasHit()) return nullptr;
        result.m_hitPointInWorld = callback.m_hitPointWorld;
        result.m_hitNormalInWorld = callback.m_hitNormalWorld.normalized();
        result.m_distFraction = callback.m_closestHitFraction;
        return const_cast<btCollisionObject*>(callback.m_collisionObject);
    }

  private:
    PhysicsWorld& physics_;
    const Rigidbody& body_;
    const RayCandidates& around_;
};

// Bullet's vehicle with the motor and brake combined right before its friction pass, when
// the velocity the brake has to cancel is known.
class BulletVehicle : public btRaycastVehicle {
  public:
    BulletVehicle(const btVehicleTuning& tuning, btRigidBody* chassis,
                  btVehicleRaycaster* raycaster, Vehicle& owner)
        : btRaycastVehicle(tuning, chassis, raycaster), owner_(owner) {}

    void updateFriction(btScalar seconds) override {
        owner_.combine_motor_and_brake(seconds);
        btRaycastVehicle::updateFriction(seconds);
    }

  private:
    Vehicle& owner_;
};

}  // namespace

Vehicle::Vehicle(PhysicsWorld& physics, Rigidbody& body, std::vector<WheelCollider*> wheels)
    : physics_(physics),
      body_(body),
      wheels_(std::move(wheels)),
      motor_force_(wheels_.size(), 0.f),
      brake_force_(wheels_.size(), 0.f),
      around_(std::make_unique<RayCandidates>()) {
    raycaster_ = std::make_unique<WheelRaycaster>(physics, body, *around_);
    btRaycastVehicle::btVehicleTuning tuning;
    vehicle_ = std::make_unique<BulletVehicle>(tuning, body.bullet_body(), raycaster_.get(), *this);
    vehicle_->setCoordinateSystem(0, 1, 2);  // right X, up Y, forward Z
    for (size_t i = 0; i < wheels_.size(); ++i) {
        // Placeholders: prepare() hands over the real values before every step.
        btWheelInfo& info = vehicle_->addWheel(btVector3(0, 0, 0), btVector3(0, -1, 0),
                                               btVector3(-1, 0, 0), 0.1f, 0.5f, tuning, i < 2);
        info.m_raycastInfo.m_isInContact = false;
        info.m_raycastInfo.m_groundObject = nullptr;
        info.m_raycastInfo.m_suspensionLength = 0.1f;
        info.m_raycastInfo.m_contactNormalWS = btVector3(0, 1, 0);
        info.m_raycastInfo.m_contactPointWS = btVector3(0, 0, 0);
        info.m_wheelsSuspensionForce = 0;
        info.m_skidInfo = 1;
        info.m_rotation = wheels_[i]->spin_;  // a rebuilt vehicle keeps the wheels' angles
    }
}

Vehicle::~Vehicle() = default;

void Vehicle::prepare(float) {
    const float mass = body_.mass();
    const float weight_share = mass * glm::length(physics_.gravity()) /
                               static_cast<float>(std::max<size_t>(1, wheels_.size()));
    const Vec3 com = body_.center_of_mass();
    for (size_t i = 0; i < wheels_.size(); ++i) {
        const WheelCollider& w = *wheels_[i];
        btWheelInfo& info = vehicle_->getWheelInfo(static_cast<int>(i));
        Vec3 position;
        Quat rotation;
        pose_in(w.node(), body_.node(), position, rotation);
        const float radius = std::max(kMinRadius, w.radius);
        const float distance = std::max(0.f, w.suspension_distance);
        const float target = std::clamp(w.target_position, 0.f, 1.f) * distance;
        const float spring = std::max(0.f, w.spring);
        // The natural length that puts the wheel at its target under its share of the weight.
        const float sag = spring > 0 ? weight_share / spring : distance;
        const float rest = std::min(target + sag, distance);

        info.m_chassisConnectionPointCS = to_bt(position + rotation * w.center - com);
        info.m_wheelDirectionCS = to_bt(rotation * Vec3(0, -1, 0));
        info.m_wheelAxleCS = to_bt(rotation * Vec3(-1, 0, 0));
        info.m_suspensionRestLength1 = rest;
        info.m_maxSuspensionTravelCm = rest * 100;  // the wheel never rises above `center`
        info.m_wheelsRadius = radius;
        info.m_suspensionStiffness = spring / mass;
        info.m_wheelsDampingCompression = std::max(0.f, w.damper) / mass;
        info.m_wheelsDampingRelaxation = std::max(0.f, w.damper) / mass;
        info.m_frictionSlip = std::max(0.f, w.grip);
        info.m_rollInfluence = std::clamp(w.roll_influence, 0.f, 1.f);
        info.m_maxSuspensionForce =
            kMaxSuspensionForceInWeights * mass * std::max(1.f, glm::length(physics_.gravity()));
        info.m_steering = glm::radians(w.steer_angle);
        info.m_brake = 0;
        motor_force_[i] = w.motor_torque / radius;
        brake_force_[i] = std::abs(w.brake_torque) / radius;
    }
}

void Vehicle::update(float seconds) {
    if (body_.is_kinematic() || wheels_.empty()) return;
    // The wheel rays as Bullet's vehicle casts them this step, from the hard points down
    // the suspension by its rest length and the radius.
    const btTransform& chassis = body_.bullet_body()->getCenterOfMassTransform();
    btVector3 min(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), max = -min;
    for (int i = 0; i < vehicle_->getNumWheels(); ++i) {
        const btWheelInfo& info = vehicle_->getWheelInfo(i);
        const btVector3 from = chassis * info.m_chassisConnectionPointCS;
        const btVector3 to = from + chassis.getBasis() * info.m_wheelDirectionCS *
                                        (info.getSuspensionRestLength() + info.m_wheelsRadius);
        min.setMin(from);
        min.setMin(to);
        max.setMax(from);
        max.setMax(to);
    }
    around_->gather(physics_.bullet(), min, max);
    vehicle_->updateVehicle(seconds);
    around_->clear();
}

void Vehicle::combine_motor_and_brake(float seconds) {
    int on_ground = 0;
    for (int i = 0; i < vehicle_->getNumWheels(); ++i)
        if (vehicle_->getWheelInfo(i).m_raycastInfo.m_groundObject) ++on_ground;
    for (int i = 0; i < vehicle_->getNumWheels(); ++i) {
        btWheelInfo& info = vehicle_->getWheelInfo(i);
        const float brake = on_ground > 0 && info.m_raycastInfo.m_groundObject
                                ? brake_impulse(i, seconds, on_ground)
                                : 0.f;
        info.m_engineForce = motor_force_[static_cast<size_t>(i)] + brake / seconds;
        info.m_brake = 0;
    }
}

float Vehicle::brake_impulse(int index, float seconds, int wheels_on_ground) const {
    const float limit = brake_force_[static_cast<size_t>(index)] * seconds;
    if (!(limit > 0)) return 0;
    const btRigidBody& chassis = *body_.bullet_body();
    if (chassis.getInvMass() == 0) return 0;
    const btWheelInfo& info = vehicle_->getWheelInfo(index);
    // The rolling direction as Bullet's friction pass uses it: the steered axle laid flat
    // on the ground, crossed with the ground normal.
    const btVector3& normal = info.m_raycastInfo.m_contactNormalWS;
    btVector3 axle = -vehicle_->getWheelTransformWS(index).getBasis().getColumn(0);
    axle -= normal * axle.dot(normal);
    if (axle.length2() < 1e-12f) return 0;
    axle.normalize();
    btVector3 forward = normal.cross(axle);
    if (forward.length2() < 1e-12f) return 0;
    forward.normalize();

    // The car's own speed along the wheel's rolling direction, and each wheel stops its
    // share of the whole car's mass. Sized by the mass felt at the contact point instead
    // (part of a push there pitches the car) the brake falls short every step, and a
    // parked car creeps down a slope.
    const float rolling = forward.dot(chassis.getLinearVelocity());
    // Stop at the speed that this step's drag and gravity turn into zero (see vehicle.h).
    const float kept = std::pow(1 - chassis.getLinearDamping(), seconds);
    const float target = -chassis.getGravity().dot(forward) * seconds / std::max(kept, 1e-3f);
    const float impulse =
        (target - rolling) / chassis.getInvMass() / static_cast<float>(wheels_on_ground);
    return std::clamp(impulse, -limit, limit);
}

void Vehicle::read_back(float seconds) {
    if (body_.is_kinematic()) return;
    for (size_t i = 0; i < wheels_.size(); ++i) {
        WheelCollider& w = *wheels_[i];
        const btWheelInfo& info = vehicle_->getWheelInfo(static_cast<int>(i));
        const float spin = info.m_rotation;
        w.rpm_ = w.simulated_ ? (spin - w.spin_) / seconds * 60.f / kTwoPi : 0.f;
        w.spin_ = std::fmod(spin, kTwoPi * 1024.f);
        // Keep Bullet's angle bounded too, so that rpm stays exact on long drives.
        vehicle_->getWheelInfo(static_cast<int>(i)).m_rotation = w.spin_;
        w.grounded_ = info.m_raycastInfo.m_isInContact;
        w.travel_ = info.m_raycastInfo.m_suspensionLength;
        w.simulated_ = true;
    }
}

}  // namespace engine::physics_detail
