/*
 * Ties an engine node to one Bullet rigid body and keeps their poses in step. on_enable builds the
 * body around an empty shape, registers it and adopts colliders and wheels already enabled below
 * the node. Collider, centre of mass and kinematic changes go through rebuild_shape, which remakes
 * the compound, then the pose, then the mass. Bullet places a body at its centre of mass, so com_
 * is added from node to body and subtracted on the way back. sync_from_node and remember_pre_step
 * belong before a step, limit_depenetration and sync_to_node after it.
 */
#include "engine/physics/rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/physics/bullet_convert.h"
#include "engine/physics/collider.h"
#include "engine/physics/object_kind.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/vehicle.h"
#include "engine/physics/wheel_collider.h"

namespace engine {

namespace physics_detail {

// Kinematic bodies: Bullet reads the target pose from here at the start of each step and
// derives the body's velocity from the move. Dynamic bodies never read it back.
class BodyMotionState : public btMotionState {
  public:
    void getWorldTransform(btTransform& transform) const override { transform = target; }
    // Bullet's write-back is dropped on purpose: sync_to_node reads the pose from the body itself,
    // where the centre of mass offset can be taken off.
    void setWorldTransform(const btTransform&) override {}
    btTransform target = btTransform::getIdentity();
};

}  // namespace physics_detail

using namespace physics_detail;

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    // physics_ is null after on_disable or leave_world, so the teardown does not run a second time
    // here.
    if (physics_) on_disable();
}

void Rigidbody::set_mass(float kg) {
    // Written as !(kg > 0) so that NaN is refused too; isfinite then refuses infinity.
    if (!(kg > 0) || !std::isfinite(kg)) {
        log_warning("Rigidbody on '" + (node_or_null() ? node().name() : std::string("?")) +
                    "': mass must be above 0 kg; kept " + std::to_string(mass_));
        return;
    }
    mass_ = kg;
    // Without a body the number is only stored; on_enable hands it to Bullet later.
    if (!body_) return;
    physics_->remove_bullet_object(*body_, true);
    apply_mass();
    physics_->add_bullet_object(*body_, true);
}

void Rigidbody::set_kinematic(bool kinematic) {
    if (kinematic == kinematic_) return;
    // The flag reaches Bullet through rebuild_shape, whose apply_mass sets or clears
    // CF_KINEMATIC_OBJECT.
    kinematic_ = kinematic;
    // Shapes may differ (a triangle mesh is allowed on a kinematic body only).
    rebuild_shape();
}

Vec3 Rigidbody::center_of_mass() const {
    return com_;
}

void Rigidbody::set_center_of_mass(const Vec3& local) {
    custom_com_ = true;
    com_ = local;
    // Child shapes are stored relative to the centre of mass, so moving it means remaking the
    // compound. The node stays where it is; only the Bullet body's origin shifts.
    rebuild_shape();
}

void Rigidbody::reset_center_of_mass() {
    custom_com_ = false;
    rebuild_shape();
}

Vec3 Rigidbody::velocity() const {
    return body_ ? to_vec3(body_->getLinearVelocity()) : Vec3(0, 0, 0);
}

void Rigidbody::set_velocity(const Vec3& velocity) {
    if (!body_) return;
    body_->setLinearVelocity(to_bt(velocity));
    // Bullet does not integrate a sleeping body, so without waking it the new velocity would have
    // no effect.
    body_->activate(true);
}

Vec3 Rigidbody::angular_velocity() const {
    return body_ ? to_vec3(body_->getAngularVelocity()) : Vec3(0, 0, 0);
}

void Rigidbody::set_angular_velocity(const Vec3& velocity) {
    if (!body_) return;
    body_->setAngularVelocity(to_bt(velocity));
    body_->activate(true);
}

