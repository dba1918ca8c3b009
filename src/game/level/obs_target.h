#pragma once
// Obstacles: ObsTarget marks an object that hurts the car. A collider counts as an obstacle
// when its own node or its direct parent carries an ObsTarget (FindObsTarget). On a damaging
// collision the car calls CollisionEffect with the contact point it was told about: the
// obstacle's first child wobbles (unless the obstacle has its own rigid body or a wobble is
// still running) and "Effect/Hit_SmokePuff" puffs at the point, bigger for a harder hit.
//
// Two obstacles move, both stepped with the physics update (fixed-clock tweens owned by the
// component):
//   MoveObsTarget  shuttles start -> end -> start, one pass taking distance / moveSpeed
//                  seconds, linear, facing along its travel.
//   UpDownObs      its child "UpDown" sinks to local height -0.95 and rises again.
//
// Template fields: "hitAnim" (bool); MoveObsTarget "startPoint", "endPoint" (node paths,
// "../A" relative to the obstacle or from the roots) and "moveSpeed" (units per second);
// UpDownObs "upDownDuration", "topStopTime", "bottomStopTime", "delayTime" (seconds).
#include <string>

#include "platform/engine.h"
#include "platform/physics.h"

namespace game {

class ObsTarget : public engine::Component {
  public:
    // Wobble strength, degrees per unit of normal: a car without a rigid body hits with
    // kFixedStrength; a body hits with kMinStrength..kMaxStrength by mass × point speed.
    static constexpr float kFixedStrength = 10.f;
    static constexpr float kMinStrength = 5.f;
    static constexpr float kMaxStrength = 15.f;
    static constexpr float kImpulseForMaxStrength = 2000.f;  // kg·m/s
    static constexpr float kWobbleHalfSeconds = 0.2f;
    static constexpr float kSmokeScale = 5.f;        // the puff of the hardest hit
    static constexpr float kSoftSmokeShare = 0.45f;  // of kSmokeScale for the softest

    // The puff's scale for a hit of `hitStrength` (0 softest .. 1 hardest, clamped).
    static float SmokeScale(float hitStrength);

    // Whether the obstacle wobbles when hit; cleared for good on one with its own body.
    bool hitAnim = true;

    // The first child, the part that wobbles; null for an obstacle without children.
    engine::Node* GraphicsNode() const { return graphicsNode.lock().get(); }

    // `contact` as the car received it: this_collider is the car's collider, point and
    // normal are world values; `hitStrength` (0..1) how hard the hit was.
    virtual void CollisionEffect(const engine::ContactPoint& contact, float hitStrength = 1);

  protected:
    void on_enable() override;
    void on_destroy() override;

  private:
    engine::NodeRef graphicsNode;
};

// The ObsTarget on the collider's own node or on its direct parent; null when neither has one.
ObsTarget* FindObsTarget(const engine::Collider& collider);

class MoveObsTarget : public ObsTarget {
  public:
    std::string startPoint;  // node paths, resolved at start
    std::string endPoint;
    float moveSpeed = 10.f;

  protected:
    void on_start() override;
};

class UpDownObs : public ObsTarget {
  public:
    static constexpr float kBottomHeight = -0.95f;

    float upDownDuration = 1.f;
    float topStopTime = 1.f;
    float bottomStopTime = 2.f;
    float delayTime = 0.f;

    engine::Node* UpDownTrans() const { return upDownTrans.lock().get(); }

  protected:
    void on_created() override;
    void on_enable() override;
    void on_disable() override;

  private:
    engine::NodeRef upDownTrans;
};

}  // namespace game
