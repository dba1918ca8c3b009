#pragma once
// The mesh-deformation-on-impact component: dents a renderer's mesh near a contact point by
// an amount from the impact speed, clamped, and repairs it.
#include "engine/render/mesh_deformation.h"
