/*
 * Puts collider components into the Bullet world, either as a part of a body or as a collision
 * object of their own. Enabling registers the collider and then attaches it; attaching looks for a
 * body above the node, and without one builds the shape through the subclass's make_shape and adds
 * an object for it. Setters store the new value and, while a physics world is set, detach and
 * attach again, so the old shape is gone before the new one is asked for. Without a physics world
 * the values are only stored.
 */
#include "engine/physics/collider.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/physics/bullet_convert.h"
#include "engine/physics/object_kind.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

using namespace physics_detail;

namespace {

// Made positive per axis, so a mirrored node never produces a shape with negative extents: a scale
// of (-2, 1, 1) counts as (2, 1, 1).
Vec3 abs_scale(const Node& node) {
    return glm::abs(node.lossy_scale());
}

}  // namespace

Collider::Collider() = default;

Collider::~Collider() {
    // Normally on_disable has run; this covers a collider freed with its physics world alive.
    if (physics_) {
        detach();
        physics_->remove_collider(*this);
        physics_ = nullptr;
    }
}

void Collider::set_trigger(bool trigger) {
    if (trigger == trigger_) return;
    if (!physics_) {
        trigger_ = trigger;
        return;
    }
    // Must run before the flag changes: detach() reads trigger_ to choose between removing a rigid
    // body and removing a plain collision object, and that has to match how the object was added.
    detach();
    trigger_ = trigger;
    attach();
}

void Collider::set_center(const Vec3& center) {
    center_ = center;
    rebuild();
}

void Collider::rebuild() {
    if (!physics_) return;
    detach();
    attach();
}

void Collider::bounds(Vec3& min, Vec3& max) const {
    min = max = Vec3(0, 0, 0);
    // A trigger carried by a body has both object_ and body_ set. Its own object holds the shape,
    // so that one is asked first.
    const btCollisionObject* object = object_.get();
    if (!object && body_) object = body_->bullet_body();
    // Without a broadphase handle the object is not in the Bullet world yet, and the bounds stay
    // zero.
    if (!object || !object->getBroadphaseHandle() || !shape_) return;
    btVector3 lo, hi;
    if (object_) {
        shape_->getAabb(object_->getWorldTransform(), lo, hi);
    } else {
        // A compound child: its own transform inside the body.
        auto* compound =
            static_cast<const btCompoundShape*>(body_->bullet_body()->getCollisionShape());
        // The shape pointer identifies this collider's child. If the compound does not hold it,
        // the bounds stay zero.
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
            if (compound->getChildShape(i) != shape_.get()) continue;
            shape_->getAabb(
                body_->bullet_body()->getWorldTransform() * compound->getChildTransform(i), lo, hi);
            min = to_vec3(lo);
            max = to_vec3(hi);
            return;
        }
        return;
    }
    min = to_vec3(lo);
    max = to_vec3(hi);
}

void Collider::on_enable() {
    PhysicsWorld* physics = world().service<PhysicsWorld>();
    if (!physics) {
        log_warning("Collider on '" + node().name() +
                    "': no physics world; it collides with nothing");
        return;
    }
    physics_ = physics;
    // Registration hands out the serial that contact pairs are ordered by. A rebuild keeps it,
    // while disabling and enabling again gives a new one.
    physics_->add_collider(*this);
    attach();
}

void Collider::on_disable() {
    if (!physics_) return;
    detach();
    physics_->remove_collider(*this);
    physics_ = nullptr;
}

// Neither the body nor the collider list is told, because the world's destructor has already made
// the bodies leave and drops the list itself. Once physics_ is null, a later on_disable or
// destructor has nothing left to undo.
void Collider::leave_world() {
    if (object_ && physics_) physics_->remove_bullet_object(*object_, !trigger_);
    object_.reset();
    shape_.reset();
    body_ = nullptr;
    physics_ = nullptr;
}

// Walks from the collider's own node up to the root and takes the first body that has a physics
// world; bodies without one are passed over, so a farther one can be chosen.
Rigidbody* Collider::find_body() const {
    for (const Node* n = &node(); n; n = n->parent())
        for (Rigidbody* b : n->get_components<Rigidbody>())
            if (b->physics()) return b;
    return nullptr;
}

