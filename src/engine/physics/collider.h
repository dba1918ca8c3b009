#pragma once
// Colliders: the shapes of the physics world. A collider belongs to the nearest enabled
// Rigidbody on its node or above it and moves with that body; without one it is static
// (it may still be moved by moving its node, but pushes nothing on its way). A trigger
// collider does not block anything: it reports what is inside it (on_trigger_stay every
// fixed step, on_trigger_exit once when a collider leaves) to its own node, to the other
// collider's node, and to each side's body node when that is another node.
//
// Sizes are in metres in the node's frame and are scaled by the node's world scale when the
// collider is enabled; a later change of scale needs the collider re-enabled. A collider on
// a child of a body keeps the pose relative to the body it had when it was attached.
// Disabling or destroying a collider ends its contacts without an exit notification.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

class btCollisionObject;
class btCollisionShape;

namespace engine {

class PhysicsWorld;
class Rigidbody;

class Collider : public Component {
  public:
    Collider();
    ~Collider() override;

    bool is_trigger() const { return trigger_; }
    void set_trigger(bool trigger);
    // Offset of the shape's centre from the node's origin, metres in the node's frame.
    const Vec3& center() const { return center_; }
    void set_center(const Vec3& center);

    // The body this collider moves with; null for a static collider or while disabled.
    Rigidbody* attached_rigidbody() const { return body_; }
    // World-space axis-aligned bounds (min, max) as the physics world sees them; both zero
    // while the collider is not in a physics world.
    void bounds(Vec3& min, Vec3& max) const;

    // For the physics world: a number unique within it, in the order colliders were enabled.
    uint64_t serial() const { return serial_; }
    // The current Bullet shape (null while not in a world).
    btCollisionShape* shape() const { return shape_.get(); }

  protected:
    // The Bullet shape centred on the node's origin (the centre offset is applied outside)
    // at world scale `scale`. `in_dynamic_body` is true when it becomes part of a dynamic
    // body (some shapes are not allowed there). May return null (then the collider is inert).
    virtual std::unique_ptr<btCollisionShape> make_shape(const Vec3& scale,
                                                         bool in_dynamic_body) = 0;
    // Rebuilds the shape in place after a field changed (no effect while disabled).
    void rebuild();

    void on_enable() override;
    void on_disable() override;

  private:
    friend class PhysicsWorld;
    friend class Rigidbody;
    // The physics world goes away first: drop every Bullet object, stay inert.
    void leave_world();
    // Joins the physics world: into the nearest body, or as an object of its own.
    void attach();
    void detach();
    Rigidbody* find_body() const;
    // Builds `shape_` for its current place; false (with a log line) when it cannot.
    bool build_shape(bool in_dynamic_body);
    // The own object (static or trigger) follows the node; nearly free while the node's
    // transform version stands (most colliders of a course never move).
    void follow_node(bool force);

    PhysicsWorld* physics_ = nullptr;  // set while registered
    Rigidbody* body_ = nullptr;
    std::unique_ptr<btCollisionShape> shape_;
    std::unique_ptr<btCollisionObject> object_;  // static or trigger collider's own object
    Vec3 placed_position_{0, 0, 0};
    Quat placed_rotation_{1, 0, 0, 0};
    uint64_t placed_version_ = 0;  // the node's transform version the object was placed at
    uint64_t serial_ = 0;
    bool trigger_ = false;
    Vec3 center_{0, 0, 0};
};

// A box of `size` (full edge lengths, metres) around `center`.
class BoxCollider : public Collider {
  public:
    const Vec3& size() const { return size_; }
    void set_size(const Vec3& size);

  protected:
    std::unique_ptr<btCollisionShape> make_shape(const Vec3& scale, bool in_dynamic_body) override;

  private:
    Vec3 size_{1, 1, 1};
};

// A sphere of `radius` metres around `center`; scaled by the largest axis of the scale.
class SphereCollider : public Collider {
  public:
    float radius() const { return radius_; }
    void set_radius(float radius);

  protected:
    std::unique_ptr<btCollisionShape> make_shape(const Vec3& scale, bool in_dynamic_body) override;

  private:
    float radius_ = 0.5f;
};

// A capsule along the node's X (direction 0), Y (1) or Z (2) axis: `height` is the full
// length including both caps (metres, at least 2 × radius).
class CapsuleCollider : public Collider {
  public:
    float radius() const { return radius_; }
    void set_radius(float radius);
    float height() const { return height_; }
    void set_height(float height);
    int direction() const { return direction_; }
    void set_direction(int axis);  // 0, 1 or 2; other values are logged and ignored

  protected:
    std::unique_ptr<btCollisionShape> make_shape(const Vec3& scale, bool in_dynamic_body) override;

  private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

// Triangles for a mesh collider: vertex positions in the node's frame (metres) and three
// indices per triangle. Its own type so that physics needs nothing of the renderer: a
// caller hands over the vertices and indices of whatever mesh it draws.
struct ColliderMesh {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
};

// A collider from a mesh: the triangles themselves, or their convex hull when `convex`.
// A dynamic body cannot carry a triangle mesh: there the hull is used (with a warning).
class MeshCollider : public Collider {
  public:
    const ColliderMesh& mesh() const { return mesh_; }
    // Takes the mesh; indices past the vertices or a count not divisible by three make the
    // collider inert (with an error line) until a valid mesh is set.
    void set_mesh(ColliderMesh mesh);
    bool convex() const { return convex_; }
    void set_convex(bool convex);

  protected:
    std::unique_ptr<btCollisionShape> make_shape(const Vec3& scale, bool in_dynamic_body) override;

  private:
    ColliderMesh mesh_;
    bool convex_ = false;
};

}  // namespace engine
