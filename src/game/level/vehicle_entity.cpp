/*
 * Runs a drivable car from its first show to its hide or destruction. The wheel colliders, trail
 * points and tail lamp list are built once from the graphics nodes, and every show then resets the
 * run's state, applies the car row and parks the car. Under control, Drive turns the stick into
 * motor, brake and steering values, held in the cur* fields, which ApplyWheels writes to the
 * colliders before posing the visual wheels from them. Collisions and triggers become damage and
 * parked reports, sent through two callbacks. OnInit has to come before OnShow, which relies on
 * the colliders, trail points and dent component it sets up.
 */
#include "game/level/vehicle_entity.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "game/ads/builtin_view_component.h"
#include "game/core/const.h"
#include "game/core/gf.h"
#include "game/core/sound_extension.h"
#include "game/core/utility_ext.h"
#include "game/level/camera_follower.h"
#include "game/level/entity_extension.h"
#include "game/level/obs_target.h"
#include "game/level/parking_lot.h"
#include "game/level/sample_entity.h"
#include "platform/render.h"
#include "platform/trail.h"

namespace game {

namespace {

constexpr float kMsToKmh = 3.6f;
constexpr float kDamperShare = 0.2f;     // damper = 0.2 × spring
constexpr float kTargetPosition = 0.5f;  // the wheels rest at the middle of their travel
constexpr float kTrailLift = 0.1f;       // metres the wheel trails float above the ground
constexpr float kEmojiRise = 1.f;        // units the heart-break emoji rises
constexpr float kEmojiSeconds = 2.f;
constexpr const char* kEmoji = "EmojiHeartBreak";
constexpr const char* kCastShadowLayer = "CastShadow";

// The mesh bounds of the first mesh renderer at or below `node`, in `node`'s frame.
engine::Bounds MeshBoundsIn(const engine::Node& node) {
    // Without a renderer or mesh the result is a default Bounds, so callers must cope with a size
    // that gives no usable radius.
    auto* r = node.get_component_in_children<engine::MeshRenderer>(true);
    if (!r || !r->mesh) return {};
    engine::Bounds b = r->mesh->bounds;
    if (b.empty()) {
        // The bounds are recalculated on a copy, because the mesh may be shared with other
        // renderers and this function only reads.
        engine::Mesh copy = *r->mesh;
        copy.recalculate_bounds();
        b = copy.bounds;
    }
    if (&r->node() == &node) return b;
    // Goes from the renderer's frame to world space and then into `node`'s frame, so scales and
    // offsets between the two are included while `node`'s own scale is not.
    return b.transformed(glm::inverse(node.world_matrix()) * r->node().world_matrix());
}

void CopyLocalPose(const engine::Node& from, engine::Node& to, bool scale) {
    to.set_local_position(from.local_position());
    to.set_local_rotation(from.local_rotation());
    if (scale) to.set_local_scale(from.local_scale());
}

}  // namespace

namespace {

// The stick's axis "<stick><suffix>", its name put together on the stack: it is read every
// fixed step, and a name as long as "Steer.Horizontal" would otherwise take an allocation.
float StickAxis(const engine::Input& input, std::string_view stick, std::string_view suffix) {
    std::array<char, 64> name;
    // "Steer" with ".Horizontal" makes 16 characters and fits the buffer; only a joined name above
    // 64 takes the allocating path, with the same result.
    if (stick.size() + suffix.size() > name.size())
        return input.axis(std::string(stick).append(suffix));
    char* end =
        std::copy(suffix.begin(), suffix.end(), std::copy(stick.begin(), stick.end(), name.data()));
    return input.axis(std::string_view(name.data(), static_cast<size_t>(end - name.data())));
}

}  // namespace

CarControl CarControl::FromJoystick(const engine::Input& input, std::string_view joystickName) {
    // The axes can be fed by several sources, so the values are clamped here: an axis at 1.3
    // drives like 1.
    return {std::clamp(StickAxis(input, joystickName, ".Horizontal"), -1.f, 1.f),
            std::clamp(StickAxis(input, joystickName, ".Vertical"), -1.f, 1.f)};
}

// Creation ---------------------------------------------------------------------------------

void VehicleEntity::OnInit(const fw::UserData&) {
    // Guards against a second build, which would collect the wheels anew and read the lamps' idle
    // colours after braking may have changed them.
    if (!mBuilt) BuildWheels();
}

void VehicleEntity::BuildWheels() {
    // Set before the checks below, so an incomplete template logs its error once and is not tried
    // again. Such a car keeps empty wheel lists and a null carImpact, which Drive, SetImpactLevel
    // and the collision handler test for.
    mBuilt = true;
    steerDir = {1, 1};
    engine::Node* graphics = node().find_child("Graphics");
    engine::Node* wheelsNode = graphics ? graphics->find_child("Wheels") : nullptr;
    if (!graphics || !wheelsNode || !graphics->find_child("Body")) {
        engine::log_error("VehicleEntity '" + node().name() +
                          "': the car needs \"Graphics\" with \"Wheels\" and \"Body\".");
        return;
    }
    engine::Node* colliders = graphics->find_child("WheelColliders");
    if (!colliders) {
        colliders = &world().create_node("WheelColliders", graphics);
        // The new parent takes the scale of "Wheels" too, so that a wheel's local pose means the
        // same place under either parent.
        CopyLocalPose(*wheelsNode, *colliders, true);
        for (engine::Node* w : wheelsNode->children()) {
            engine::Node& c = world().create_node(w->name(), colliders);
            CopyLocalPose(*w, c, false);
        }
    }
    if (engine::Node* smoke = graphics->find_child("SmokeNode")) smokeNode = smoke->ref();
    BuildTrailNodes(*graphics, *wheelsNode);
    // Has to run before the first SetBrakeLights, since it records the unbraked emission that
    // every later change starts from.
    FindBrakeLights(*graphics);

    const std::vector<engine::Node*> visual = wheelsNode->children();
    // The first wheel's mesh height stands for all wheels: a height of 0.7 gives a radius of 0.35.
    // If no radius above 0 comes out, the colliders keep the one they have.
    const float radius = visual.empty() ? 0.f : 0.5f * MeshBoundsIn(*visual[0]).size().y;
    wheels.clear();
    wheelCols.clear();
    for (size_t i = 0; i < visual.size(); ++i) {
        // Slots and visual wheels are matched by index, not by name. A template with fewer slots
        // than wheels gets the rest created here, and each slot is then moved onto its wheel,
        // whatever pose the template gave it.
        engine::Node* slot = colliders->child(i);
        if (!slot) slot = &world().create_node(visual[i]->name(), colliders);
        CopyLocalPose(*visual[i], *slot, true);
        auto& wheel = slot->get_or_add_component<engine::WheelCollider>();
        if (radius > 0) wheel.radius = radius;
        // Both lists grow together, so index i is the same wheel in each; ApplyWheels depends on
        // that.
        wheels.push_back(visual[i]->ref());
        wheelCols.push_back(&wheel);
    }

    carImpact = &node().get_or_add_component<engine::MeshDeformation>();
    if (engine::Node* body = graphics->find_child("Body"))
        carImpact->set_target(body->get_component<engine::MeshRenderer>());
    carImpact->hardness = impactPowerArr[2];
    carImpact->max_radius = 0;
    carImpact->max_vertex_movement = 0;
}

void VehicleEntity::BuildTrailNodes(engine::Node& graphics, engine::Node& wheelsNode) {
    // Trail points made in the template are taken as they are, without being moved to the wheels.
    if (engine::Node* existing = graphics.find_child("TrailNodes")) {
        trailRootNode = existing->ref();
        return;
    }
    engine::Node& root = world().create_node("TrailNodes", &graphics);
    CopyLocalPose(wheelsNode, root, false);
    trailRootNode = root.ref();
    // The trails run along the ground: from each wheel's centre down by its world radius,
    // lifted a little so they do not flicker into the road.
    float down = 0;
    // Without a wheel mesh `down` stays 0 and the trail points sit at the wheel centres.
    if (auto* r = wheelsNode.get_component_in_children<engine::MeshRenderer>(true); r && r->mesh) {
        const engine::Bounds world_bounds = r->mesh->bounds.transformed(r->node().world_matrix());
        down = r->node().lossy_scale().y * world_bounds.size().y * 0.5f - kTrailLift;
    }
    for (engine::Node* w : wheelsNode.children()) {
        engine::Node& t = world().create_node(w->name(), &root);
        t.set_position(w->position() - engine::kUp * down);
        t.set_rotation(w->rotation());
    }
}

void VehicleEntity::FindBrakeLights(engine::Node& graphics) {
    mBrakeLights.clear();
    engine::Node* lights = graphics.find_child("Lights");
    if (!lights) return;
    for (engine::Node* lamp : lights->children()) {
        // rfind from position 0 is a prefix test: "TailLightLeft" passes, "LeftTailLight" does
        // not.
        if (lamp->name().rfind("TailLight", 0) != 0) continue;
        for (auto* r : lamp->get_components_in_children<engine::MeshRenderer>(true)) {
            const engine::MaterialPtr& shared = r->shared_material();
            // A lamp without a material or emission colour counts as black, and black stays black
            // when multiplied, so it does not light up on braking.
            const engine::Color idle = shared ? shared->get_color("_EmissionColor", {0, 0, 0, 1})
                                              : engine::Color(0, 0, 0, 1);
            mBrakeLights.emplace_back(r, idle);
        }
    }
}

// The colour is computed from the stored idle emission, not from the current one, so repeated
// braking cannot make it drift: 0.2 becomes 0.7 while braking and 0.2 again afterwards. Drive
// calls this every step, and the early return leaves the materials alone until the state changes.
void VehicleEntity::SetBrakeLights(bool on) {
    if (on == mBrakeLightsOn) return;
    mBrakeLightsOn = on;
    const float glow = on ? kBrakeLightGlow : 1.f;
    for (auto& [renderer, idle] : mBrakeLights)
        renderer->material().set_color(
            "_EmissionColor", engine::Color(idle.r * glow, idle.g * glow, idle.b * glow, 1));
}

// Show and hide -----------------------------------------------------------------------------

void VehicleEntity::OnShow(const fw::UserData& userData) {
    EntityBase::OnShow(userData);
    const int castShadow = world().layers().index(kCastShadowLayer);
    // A project without this layer gives a negative index, and the car then keeps the layers it
    // has.
    if (castShadow >= 0) node().set_layer_recursive(castShadow);

    // Clearing the ids does not stop a loop. OnHide must have stopped them already, or a loop
    // still playing could no longer be reached.
    idleSoundId = movingSoundId = 0;
    mCarData = nullptr;
    if (const fw::ParamDictPtr& p = EntityParms())
        mCarData = p->get_or<const CarTable*>(EntityParmKey::CarData, nullptr);
    if (!mCarData)
        engine::log_error("VehicleEntity '" + node().name() +
                          "' was shown without its \"CarData\" row; it keeps its template's "
                          "handling.");
    rbody = &node().get_or_add_component<engine::Rigidbody>();

    lastDamgeTime = 0;
    mHasDamaged = false;
    mSkidding = false;  // the trails attached below start without marks
    cannotMoveTime = 0;
    lastFrameCarPos = {0, 0, 0};
    // Comes after mCarData is set, because SetHp clamps to the row's Hp; without a row the car
    // gets 0, and collisions then report no damage.
    SetHp(mCarData ? mCarData->Hp() : 0);

    // Takes out the dents of a pooled car's last run.
    if (carImpact) carImpact->repair();
    SetImpactLevel(3);

    const engine::Vec3 com = rbody->center_of_mass();
    // Puts the centre of mass at the height of the node's origin and keeps x and z, which affects
    // how readily the car tips over.
    rbody->set_center_of_mass({com.x, 0, com.z});
    rbody->set_kinematic(false);

    // A pooled car may come back still controllable from its last level: switch it off
    // properly so the joystick and the engine loops follow.
    SetCanControl(false);
    // Must come before Park, which brakes with the brakePower computed here. The parking inside
    // SetCanControl(false) is not enough: it still uses the old value, and is skipped when control
    // was off already.
    ApplyCarData();
    Park();  // a pooled car comes back with its wheels centred, not at its last lock
    ShowTrails();
}

void VehicleEntity::ApplyCarData() {
    if (!mCarData) return;
    rbody->set_mass(mCarData->Mass());
    maxSteerAngle = mCarData->MaxSteerAngle();
    motorPower = mCarData->MotorPower();
    // The row's brake value is a factor on the motor power: 2 with a motor power of 300 gives a
    // brake torque of 600.
    brakePower = mCarData->BrakePower() * mCarData->MotorPower();
    for (engine::WheelCollider* w : wheelCols) {
        w->spring = mCarData->WheelSpring();
        w->damper = kDamperShare * mCarData->WheelSpring();
        w->target_position = kTargetPosition;
        w->suspension_distance = mCarData->SpringLen();
        // Raises the suspension's centre by half its travel, to go with the rest position in the
        // middle: a travel of 0.2 puts the centre 0.1 above the slot.
        w->center = {0, 0.5f * mCarData->SpringLen(), 0};
    }
}

// Asks for one smoke trail if the car has a smoke node, and one wheel trail per trail point. The
// lambda `show` is used only during this call; what outlives it is the inner callback, which holds
// just the car's id and a function that looks up the attach point, both by value.
void VehicleEntity::ShowTrails() {
    fw::EntityComponent* entities = GF::Entity();
    if (!entities || !mCarData) return;
    const int carId = id();
    // Each trail attaches itself when it appears; by then the car may be gone or shown
    // again under another id, so the callback finds the car by id, never through `this`.
    auto show = [&](const std::string& pfb, std::function<engine::Node*(engine::Node&)> at) {
        fw::ParamDictPtr p = fw::make_params();
        p->set(std::string(EntityParmKey::OnShow),
               EntityShowCallback([carId, at](EntityBase& trail) {
                   fw::EntityComponent* e = GF::Entity();
                   if (!e) return;
                   fw::Entity* car = e->get_entity(carId);
                   engine::Node* carNode = car ? car->node() : nullptr;
                   engine::Node* point = carNode ? at(*carNode) : nullptr;
                   // A trail that finds no car, no point or cannot be attached is hidden again
                   // instead of being left loose in the scene.
                   if (!point || !e->attach_entity(trail.id(), carId, point))
                       EntityExtension::HideEntitySafe(*e, &trail);
               }));
        EntityExtension::ShowEntity<SampleEntity>(*entities, UtilityExt::Path::GetEntityPath(pfb),
                                                  Const::EntityGroup::Effect, p);
    };
    if (!smokeNode.expired())
        show(mCarData->SmokeTrailPfb(),
             [](engine::Node& car) { return car.find("Graphics/SmokeNode"); });
    if (auto root = trailRootNode.lock())
        for (size_t i = 0; i < root->child_count(); ++i)
            show(mCarData->WheelTrailPfb(), [i](engine::Node& car) {
                engine::Node* r = car.find("Graphics/TrailNodes");
                return r ? r->child(i) : nullptr;
            });
}

// Only direct children of the trail root count. If the root is gone the answer is false, and
// OnAttached then lets the trail draw all the time.
bool VehicleEntity::IsWheelTrail(const engine::Node& point) const {
    auto root = trailRootNode.lock();
    return root && point.parent() == root.get();
}

void VehicleEntity::OnAttached(fw::EntityLogic& child, engine::Node& parentTransform,
                               const fw::UserData&) {
    for (auto* trail : child.node().get_components_in_children<engine::TrailRenderer>(true)) {
        trail->clear();  // no streak from where the pooled trail was last
        // Wheel trails mark the ground only while the tyres skid; others always draw.
        trail->emitting = !IsWheelTrail(parentTransform) || mSkidding;
    }
}

void VehicleEntity::OnHide(bool isShutdown, const fw::UserData& userData) {
    // The pending start holds `this` and would set isEngineStart on a hidden car, so it is killed
    // before the loops are stopped, here without a fade.
    mEngineStart.kill();
    StopEngineLoops(0);
    EntityBase::OnHide(isShutdown, userData);
}

void VehicleEntity::on_destroy() {
    mEngineStart.kill();
    StopEngineLoops(0);
    // Hides the joystick directly instead of through SetCanControl(false), whose parking would
    // write to the wheel colliders while the car is being destroyed.
    if (mCanControl)
        if (BuiltinViewComponent* view = GF::BuiltinView()) view->HideJoystick();
    mCanControl = false;
    OnDamgeTrigger = nullptr;
    OnParkedTrigger = nullptr;
}

// Properties ---------------------------------------------------------------------------------

void VehicleEntity::SetHp(int hp) {
    // The upper limit is kept at 0 or more because std::clamp needs its low bound not to exceed
    // its high one. With a row Hp of 3, 5 becomes 3 and -1 becomes 0.
    const int top = mCarData ? std::max(mCarData->Hp(), 0) : 0;
    curHp = std::clamp(hp, 0, top);
}

void VehicleEntity::SetImpactLevel(int level) {
    mImpactLevel = std::clamp(level, 1, 3);
    // Level 1 picks 0.2, level 2 picks 0.4 and level 3 picks 100. Before the body is built only
    // the level is stored.
    if (carImpact) carImpact->hardness = impactPowerArr[static_cast<size_t>(mImpactLevel - 1)];
}

// A call with the present state does nothing, so the start sound and the joystick come once per
// change. Switching off undoes everything Drive keeps going: lamps, motor, tyre marks and engine
// loops.
void VehicleEntity::SetCanControl(bool canControl) {
    if (canControl == mCanControl) return;
    mCanControl = canControl;
    BuiltinViewComponent* view = GF::BuiltinView();
    if (!canControl) {
        SetBrakeLights(false);
        Park();
        if (view) view->HideJoystick();
        SetSkidding(false);
        // Control may be withdrawn within the start delay; without the kill, the engine would
        // count as started on a parked car.
        mEngineStart.kill();
        StopEngineLoops(kSoundFade);
        isEngineStart = false;
        return;
    }
    if (view && mCarData) view->ShowJoystick(mCarData->SteerTex());
    if (fw::SoundComponent* sound = GF::Sound())
        SoundExtension::PlayEffect(*sound, "start_engine.wav");
    mEngineStart.kill();
    if (auto* tweens = world().service<tween::TweenManager>()) {
        tween::Sequence s = tweens->sequence();
        s.append_interval(kEngineStartDelay)
            .append_callback([this] { isEngineStart = true; })
            .set_target(this)
            .set_link(node());
        mEngineStart = s;
    } else {
        // Without a tween service nothing could run the delay, so the engine counts as started at
        // once.
        isEngineStart = true;
    }
}

void VehicleEntity::SetPlayIdleSound(bool idle) {
    // Calls before the engine has started are dropped. Drive repeats the call every step, so the
    // right loop begins on the first step after the start.
    if (!isEngineStart) return;
    mPlayIdleSound = idle;
    fw::SoundComponent* sound = GF::Sound();
    if (!sound) return;
    // The references let one code path serve both loops. A wanted id other than 0 means that loop
    // is playing and is left alone. When the stick goes from 0 to 0.5, the idle loop fades out,
    // its id becomes 0 and the moving loop starts.
    int& wanted = idle ? idleSoundId : movingSoundId;
    int& other = idle ? movingSoundId : idleSoundId;
    if (wanted != 0) return;
    if (other != 0) sound->stop_sound(other, kSoundFade);
    other = 0;
    wanted = SoundExtension::PlayEffect(*sound, idle ? "idle.wav" : "moving.wav", true);
}

void VehicleEntity::StopEngineLoops(float fade) {
    if (fw::SoundComponent* sound = GF::Sound()) {
        if (idleSoundId != 0) sound->stop_sound(idleSoundId, fade);
        if (movingSoundId != 0) sound->stop_sound(movingSoundId, fade);
    }
    idleSoundId = movingSoundId = 0;
}

// Driving ------------------------------------------------------------------------------------

void VehicleEntity::UpdateController() {
    Drive(CarControl::FromJoystick(world().input(), Const::JOYSTICK),
          engine::Time::fixed_delta_time);
}

void VehicleEntity::Drive(const CarControl& control, float seconds) {
    // The first two wheels are read by index below, so a car with fewer is not driven at all.
    if (!mCanControl || !rbody || wheelCols.size() < 2) return;
    const float h = control.horizontal, v = control.vertical;
    steerDir = {h, v};
    carSpeed = glm::length(rbody->velocity()) * kMsToKmh;
    // The sign of the sum tells which way the car rolls: the brake test below takes a positive sum
    // as forward and a negative one as backward.
    const float rpmSum = wheelCols[0]->rpm() + wheelCols[1]->rpm();

    // Stuck: the stick held for a whole check period without the car getting anywhere.
    const engine::Vec3 pos = node().position();
    if (h == 0 && v == 0) {
        cannotMoveTime = 0;
        lastFrameCarPos = pos;
    } else {
        cannotMoveTime += seconds;
        // Only the positions at the two ends of a period are compared. Releasing the stick
        // restarts the period, and so does a completed check, so a car that stays stuck reports
        // again after each further 3 seconds.
        if (cannotMoveTime >= canotMoveMaxCd) {
            cannotMoveTime = 0;
            if (glm::length(pos - lastFrameCarPos) < kStuckDistance) ReportDamage(pos);
            lastFrameCarPos = pos;
        }
    }
    SetPlayIdleSound(v == 0);

    const float maxSpeed = mCarData ? mCarData->MaxSpeed() : 0.f;
    // Above the top speed the motor is cut but the brake is not applied, so the car coasts down.
    // Without a car row the limit is 0 and any motion cuts the motor.
    if (carSpeed > maxSpeed) {
        curMotorPower = 0;
    } else {
        // The stick's length sets the power, so steering does not weaken the drive: (0.6, 0.8) has
        // length 1 and gives the full motorPower, and (0.6, -0.8) the same in reverse.
        const float m = std::sqrt(h * h + v * v) * motorPower;
        curMotorPower = v > 0 ? m : -m;
    }
    // Brakes when the stick is released or held against the rolling direction: with v at 0.5 and a
    // sum of -78 rpm the car is slowed before it pulls forward.
    const bool brake = v == 0 || (v > 0 && rpmSum < 0) || (v < 0 && rpmSum > 0);
    curBrakePower = brake ? brakePower : 0;
    SetBrakeLights(brake);
    curSteerAngle = h * maxSteerAngle;
    ApplyWheels();

    const engine::Vec3 velocity = rbody->velocity();
    // Velocity is split along the car's own right and forward axes. A brake without power does not
    // count as a full brake, so it leaves no marks.
    SetSkidding(IsSkidding(glm::dot(velocity, node().right()), glm::dot(velocity, node().forward()),
                           brake && brakePower > 0));
}

bool VehicleEntity::IsSkidding(float lateral, float forward, bool fullBrake) {
    // Both limits are exclusive: sliding sideways at 1.5 m/s leaves no mark and 1.6 does, while 5
    // m/s straight ahead marks only under the brake.
    return std::abs(lateral) > kSkidSlip || (fullBrake && std::abs(forward) > kSkidBrakeSpeed);
}

void VehicleEntity::SetSkidding(bool skidding) {
    // The search through the trail nodes below runs only on a change. Trails attached later take
    // mSkidding in OnAttached, so both ways agree.
    if (skidding == mSkidding) return;
    mSkidding = skidding;
    if (auto root = trailRootNode.lock())
        for (auto* trail : root->get_components_in_children<engine::TrailRenderer>(true))
            trail->emitting = skidding;
}

void VehicleEntity::Park() {
    curMotorPower = 0;
    curBrakePower = brakePower;
    curSteerAngle = 0;
    // Written to the wheels at once, because without control Drive returns early and no later step
    // would do it.
    ApplyWheels();
}

void VehicleEntity::ApplyWheels() {
    // The visual wheels take their colliders' world poses in their parent's frame. They share
    // one parent, whose inverse is computed once per call instead of once per wheel (the same
    // arithmetic as Node::set_position / set_rotation, so the same local poses).
    const engine::Node* parent = nullptr;
    engine::Mat4 toParent{1.f};
    engine::Quat toParentRotation{1, 0, 0, 0};
    for (size_t i = 0; i < wheelCols.size(); ++i) {
        engine::WheelCollider* w = wheelCols[i];
        // Set before the pose is read, so the visual front wheels follow the new steering angle.
        if (i < 2) w->steer_angle = curSteerAngle;
        if (i < wheels.size())
            if (auto visual = wheels[i].lock()) {
                engine::Vec3 p;
                engine::Quat q;
                w->get_world_pose(p, q);
                if (visual->parent() != parent) {
                    parent = visual->parent();
                    toParent = parent ? glm::inverse(parent->world_matrix()) : engine::Mat4{1.f};
                    toParentRotation =
                        parent ? glm::inverse(parent->rotation()) : engine::Quat{1, 0, 0, 0};
                }
                if (parent) {
                    visual->set_local_position(engine::Vec3(toParent * engine::Vec4(p, 1.0f)));
                    visual->set_local_rotation(toParentRotation * q);
                } else {
                    visual->set_position(p);
                    visual->set_rotation(q);
                }
            }
        // Applied to every wheel, even when its visual node is gone, so the physics does not
        // depend on the graphics.
        w->brake_torque = curBrakePower;
        w->motor_torque = curMotorPower;
    }
}

// Damage ----------------------------------------------------------------------------------------

void VehicleEntity::on_collision_enter(const engine::Collision& collision) {
    const float speed = glm::length(collision.relative_velocity);
    // The body dents on every impact, damaging or not (the hardness keeps soft ones faint).
    if (carImpact && !collision.contacts.empty()) {
        const engine::ContactPoint& c = collision.contacts.front();
        carImpact->deform(c.point, -c.normal, speed);
    }
    if (!mCanControl || speed < kMinDamageSpeed || collision.contacts.empty()) return;
    ObsTarget* obstacle = FindObsTarget(*collision.collider);
    if (!obstacle || curHp < 1) return;
    const double now = world().time().unscaled_time;
    // mHasDamaged lets the first hit through, since lastDamgeTime is 0 by then and not a real hit.
    // After a hit at 10.0 with an interval of 1, one at 11.0 is still ignored and one at 11.1
    // counts.
    if (mHasDamaged && now - lastDamgeTime <= damageInterval) return;

    if (fw::SoundComponent* sound = GF::Sound()) SoundExtension::PlayEffect(*sound, "collide.wav");
    const engine::ContactPoint& contact = collision.contacts.front();
    const engine::Vec3 point = ToUIWorldPoint(contact.point);
    ReportDamage(point);
    if (fw::EntityComponent* entities = GF::Entity())
        EntityExtension::ShowPopEmoji(*entities, kEmoji, point, point + engine::kUp * kEmojiRise,
                                      kEmojiSeconds);
    obstacle->CollisionEffect(contact, HitStrength(speed));
    // A hit at 4.5 m/s has strength (4.5 - 1) / 7 = 0.5 and shakes the view by 0.08 + 0.27 × 0.5 =
    // 0.215 metres.
    if (CameraFollower* follower = CameraFollower::Instance())
        follower->Shake(kMinShake + (kMaxShake - kMinShake) * HitStrength(speed), kShakeSeconds);
    lastDamgeTime = now;
    mHasDamaged = true;
}

float VehicleEntity::HitStrength(float speed) {
    return std::clamp((speed - kMinDamageSpeed) / (kHardHitSpeed - kMinDamageSpeed), 0.f, 1.f);
}

engine::Vec3 VehicleEntity::ToUIWorldPoint(const engine::Vec3& worldPoint) const {
    engine::Camera* main = engine::Camera::main(world());
    engine::Camera* ui = GF::UICamera();
    if (!main || !ui) return worldPoint;
    // The viewport point is the step between the two cameras: what the main camera shows there,
    // the UI camera shows at the returned point. Without either camera the world point is used
    // unchanged.
    return ui->viewport_to_world_point(main->world_to_viewport_point(worldPoint));
}

// The callbacks are called through copies: the listener may let the car go (and clear
// them) while it handles the report.
void VehicleEntity::ReportDamage(const engine::Vec3& point) {
    if (DamageCallback report = OnDamgeTrigger) report(id(), point);
}

// Parking ---------------------------------------------------------------------------------------

ParkingLot* VehicleEntity::TargetLotOf(engine::Collider& other) {
    auto* lot = other.node().get_component<ParkingLot>();
    // Null covers both a collider without a lot and a lot that is not the target, so callers need
    // a single test.
    return lot && lot->IsTarget() ? lot : nullptr;
}

void VehicleEntity::on_trigger_stay(engine::Collider& other) {
    if (!mCanControl) return;
    ParkingLot* lot = TargetLotOf(other);
    if (!lot) return;
    // One lot update per physics step, however many of the car's colliders are inside.
    if (auto* physics = world().service<engine::PhysicsWorld>()) {
        // With several car colliders in the trigger this runs several times per step, and only the
        // first call gets past here; otherwise the lot would be updated more often the more
        // colliders are inside. Without a physics service every call goes through.
        if (physics->step_count() == mLastParkStep) return;
        mLastParkStep = physics->step_count();
    }
    if (!lot->IsInside(node())) {
        lot->SetState(1);
        return;
    }
    lot->SetState(2);
    if (lot->Progress() < 1) return;
    // Called again on each step while the lot stays full, so the listener must accept repeats or
    // withdraw control.
    if (ParkedCallback parked = OnParkedTrigger) parked();
}

void VehicleEntity::on_trigger_exit(engine::Collider& other) {
    if (!mCanControl) return;
    // Resets the target lot when one of the car's colliders leaves it; if others are still inside,
    // the next on_trigger_stay sets the state again.
    if (ParkingLot* lot = TargetLotOf(other)) lot->SetState(0);
}

void RegisterVehicleEntity(fw::EntityLogicRegistry& registry) {
    registry.add<VehicleEntity>("VehicleEntity");
}

}  // namespace game