bool Collider::build_shape(bool in_dynamic_body) {
    shape_ = make_shape(abs_scale(node()), in_dynamic_body);
    return shape_ != nullptr;
}

void Collider::attach() {
    if (!physics_) return;
    if (Rigidbody* body = find_body()) {
        // Also kept for a trigger, which goes on to make its own object below: PairFilter compares
        // this body to drop the pair of a trigger and the body carrying it.
        body_ = body;
        body->attach_collider(*this);
        if (!trigger_) return;  // a part of the body's compound shape
    }
    // A static collider, or a trigger (triggers are always objects of their own).
    if (!build_shape(false)) return;
    if (trigger_) {
        object_ = std::make_unique<btCollisionObject>();
        object_->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                   btCollisionObject::CF_NO_CONTACT_RESPONSE);
        // Awake, so that a resting body inside it keeps being looked at.
        object_->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        // Zero mass makes the body static for Bullet. There is no motion state because follow_node
        // writes the transform directly.
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape_.get());
        object_ = std::make_unique<btRigidBody>(info);
    }
    object_->setCollisionShape(shape_.get());
    object_->setUserIndex(kColliderObject);
    object_->setUserPointer(this);
    // Forced, since the remembered pose may come from an earlier object and equal the current one.
    // It precedes adding, so Bullet computes the first bounds at the right place.
    follow_node(true);
    physics_->add_bullet_object(*object_, !trigger_);
}

void Collider::detach() {
    if (body_) {
        Rigidbody* body = body_;
        body_ = nullptr;
        body->detach_collider(*this);
    }
    if (object_) {
        if (physics_) physics_->remove_bullet_object(*object_, !trigger_);
        object_.reset();
    }
    // Released last: the collision object, or the body's compound, refers to the shape until the
    // steps above are done.
    shape_.reset();
}

// Two tests keep this cheap: an unchanged version returns at once, and a new version with the same
// position and rotation stops before the Bullet update.
void Collider::follow_node(bool force) {
    if (!object_) return;
    const uint64_t version = node().transform_version();
    if (!force && version == placed_version_) return;
    placed_version_ = version;
    const Vec3 p = node().position();
    const Quat q = node().rotation();
    if (!force && p == placed_position_ && q == placed_rotation_) return;
    placed_position_ = p;
    placed_rotation_ = q;
    // Scaled first, then rotated: a centre of (1, 0, 0) at scale 2 on a node turned 90 degrees
    // about +Y gives an offset of (0, 0, -2).
    const Vec3 offset = q * (center_ * abs_scale(node()));
    object_->setWorldTransform(to_bt(p + offset, q));
    if (object_->getBroadphaseHandle()) physics_->bullet().updateSingleAabb(object_.get());
}

// Shapes -------------------------------------------------------------------------------

void BoxCollider::set_size(const Vec3& size) {
    size_ = size;
    rebuild();
}

std::unique_ptr<btCollisionShape> BoxCollider::make_shape(const Vec3& scale, bool) {
    // Bullet takes half extents: size (2, 1, 4) at scale (1, 3, 1) becomes (1, 1.5, 2).
    const Vec3 half = glm::abs(size_) * scale * 0.5f;
    return std::make_unique<btBoxShape>(to_bt(half));
}

void SphereCollider::set_radius(float radius) {
    radius_ = radius;
    rebuild();
}

std::unique_ptr<btCollisionShape> SphereCollider::make_shape(const Vec3& scale, bool) {
    const float s = std::max({scale.x, scale.y, scale.z});
    return std::make_unique<btSphereShape>(std::abs(radius_) * s);
}

void CapsuleCollider::set_radius(float radius) {
    radius_ = radius;
    rebuild();
}

void CapsuleCollider::set_height(float height) {
    height_ = height;
    rebuild();
}

