#pragma once
// The engine's world renderers as the game may use it: materials, meshes, models, sprites,
// 3D text, particle systems, lines and the shared pictures of materials.
#include "engine/render/billboard.h"
#include "engine/render/line_renderer.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/model.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite.h"
#include "engine/render/text_mesh.h"
#include "engine/render/texture_cache.h"
