#pragma once
// VehicleEntity: the player's car in a level and in the menu's preview.
//
// The car template carries "Graphics" with "Wheels" (one child per wheel, front wheels
// first) and "Body" (the mesh that dents); it may carry "WheelColliders" (one node per
// wheel, same order), "SmokeNode" and "TrailNodes". At its first show the wheel physics is
// built from the wheel graphics; at every show mass, suspension and handling come from the
// "CarData" parameter (a const CarTable*, a row of the loaded car table). The tail lamps,
// the renderers below "Graphics/Lights/TailLight*", glow kBrakeLightGlow times brighter
// while the car brakes under control (stick released, or held against the motion).
//
// Input reaches the car only as a CarControl (stick horizontal and vertical, -1..1): the
// level calls UpdateController() once per fixed (physics) step, which reads the joystick's
// named axes ("Steer.Horizontal", "Steer.Vertical") that a finger, the keyboard, a gamepad,
// the autopilot or a replay feed alike; Drive() takes a control filled by anyone else.
// A feeder that wants a new value for every step (an autopilot, a replay) sets the axes in
// a Phase::FixedPhysics system: those run before the component fixed updates of the step.
//
// Without control, and at every show, the car stands parked: no motor, full brake, the front
// wheels straight (so a car handed back by the pool or left at a level's end does not keep
// its last lock).
//
// Reports: OnDamgeTrigger(entity id, point) for a damaging collision with an ObsTarget
// (relative speed >= 1 m/s, at most one per damageInterval seconds of real time) and for
// being stuck (stick held 3 s of game time without moving 0.1 m); OnParkedTrigger() while
// the car stands well in the target lot and the lot is full. Both only while CanControl.
//
// Needs GF's Entity (trails, pop emoji), Sound (engine and crash sounds) and BuiltinView
// (the joystick); without one of them the matching part quietly does nothing.
//
// Lifetimes: whoever sets the two callbacks makes them safe to call after it is gone (the
// level binds them with engine::while_alive) and clears them when it lets the car go. The
// car itself, destroyed without a hide, stops its engine loops and its pending start and
// hides the joystick it showed.
#include <array>
#include <functional>
#include <vector>

#include "game/data/car_table.h"
#include "game/level/entity_base.h"
#include "platform/engine.h"
#include "platform/mesh_deformation.h"
#include "platform/physics.h"
#include "platform/tween.h"

namespace game {

class ParkingLot;

// One frame's driving input: the stick as (horizontal, vertical), each -1..1.
struct CarControl {
    float horizontal = 0;  // + right
    float vertical = 0;    // + forward
    // The named axes of the joystick `joystickName` ("Steer" reads "Steer.Horizontal").
    static CarControl FromJoystick(const engine::Input& input, std::string_view joystickName);
};

class VehicleEntity : public EntityBase {
  public:
    using DamageCallback = std::function<void(int entityId, const engine::Vec3& point)>;
    using ParkedCallback = std::function<void()>;

    static constexpr float kStuckCheckSeconds = 3.f;  // canotMoveMaxCd
    static constexpr float kStuckDistance = 0.1f;     // metres the car must move per check
    static constexpr float kMinDamageSpeed = 1.f;     // m/s of relative speed
    static constexpr float kEngineStartDelay = 1.f;   // game seconds after control is given
    static constexpr float kSoundFade = 0.5f;         // seconds of the engine loops' fade-out
    static constexpr float kBrakeLightGlow = 3.5f;    // tail lamps' emission while braking
    // A damaging hit shakes the view: from kMinShake metres at kMinDamageSpeed up to
    // kMaxShake at kHardHitSpeed m/s and above, for kShakeSeconds of game time.
    static constexpr float kMinShake = 0.08f, kMaxShake = 0.35f;
    static constexpr float kHardHitSpeed = 8.f;
    static constexpr float kShakeSeconds = 0.35f;
    // How hard a hit at `speed` m/s of relative speed is: 0 at kMinDamageSpeed, 1 from
    // kHardHitSpeed.
    static float HitStrength(float speed);
    // The tyres leave marks only while they skid: sliding sideways faster than kSkidSlip
    // m/s, or braking hard (the full brake) while still doing more than kSkidBrakeSpeed m/s.
    static constexpr float kSkidSlip = 1.5f;
    static constexpr float kSkidBrakeSpeed = 4.f;
    // `lateral` and `forward`: the car's velocity across and along its heading, m/s.
    static bool IsSkidding(float lateral, float forward, bool fullBrake);
    // Whether the wheel trails draw marks now.
    bool Skidding() const { return mSkidding; }

