#pragma once
// The directional light: it shines along its node's forward axis. The lit shader adds
// `ambient` to the diffuse term colour x intensity x max(0, n.l). With `shadows`, meshes on
// the "CastShadow" layer are drawn into a shadow map that lit meshes sample with soft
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
    bool shadows = true;
    float shadow_strength = 0.55f;  // 0: no darkening, 1: shadowed surfaces get ambient only
    int shadow_resolution = 1024;   // pixels on each side of the shadow map
    float shadow_bias = 0.002f;     // depth units; raises it when surfaces self-shadow

    // The direction light travels in, world (unit).
    Vec3 direction() const;
};

}  // namespace engine