Vec3 Rigidbody::point_velocity(const Vec3& world_point) const {
    if (!body_) return Vec3(0, 0, 0);
    // Bullet wants the offset from the centre of mass in world axes and returns v + w x r. With v
    // = 0, a spin of (0, 2, 0) and an offset of (1, 0, 0), the result is (0, 0, -2).
    return to_vec3(
        body_->getVelocityInLocalPoint(to_bt(world_point) - body_->getCenterOfMassPosition()));
}

void Rigidbody::set_max_depenetration_velocity(float metres_per_second) {
    // Infinity passes, unlike in the other setters: it is the default and means no limit. NaN is
    // refused.
    if (!(metres_per_second > 0)) {
        log_warning("Rigidbody: max depenetration velocity must be above 0 m/s; kept");
        return;
    }
    max_depenetration_ = metres_per_second;
}

void Rigidbody::set_drag(float per_second) {
    if (!(per_second >= 0) || !std::isfinite(per_second)) {
        log_warning("Rigidbody on '" + node().name() +
                    "': drag must be 0 or more per second; kept");
        return;
    }
    drag_ = per_second;
    apply_drag();
}

void Rigidbody::set_angular_drag(float per_second) {
    if (!(per_second >= 0) || !std::isfinite(per_second)) {
        log_warning("Rigidbody on '" + node().name() +
                    "': angular drag must be 0 or more per second; kept");
        return;
    }
    angular_drag_ = per_second;
    apply_drag();
}

// Turns a decay rate k into Bullet's damping d = 1 - e^-k, so that (1 - d)^t equals e^(-k·t). A
// drag of 0.5 gives d = 0.393, and after 2 s a share of 0.607^2 = 0.368 is left, which is e^-1.
void Rigidbody::apply_drag() {
    // Bullet keeps (1 - damping)^t of the velocity after t seconds.
    if (body_) body_->setDamping(1 - std::exp(-drag_), 1 - std::exp(-angular_drag_));
}

void Rigidbody::set_can_sleep(bool can_sleep) {
    can_sleep_ = can_sleep;
    apply_activation();
}