    // Entity hooks ------------------------------------------------------------------
    void OnInit(const fw::UserData& userData) override;
    void OnShow(const fw::UserData& userData) override;
    void OnHide(bool isShutdown, const fw::UserData& userData) override;
    void OnAttached(fw::EntityLogic& child, engine::Node& parentTransform,
                    const fw::UserData& userData) override;

    // Properties ----------------------------------------------------------------------
    bool CanControl() const { return mCanControl; }
    void SetCanControl(bool canControl);
    int ImpactLevel() const { return mImpactLevel; }
    // 1..3 (clamped): the body's hardness becomes impactPowerArr[level - 1].
    void SetImpactLevel(int level);
    int Hp() const { return curHp; }
    void SetHp(int hp);  // clamped to [0, row Hp]
    bool PlayIdleSound() const { return mPlayIdleSound; }
    // Picks the engine loop ("idle.wav" when true, "moving.wav" otherwise) once the engine
    // has started.
    void SetPlayIdleSound(bool idle);
    const CarTable* CarData() const { return mCarData; }
    bool BrakeLightsOn() const { return mBrakeLightsOn; }

    // The driving step from the joystick, once per fixed step (a fixed step of game time).
    void UpdateController();
    // The driving step from any control, with `seconds` of game time since the last one.
    void Drive(const CarControl& control, float seconds);

    DamageCallback OnDamgeTrigger;
    ParkedCallback OnParkedTrigger;

    // State, readable for the level, the HUD and tests ------------------------------------
    std::vector<engine::NodeRef> wheels;            // the visual wheels, in order
    std::vector<engine::WheelCollider*> wheelCols;  // same order; the first two steer
    int idleSoundId = 0, movingSoundId = 0;         // 0 = not playing
    bool isEngineStart = false;
    engine::Vec2 steerDir{1, 1};
    float motorPower = 0;
    engine::Rigidbody* rbody = nullptr;
    engine::NodeRef smokeNode, trailRootNode;
    int curHp = 0;
    float damageInterval = 1.f;  // real seconds between two damaging collisions
    float brakePower = 0;
    float maxSteerAngle = 0;  // degrees
    float curBrakePower = 0, curMotorPower = 0, curSteerAngle = 0;
    float carSpeed = 0;  // km/h
    float canotMoveMaxCd = kStuckCheckSeconds;
    float cannotMoveTime = 0;
    engine::Vec3 lastFrameCarPos{0, 0, 0};
    engine::MeshDeformation* carImpact = nullptr;
    std::array<float, 3> impactPowerArr{0.2f, 0.4f, 100.f};

    // Physics notifications (the car's rigid body is on this node) ----------------------
    void on_collision_enter(const engine::Collision& collision) override;
    void on_trigger_stay(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;

  protected:
    void on_destroy() override;

  private:
    void BuildWheels();
    void BuildTrailNodes(engine::Node& graphics, engine::Node& wheelsNode);
    void ApplyCarData();
    void ShowTrails();
    void ReportDamage(const engine::Vec3& point);
    // The contact point as the UI camera sees it (the same viewport point and depth).
    engine::Vec3 ToUIWorldPoint(const engine::Vec3& worldPoint) const;
    void StopEngineLoops(float fade);
    void ApplyWheels();
    // Switches the wheel trails' marks on or off.
    void SetSkidding(bool skidding);
    // Whether an entity attached at `point` is one of the wheel trails (below "TrailNodes").
    bool IsWheelTrail(const engine::Node& point) const;
    // No motor, full brake, front wheels straight (the physics wheels and the visual ones):
    // how a car stands when nobody drives it.
    void Park();
    void FindBrakeLights(engine::Node& graphics);
    void SetBrakeLights(bool on);
    static ParkingLot* TargetLotOf(engine::Collider& other);

    const CarTable* mCarData = nullptr;
    bool mCanControl = false;
    int mImpactLevel = 3;
    bool mPlayIdleSound = false;
    bool mBuilt = false;
    bool mSkidding = false;
    // Real time of the last damaging collision; none yet at show (so a hit in the first
    // second of the run still counts).
    double lastDamgeTime = 0;
    bool mHasDamaged = false;
    // The tail lamps and the emission each has when not braking.
    std::vector<std::pair<engine::MeshRenderer*, engine::Color>> mBrakeLights;
    bool mBrakeLightsOn = false;
    tween::Tween mEngineStart;            // the pending 1-second start of the engine loops
    uint64_t mLastParkStep = UINT64_MAX;  // physics step of the last lot update
};

// Registers VehicleEntity under the name the car table's CtrlLogic column uses.
void RegisterVehicleEntity(fw::EntityLogicRegistry& registry);

}  // namespace game
