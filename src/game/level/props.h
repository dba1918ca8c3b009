#pragma once
// Scene props of the level templates, needing no game state:
//   BarrierSwitch    lifts its arm while the car waits in its trigger ("stick": node path,
//                    "openSpeed": degrees per second); the arm stops at -80 degrees and
//                    stays open until the barrier is activated again.
//   ResetNode        puts its node back to the world pose it had at creation on every
//                    activation (a level shown again from the pool).
//   ShadowTarget     moves its node and all descendants to the "CastShadow" render layer on
//                    every activation.
//   GroundTilingFix  at start, tiles its mesh's texture by "maxTiling" × the world scale's
//                    x and z, so the ground texture keeps its size on a larger ground.
//   View             turns its node toward "Target" (node path) every frame, world up.
//   LightBar         flashes a light bar: the lamps below "red" and "blue" (node paths)
//                    glow in turn, each for half of "period" seconds of game time, while the
//                    other is dimmed to "dim" times its glow and colour, so that it also
//                    looks dark in sunlight (the police car's roof bar).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"

namespace game {

// Moves `node` and its descendants to the "CastShadow" render layer.
void MoveToShadowLayer(engine::Node& node);

// Whether `body` is the driven car: its node carries the entity logic registered as
// "VehicleEntity" with the game's entity component.
bool IsVehicleBody(const engine::Rigidbody& body);

class BarrierSwitch : public engine::Component {
  public:
    static constexpr float maxOpenAngle = -80.f;  // degrees about the arm's own z axis

    std::string stick;       // node path of the arm
    float openSpeed = 10.f;  // degrees per second

    engine::Node* Stick() const { return stickNode.lock().get(); }
    // The arm's local z angle in (-180, 180] degrees: 0 closed, down to -80 open; 0 without
    // an arm.
    float ArmAngle() const;

    void on_trigger_stay(engine::Collider& other) override;

  protected:
    void on_created() override;
    void on_enable() override;

  private:
    engine::NodeRef stickNode;
    uint64_t lastStep = UINT64_MAX;  // the physics step the arm last turned in
};

class ResetNode : public engine::Component {
  public:
    engine::Vec3 initPos{0, 0, 0};
    engine::Quat initRot{1, 0, 0, 0};

  protected:
    void on_created() override;
    void on_enable() override;
};

class ShadowTarget : public engine::Component {
  protected:
    void on_enable() override { MoveToShadowLayer(node()); }
};

class GroundTilingFix : public engine::Component {
  public:
    float maxTiling = 1.f;

  protected:
    void on_start() override;
};

class View : public engine::Component {
  public:
    std::string Target;  // node path

  protected:
    void on_start() override;
    void on_update() override;

  private:
    engine::NodeRef target;
};

class LightBar : public engine::Component {
  public:
    std::string red, blue;  // node paths of the two lamps
    float period = 0.5f;    // seconds of one red-and-blue cycle
    float dim = 0.25f;      // the unlit lamp's share of its glow and colour

    // Whether the red lamp glows at game time `seconds` (the blue one glows otherwise).
    static bool RedLit(double seconds, float period);

  protected:
    void on_start() override;
    void on_update() override;

  private:
    struct Lamp {
        engine::NodeRef node;  // a renderer's node below a lamp
        engine::Color glow;    // its emission as the model made it
        engine::Color colour;  // its base colour as the model made it
        bool red = false;
    };
    void Collect(const std::string& path, bool isRed);
    static constexpr int kLookups = 30;  // frames the lamps are looked for
    std::vector<Lamp> lamps;
    int lookups = 0;  // frames looked so far; -1 once given up
};

}  // namespace game