void CapsuleCollider::set_direction(int axis) {
    // The value later indexes the scale vector in make_shape, so only 0 to 2 may be stored. The
    // setter can run before the collider has a node, hence the "?" in the log line.
    if (axis < 0 || axis > 2) {
        log_warning("CapsuleCollider on '" + (node_or_null() ? node().name() : std::string("?")) +
                    "': direction " + std::to_string(axis) + " is not 0, 1 or 2; kept " +
                    std::to_string(direction_));
        return;
    }
    direction_ = axis;
    rebuild();
}

// The radius grows with the larger of the two cross axes, the length with the capsule's own axis.
// Radius 0.5 and height 2 along Y at scale (1, 2, 1) give r = 0.5 and a straight part of 4 - 1 =
// 3. A height below the diameter clamps the straight part to 0, which leaves a sphere.
std::unique_ptr<btCollisionShape> CapsuleCollider::make_shape(const Vec3& scale, bool) {
    const int a = direction_;
    const float along = scale[a];
    const float across = std::max(scale[(a + 1) % 3], scale[(a + 2) % 3]);
    const float r = std::abs(radius_) * across;
    // Bullet's height is the straight part between the caps.
    const float straight = std::max(0.0f, std::abs(height_) * along - 2 * r);
    if (a == 0) return std::make_unique<btCapsuleShapeX>(r, straight);
    if (a == 2) return std::make_unique<btCapsuleShapeZ>(r, straight);
    return std::make_unique<btCapsuleShape>(r, straight);
}

namespace {

// The triangles a Bullet triangle-mesh shape reads, owned by the shape itself so that a
// rebuilt collider never leaves a shape pointing at freed data. The storage base is built
// before the Bullet base that refers to it.
struct MeshStorage {
    MeshStorage(const ColliderMesh& mesh)
        : vertices(mesh.vertices),
          indices(mesh.indices.begin(), mesh.indices.end()),
          array(static_cast<int>(indices.size() / 3), indices.data(), 3 * sizeof(int),
                static_cast<int>(vertices.size()), &vertices.data()->x, sizeof(Vec3)) {}
    // Members are built in declaration order, so both vectors must stay above the array, which
    // takes their addresses and sizes.
    std::vector<Vec3> vertices;
    std::vector<int> indices;
    btTriangleIndexVertexArray array;
};

class MeshShape : private MeshStorage, public btBvhTriangleMeshShape {
  public:
    explicit MeshShape(const ColliderMesh& mesh)
        : MeshStorage(mesh), btBvhTriangleMeshShape(&array, true) {}
};

}  // namespace

void MeshCollider::set_mesh(ColliderMesh mesh) {
    mesh_ = std::move(mesh);
    rebuild();
}

void MeshCollider::set_convex(bool convex) {
    convex_ = convex;
    rebuild();
}

std::unique_ptr<btCollisionShape> MeshCollider::make_shape(const Vec3& scale,
                                                           bool in_dynamic_body) {
    const size_t n = mesh_.vertices.size();
    const bool indices_ok =
        mesh_.indices.size() % 3 == 0 &&
        std::all_of(mesh_.indices.begin(), mesh_.indices.end(), [n](uint32_t i) { return i < n; });
    // An empty index list passes both index checks, so it is refused separately, and only for a
    // real triangle mesh: a hull needs just the vertices. With 4 vertices, an index of 4 already
    // fails.
    if (n == 0 || !indices_ok || (!convex_ && !in_dynamic_body && mesh_.indices.empty())) {
        log_error("MeshCollider on '" + node().name() +
                  "': the mesh is empty or its indices do not form triangles of its vertices; "
                  "it collides with nothing");
        return nullptr;
    }
    if (convex_ || in_dynamic_body) {
        if (!convex_)
            log_warning("MeshCollider on '" + node().name() +
                        "': a dynamic body cannot carry a triangle mesh; using its convex hull");
        // Bullet copies the points into the hull, so unlike the triangle mesh it needs no storage
        // beside it.
        auto hull = std::make_unique<btConvexHullShape>(&mesh_.vertices.data()->x,
                                                        static_cast<int>(n), sizeof(Vec3));
        hull->setLocalScaling(to_bt(scale));
        return hull;
    }
    auto shape = std::make_unique<MeshShape>(mesh_);
    shape->setLocalScaling(to_bt(scale));
    return shape;
}

}  // namespace engine
