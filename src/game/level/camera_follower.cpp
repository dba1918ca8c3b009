/*
 * Once per late update the followed node's position and yaw go in and a camera placement comes
 * out: Target() drops dead nodes, then Follow() eases yaw, height and distance, aims, and adds the
 * offset from StepShake(). Yaw and height are read back from the camera's own transform each time,
 * so anything else that moves the camera shifts the start of the next step. Distance and shake
 * progress are kept in members, and Shake() only sets up the latter.
 */
#include "game/level/camera_follower.h"

#include <algorithm>
#include <cmath>

#include "platform/ui.h"

namespace game {

CameraFollower* CameraFollower::sInstance = nullptr;

namespace {

float Clamp01(float t) {
    return std::clamp(t, 0.0f, 1.0f);
}

// Interpolates angles in degrees the shorter way across the 0/360 seam.
float LerpAngle(float from, float to, float t) {
    return from + engine::delta_angle(from, to) * Clamp01(t);
}

float Lerp(float from, float to, float t) {
    return from + (to - from) * Clamp01(t);
}

}  // namespace

void CameraFollower::on_created() {
    if (sInstance && sInstance != this)
        engine::log_warning("CameraFollower: a second follower replaces the first");
    sInstance = this;
}

void CameraFollower::on_destroy() {
    // A follower that was already replaced must leave its successor's pointer alone.
    if (sInstance == this) sInstance = nullptr;
}

void CameraFollower::on_start() {
    // Taken once at start, so a later change of lookAtHeight does not reach the aim by itself.
    lookAtVector = {0, lookAtHeight, 0};
}

void CameraFollower::SetTarget(engine::Node* newTarget, float newDistance, float newHeight,
                               float newOffsetAngle) {
    target = newTarget ? newTarget->ref() : engine::NodeRef();
    distance = newDistance;
    height = newHeight;
    offsetAngle = newOffsetAngle;
}

engine::Node* CameraFollower::Target() const {
    auto followed = target.lock();
    return followed && !followed->is_destroyed() ? followed.get() : nullptr;
}

void CameraFollower::SetCamDistance(float value) {
    distance = std::clamp(value, MinCamDistance, MaxCamDistance);
}

void CameraFollower::SetCamHeight(float value) {
    height = std::clamp(value, MinCamHeight, MaxCamHeight);
}

engine::Node* CameraFollower::ShadowCam() {
    // The found node is cached and looked up again only after it dies; a failed lookup is not
    // cached and repeats on the next call.
    if (auto cam = mShadowCam.lock(); cam && !cam->is_destroyed()) return cam.get();
    if (shadowCamPath.empty()) return nullptr;
    engine::Node* found = engine::resolve_node_path(node(), shadowCamPath);
    if (found) mShadowCam = found->ref();
    return found;
}

void CameraFollower::on_late_update() {
    if (engine::Node* followed = Target()) Follow(*followed, world().time().delta_time);
}

void CameraFollower::Follow(engine::Node& followed, float dt) {
    engine::Node& cam = node();
    const engine::Vec3 targetPos = followed.position();
    // The chase carries on from where it put the camera, not from the shaken place.
    if (mShakeOffset != engine::Vec3(0)) cam.set_position(cam.position() - mShakeOffset);

    wantedHeight = targetPos.y + height;
    currentHeight = cam.position().y;
    wantedRotationAngle = followed.euler_angles().y + offsetAngle;
    currentRotationAngle = cam.euler_angles().y;

    // The step is rate times dt, capped at 1: at rate 5 and dt 0.02 a tenth of the remaining angle
    // goes, and from dt 0.2 up the camera lands on the wanted yaw instead of passing it.
    currentRotationAngle =
        LerpAngle(currentRotationAngle, wantedRotationAngle, rotationSnapTime * dt);
    currentHeight = Lerp(currentHeight, wantedHeight, heightDamping * dt);
    // usedDistance begins at 0, so the first chase starts above the target and backs away.
    usedDistance = Lerp(usedDistance, distance, distanceSnapTime * dt);

    const engine::Quat yaw = engine::quat_from_euler({0, currentRotationAngle, 0});
    wantedPosition = engine::Vec3(targetPos.x, currentHeight, targetPos.z) +
                     yaw * engine::Vec3(0, 0, -usedDistance);
    cam.set_position(wantedPosition);
    cam.look_at(targetPos + lookAtVector);
    // The shake moves the camera across its view without turning it, after the aim.
    const engine::Vec3 shake = StepShake(dt);
    mShakeOffset = cam.right() * shake.x + cam.up() * shake.y;
    if (shake != engine::Vec3(0)) cam.set_position(wantedPosition + mShakeOffset);

    if (engine::Node* shadow = ShadowCam())
        shadow->set_position({targetPos.x, shadowCamHeight, targetPos.z});
}

void CameraFollower::Shake(float strength, float seconds) {
    if (strength <= 0 || seconds <= 0) return;
    // Before the first shake both times are 0, and this test keeps the division below from being
    // 0/0. A shake of strength 1 over 2 seconds has 0.75 left at 0.5 seconds, so a new 0.5 is
    // ignored and a new 0.75 takes over.
    const bool running = mShakeTime < mShakeSeconds;
    const float left = running ? mShakeStrength * (1 - mShakeTime / mShakeSeconds) : 0.f;
    if (strength < left) return;
    mShakeStrength = strength;
    mShakeSeconds = seconds;
    mShakeTime = 0;
}

engine::Vec3 CameraFollower::StepShake(float dt) {
    if (mShakeTime >= mShakeSeconds) return engine::Vec3(0);
    mShakeTime += dt;
    // Tested again after the advance, since past the end the fade would turn negative and the
    // shake would swell again.
    if (mShakeTime >= mShakeSeconds) return engine::Vec3(0);
    // Two unrelated wobbles (about 9 and 12 swings a second) so that the view does not
    // just slide back and forth along one line; the same every run.
    const float fade = 1 - mShakeTime / mShakeSeconds;
    const float a = mShakeStrength * fade;
    return {a * std::sin(mShakeTime * 57.f), a * 0.7f * std::sin(mShakeTime * 75.f + 1.3f), 0};
}

void RegisterCameraFollower(engine::ComponentRegistry& registry) {
    registry.add<CameraFollower>("CameraFollower")
        .field("shadowCam", &CameraFollower::shadowCamPath)
        .field("distance", &CameraFollower::distance)
        .field("height", &CameraFollower::height)
        .field("offsetAngle", &CameraFollower::offsetAngle)
        .field("shadowCamHeight", &CameraFollower::shadowCamHeight)
        .field("heightDamping", &CameraFollower::heightDamping)
        .field("lookAtHeight", &CameraFollower::lookAtHeight)
        .field("rotationSnapTime", &CameraFollower::rotationSnapTime)
        .field("distanceSnapTime", &CameraFollower::distanceSnapTime);
}

}  // namespace game
