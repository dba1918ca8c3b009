#pragma once
// How a Bullet object points back at its component: the user index says which kind the
// user pointer is. Private to engine/physics.
namespace engine::physics_detail {

enum ObjectKind : int {
    kNone = -1,
    kBodyObject = 1,      // user pointer: the Rigidbody whose compound this is
    kColliderObject = 2,  // user pointer: a static or trigger Collider with its own object
};

}  // namespace engine::physics_detail
