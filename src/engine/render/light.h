#pragma once
// The directional light: it shines along its node's forward axis. The lit shader adds a
// hemisphere ambient to the diffuse term colour x intensity x max(0, n.l): `ambient` from
// the sky on faces turned up, `ground_ambient` on faces turned down, blended between (with
// no ground colour set, 70% of `ambient`: a touch of sky light keeps faces apart). With `shadows`,
// meshes on the "CastShadow" layer are drawn into a shadow map that lit meshes sample with soft
// (PCF) edges. The shadow map covers either a shadow camera's view (a Camera with
// `shadow_map` set: an orthographic camera the game keeps above the car) or, with none, the
// casters' bounds seen along the light.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Light : public Component {
  public:
    Color color{1.0f, 0.97f, 0.92f, 1};
    float intensity = 0.75f;
    Color ambient{0.50f, 0.53f, 0.60f, 1};  // added to every lit surface
    bool has_ground_ambient = false;        // set with `ground_ambient`
    Color ground_ambient{0.35f, 0.37f, 0.42f, 1};
    bool shadows = true;
    float shadow_strength = 0.55f;  // 0: no darkening, 1: shadowed surfaces get ambient only
    int shadow_resolution = 1024;   // pixels on each side of the shadow map
    float shadow_bias = 0.002f;     // depth units; raises it when surfaces self-shadow

    // The direction light travels in, world (unit).
    Vec3 direction() const;
    // The ambient of faces turned straight down.
    Color ground() const {
        return has_ground_ambient ? ground_ambient
                                  : Color(ambient.r * 0.7f, ambient.g * 0.7f, ambient.b * 0.7f, 1);
    }
};

}  // namespace engine
