#pragma once
// CameraFollower: sits on the game's main 3D camera and chases a target (the car) from
// behind and above. Yaw, height and distance are smoothed separately, each by a rate per
// second of game time, so the view swings about gently when the car turns. A second,
// shadow camera hovers straight above the target at a fixed world height.
//
// There is one follower per process: it becomes Instance() when its object is created and
// stops being it when destroyed. It moves the cameras in its late update, after every
// per-frame update has moved the target. Without a target nothing moves.
//
// Template name "CameraFollower"; fields "shadowCam" (node path, see
// engine::resolve_node_path), "distance", "height", "offsetAngle", "shadowCamHeight",
// "heightDamping", "lookAtHeight", "rotationSnapTime", "distanceSnapTime".
#include <string>

#include "platform/engine.h"

namespace game {

class CameraFollower : public engine::Component {
  public:
    // The chase moves only what is seen: a session that draws nothing leaves the cameras.
    CameraFollower() { set_draw_only(); }
    // Limits of the HUD's drag pad (metres).
    static constexpr float MinCamDistance = 1;
    static constexpr float MaxCamDistance = 18;
    static constexpr float MinCamHeight = 8;
    static constexpr float MaxCamHeight = 30;

    // The one follower; null while there is none.
    static CameraFollower* Instance() { return sInstance; }

    // Stores the four values as given (no clamping). A null target leaves the camera where
    // it is; the smoothed values carry over, so a new target is approached smoothly.
    void SetTarget(engine::Node* target, float distance, float height, float offsetAngle);
    // The target while it lives (null once it is destroyed, even before it is freed).
    engine::Node* Target() const;

    // Wanted horizontal distance behind the target; writing clamps to [1, 18].
    float CamDistance() const { return distance; }
    void SetCamDistance(float value);
    // Wanted height above the target; writing clamps to [8, 30].
    float CamHeight() const { return height; }
    void SetCamHeight(float value);

    // The shadow camera (null when the path names no node).
    engine::Node* ShadowCam();

    // A short shake of the view, as after a hit: the camera swings up to `strength` metres
    // across its view, fading to nothing over `seconds` of game time. A weaker shake does
    // not cut short a stronger one still running. Applied only while following a target.
    void Shake(float strength, float seconds);
    // The offset the shake adds to the camera now (world metres); zero when none runs.
    engine::Vec3 ShakeOffset() const { return mShakeOffset; }

    // Settable in templates and scenes.
    std::string shadowCamPath;
    engine::NodeRef target;
    float distance = 17.25f;     // metres; CamDistance
    float height = 12.65f;       // metres; CamHeight
    float offsetAngle = 180;     // degrees added to the target's yaw
    float shadowCamHeight = 30;  // world height of the shadow camera, metres
    float heightDamping = 5;     // height smoothing rate, per second
    float lookAtHeight = 0;      // metres above the target's origin looked at
    float rotationSnapTime = 5;  // yaw smoothing rate, per second
    float distanceSnapTime = 5;  // distance smoothing rate, per second

    // Working state, readable for tests and tools.
    engine::Vec3 lookAtVector{0, 0, 0};
    float usedDistance = 0;
    float wantedRotationAngle = 0, currentRotationAngle = 0;  // degrees
    float wantedHeight = 0, currentHeight = 0;                // world heights, metres
    engine::Vec3 wantedPosition{0, 0, 0};

  protected:
    void on_created() override;
    void on_start() override;
    void on_late_update() override;
    void on_destroy() override;

  private:
    // One smoothing step of `dt` game seconds toward the target.
    void Follow(engine::Node& followed, float dt);

    // Advances the shake by `dt` game seconds and returns its offset in the camera's frame.
    engine::Vec3 StepShake(float dt);

    static CameraFollower* sInstance;
    engine::NodeRef mShadowCam;
    float mShakeStrength = 0, mShakeSeconds = 0, mShakeTime = 0;
    engine::Vec3 mShakeOffset{0, 0, 0};
};

// Registers "CameraFollower" with its template fields.
void RegisterCameraFollower(engine::ComponentRegistry& registry);

}  // namespace game