bool Rigidbody::is_sleeping() const {
    return body_ && body_->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::wake_up() {
    if (body_) body_->activate(true);
}

Collider* Rigidbody::collider_at(int index) const {
    // A body of one collider needs no index (Bullet reports triangle indices for meshes).
    if (compound_order_.size() == 1) return compound_order_[0];
    // Indices count compound_order_, not children_: if the second of three children gave no shape,
    // index 1 is the third.
    if (index < 0 || index >= static_cast<int>(compound_order_.size())) return nullptr;
    return compound_order_[static_cast<size_t>(index)];
}

void Rigidbody::on_enable() {
    PhysicsWorld* physics = world().service<PhysicsWorld>();
    if (!physics) {
        log_warning("Rigidbody on '" + node().name() + "': no physics world; the body stays still");
        return;
    }
    physics_ = physics;
    // The motion state and the shape must exist before the body, which keeps raw pointers to both,
    // and must outlive it.
    motion_ = std::make_unique<BodyMotionState>();
    shape_ = std::make_unique<btEmptyShape>();
    if (!custom_com_) com_ = Vec3(0, 0, 0);
    // The construction info takes the start pose from the motion state, so the target is set
    // first. A node at (0, 2, 0) without rotation and with com_ (0, 0.5, 0) puts the body at (0,
    // 2.5, 0).
    motion_->target = to_bt(node().position() + node().rotation() * com_, node().rotation());
    btRigidBody::btRigidBodyConstructionInfo info(mass_, motion_.get(), shape_.get());
    body_ = std::make_unique<btRigidBody>(info);
    body_->setUserIndex(kBodyObject);
    body_->setUserPointer(this);
    apply_mass();
    apply_drag();
    physics_->add_body(*this);
    // Recorded so that the first sync_from_node does not take the starting pose for a move by
    // hand.
    written_position_ = node().position();
    written_rotation_ = node().rotation();

    // Colliders and wheels below that were enabled before this body now move with it.
    for (Collider* c : node().get_components_in_children<Collider>()) {
        // The find_body test leaves colliders that belong to a nested body with that body; the
        // body_ test skips those already here.
        if (c->physics_ && c->body_ != this && c->find_body() == this) {
            c->detach();
            c->attach();
        }
    }
    for (WheelCollider* w : node().get_components_in_children<WheelCollider>()) {
        if (w->joined_ && w->body_ != this && w->find_body() == this) {
            // attach_wheel does not release the wheel from a former body, so that body must drop
            // it first and rebuild its vehicle without it.
            if (w->body_) w->body_->detach_wheel(*w);
            attach_wheel(*w);
        }
    }
}

void Rigidbody::on_disable() {
    if (!physics_) return;
    PhysicsWorld* physics = physics_;
    // Copies, because the members are emptied below while these lists are still needed to find new
    // places for their entries.
    const std::vector<Collider*> attached = attached_;
    const std::vector<WheelCollider*> wheels = wheels_;
    vehicle_.reset();
    physics->remove_body(*this);
    // Unhook everything first, so that nothing below finds this body any more.
    physics_ = nullptr;
    attached_.clear();
    children_.clear();
    compound_order_.clear();
    wheels_.clear();
    for (WheelCollider* w : wheels) w->body_ = nullptr;
    // The body goes before the shape and motion state it points to.
    body_.reset();
    shape_.reset();
    motion_.reset();
    // What is still enabled finds its new place: an outer body, or static. When the body's
    // node itself goes inactive (or is destroyed), everything below goes with it: the
    // colliders are only unhooked, their own disabled hooks follow.
    const bool subtree_stays = node().active_in_hierarchy();
    for (Collider* c : attached) {
        c->body_ = nullptr;
        c->detach();
        if (subtree_stays && c->physics_ && c->is_active_and_enabled()) c->attach();
    }
    for (WheelCollider* w : wheels)
        if (subtree_stays && w->joined_ && w->is_active_and_enabled())
            if (Rigidbody* outer = w->find_body()) outer->attach_wheel(*w);
}

// Unlike on_disable, this looks for no new place for colliders or wheels, as the world itself is
// going. The vehicle and the Bullet registration go while the body still exists, and clearing
// physics_ makes a later on_disable return at once.
void Rigidbody::leave_world() {
    vehicle_.reset();
    if (physics_ && body_) physics_->remove_body(*this);
    for (Collider* c : attached_) c->body_ = nullptr;
    for (WheelCollider* w : wheels_) w->body_ = nullptr;
    attached_.clear();
    children_.clear();
    compound_order_.clear();
    wheels_.clear();
    body_.reset();
    shape_.reset();
    motion_.reset();
    physics_ = nullptr;
}

void Rigidbody::attach_collider(Collider& collider) {
    if (std::find(attached_.begin(), attached_.end(), &collider) != attached_.end()) return;
    attached_.push_back(&collider);
    // A trigger is kept in attached_ so that it is unhooked with the body, but adds nothing to the
    // shape, centre of mass or inertia.
    if (!collider.is_trigger()) {
        children_.push_back(&collider);
        rebuild_shape();
    }
}

void Rigidbody::detach_collider(Collider& collider) {
    std::erase(attached_, &collider);
    // Membership in children_ decides, not is_trigger(), so the result fits how the collider was
    // attached even if its flag has changed since.
    if (std::find(children_.begin(), children_.end(), &collider) == children_.end()) return;
    std::erase(children_, &collider);
    rebuild_shape();
}

void Rigidbody::attach_wheel(WheelCollider& wheel) {
    if (wheel.body_ == this) return;
    wheel.body_ = this;
    wheels_.push_back(&wheel);
    rebuild_vehicle();
    apply_activation();
}

void Rigidbody::detach_wheel(WheelCollider& wheel) {
    if (wheel.body_ != this) return;
    wheel.body_ = nullptr;
    std::erase(wheels_, &wheel);
    rebuild_vehicle();
    // Losing the last wheel lets the body sleep again if can_sleep_ allows it.
    apply_activation();
}

void Rigidbody::rebuild_vehicle() {
    // Vehicle holds its own copy of the wheel list, so each change to wheels_ needs a new one.
    // Wheel angles survive because the constructor reads them back from the wheels.
    vehicle_.reset();
    if (body_ && !wheels_.empty()) vehicle_ = std::make_unique<Vehicle>(*physics_, *this, wheels_);
}

namespace {

// Pose of `c`'s shape relative to the body node, before the centre of mass is taken off.
btTransform child_pose(const Node& body_node, const Collider& c) {
    const Quat inv = glm::inverse(body_node.rotation());
    const Node& n = c.node();
    const Quat rel_rot = inv * n.rotation();
    const Vec3 rel_pos = inv * (n.position() - body_node.position());
    // The collider's centre scales by the absolute node scale: a centre of (1, 0, 0) under a scale
    // of (-2, 1, 1) moves 2 m along the collider's +X, not -X.
    const Vec3 offset = rel_rot * (c.center() * glm::abs(n.lossy_scale()));
    return to_bt(rel_pos + offset, rel_rot);
}

}  // namespace

// Takes the middle of the joint bounds in the node's axes, not weighted by volume: boxes spanning
// x from -1 to 1 and from 1 to 5 give x = 2. Needs compound_order_ filled with built shapes.
Vec3 Rigidbody::auto_center_of_mass() const {
    bool any = false;
    btVector3 lo(0, 0, 0), hi(0, 0, 0);
    for (Collider* c : compound_order_) {
        btVector3 a, b;
        c->shape()->getAabb(child_pose(node(), *c), a, b);
        // The first box seeds the bounds; starting from the zero values would pull the node's
        // origin into them.
        if (!any) {
            lo = a;
            hi = b;
            any = true;
        } else {
            lo.setMin(a);
            hi.setMax(b);
        }
    }
    return any ? to_vec3((lo + hi) * 0.5f) : Vec3(0, 0, 0);
}

void Rigidbody::rebuild_shape() {
    if (!body_) return;
    // The body leaves the world while its shape changes, because Bullet's broadphase entry and
    // cached contacts still describe the old one.
    physics_->remove_bullet_object(*body_, true);
    // Swap in the placeholder before the children's shapes are remade under the compound.
    auto placeholder = std::make_unique<btEmptyShape>();
    body_->setCollisionShape(placeholder.get());
    shape_ = std::move(placeholder);

    compound_order_.clear();
    for (Collider* c : children_)
        if (c->build_shape(!kinematic_)) compound_order_.push_back(c);
    // Must follow the loop above, which builds the shapes it measures, and precede the child poses
    // below, which are taken relative to com_.
    if (!custom_com_) com_ = auto_center_of_mass();
    if (!compound_order_.empty()) {
        auto compound =
            std::make_unique<btCompoundShape>(true, static_cast<int>(compound_order_.size()));
        const btTransform to_com(btQuaternion::getIdentity(), -to_bt(com_));
        for (Collider* c : compound_order_)
            compound->addChildShape(to_com * child_pose(node(), *c), c->shape());
        // The body gets the new compound before the assignment to shape_ destroys the placeholder
        // it was using.
        body_->setCollisionShape(compound.get());
        shape_ = std::move(compound);
    }
    // com_ may have changed, so the body's origin is worked out again from the node.
    place_at_node();
    apply_mass();
    physics_->add_bullet_object(*body_, true);
}

void Rigidbody::apply_mass() {
    int flags = body_->getCollisionFlags();
    if (kinematic_) {
        body_->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Bullet reads mass 0 as immovable by forces. mass_ keeps the real value for a return to
        // dynamic.
        body_->setMassProps(0, btVector3(0, 0, 0));
    } else {
        body_->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        btVector3 inertia(1, 1, 1);
        // An empty shape has no inertia of its own, and zero inertia would stop Bullet from
        // turning the body. 6 kg gives 1 kg·m² per axis.
        if (compound_order_.empty()) {
            inertia *= mass_ / 6;  // a unit cube
        } else {
            shape_->calculateLocalInertia(mass_, inertia);
        }
        body_->setMassProps(mass_, inertia);
    }
    // setMassProps changes only the local inertia; the world tensor is derived from it and the
    // current rotation.
    body_->updateInertiaTensor();
    apply_activation();
}

void Rigidbody::apply_activation() {
    if (!body_) return;
    if (kinematic_ || !can_sleep_ || !wheels_.empty()) {
        // forceActivationState is needed because Bullet's setActivationState does not leave
        // DISABLE_DEACTIVATION once it is set.
        body_->forceActivationState(DISABLE_DEACTIVATION);
    } else if (body_->getActivationState() == DISABLE_DEACTIVATION) {
        // Reached only when sleeping was disabled before, so a body already asleep is not woken by
        // a mass or shape change.
        body_->forceActivationState(ACTIVE_TAG);
    }
}

void Rigidbody::place_at_node() {
    const Vec3 p = node().position();
    const Quat q = node().rotation();
    const btTransform t = to_bt(p + q * com_, q);
    body_->setWorldTransform(t);
    // Bullet derives a kinematic body's velocity from the interpolation pose to the target; making
    // them equal lets a teleport add no speed.
    body_->setInterpolationWorldTransform(t);
    motion_->target = t;
    written_position_ = p;
    written_rotation_ = q;
}

void Rigidbody::sync_from_node() {
    if (!body_) return;
    const Vec3 p = node().position();
    const Quat q = node().rotation();
    if (kinematic_) {
        // Only the target moves, so that the step sees the distance covered and gives the body a
        // matching velocity; place_at_node would erase it.
        motion_->target = to_bt(p + q * com_, q);
        return;
    }
    // Exact comparison works because the written pose was read back from the node, with any
    // rounding already in it.
    if (p == written_position_ && q == written_rotation_) return;
    // Moved by hand since the last step: teleport, keeping the velocity.
    place_at_node();
    // A sleeping body moved off its support would otherwise hang there.
    body_->activate(true);
}

void Rigidbody::sync_to_node() {
    if (!body_ || kinematic_ || body_->getActivationState() == ISLAND_SLEEPING) return;
    const btTransform& t = body_->getWorldTransform();
    const Quat q = to_quat(t.getRotation());
    node().set_rotation(q);
    // Reverses place_at_node. With a quarter turn about Z, com_ (0, 0.5, 0) becomes (-0.5, 0, 0),
    // so a body at (0, 2.5, 0) puts the node at (0.5, 2.5, 0).
    node().set_position(to_vec3(t.getOrigin()) - q * com_);
    written_position_ = node().position();
    written_rotation_ = node().rotation();
}

void Rigidbody::remember_pre_step() {
    if (!body_) return;
    pre_step_velocity_ = to_vec3(body_->getLinearVelocity());
    pre_step_position_ = to_vec3(body_->getWorldTransform().getOrigin());
}

void Rigidbody::limit_depenetration(float seconds) {
    if (!body_ || kinematic_ || std::isinf(max_depenetration_)) return;
    btTransform t = body_->getWorldTransform();
    // What the solver pushed the body beyond its own motion over the step.
    const Vec3 moved = to_vec3(t.getOrigin()) - pre_step_position_;
    // With a 0.02 s step and a 1 m/s limit, 0.02 m of push is allowed. A body at rest that was
    // moved 0.1 m has a push of 0.1 m, and 0.1 * (1 - 0.2) = 0.08 m is taken back. The velocity is
    // left alone.
    const Vec3 push = moved - to_vec3(body_->getLinearVelocity()) * seconds;
    const float length = glm::length(push);
    const float allowed = max_depenetration_ * seconds;
    // Also returns for a zero push, which keeps the division below from dividing by zero.
    if (!(length > allowed)) return;
    t.setOrigin(t.getOrigin() - to_bt(push * (1 - allowed / length)));
    body_->setWorldTransform(t);
    body_->setInterpolationWorldTransform(t);
}

}  // namespace engine
