#pragma once
// The engine's physics as the game may use it: bodies, colliders and triggers, contacts,
// the physics world service and the template names of the physics components.
#include "engine/physics/collider.h"
#include "engine/physics/contacts.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/register.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
