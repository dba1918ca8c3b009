/*
 * Makes obstacles react when they are hit and drives the ones that move by themselves. A collision
 * handler finds the obstacle through the collider, then calls its collision effect, which may
 * start a short wobble and asks the entity component for a smoke puff. Enabling has to come first,
 * because it caches the node that wobbles and settles whether wobbling is allowed. Wobbles and
 * movement loops all carry the component as their tween target, so one kill by that target ends
 * them together.
 */
#include "game/level/obs_target.h"

#include <algorithm>

#include "game/core/const.h"
#include "game/core/gf.h"
#include "game/core/utility_ext.h"
#include "game/level/entity_base.h"
#include "game/level/entity_extension.h"
#include "game/level/particle_entity.h"
#include "game/level/props.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace game {

namespace {

constexpr const char* kSmokeEffect = "Effect/Hit_SmokePuff";

tween::TweenManager* Tweens(const engine::Component& c) {
    return c.world().service<tween::TweenManager>();
}

// A node named by a template path: "../Start" from `from`, or a path from the roots.
engine::Node* ResolvePath(engine::Node& from, const std::string& path, const char* field) {
    // An unset path gives null without a warning; only a path that was filled in but finds nothing
    // is logged.
    if (path.empty()) return nullptr;
    engine::Node* n = engine::resolve_node_path(from, path);
    if (!n)
        engine::log_warning("'" + from.name() + "': " + field + " \"" + path + "\" names no node");
    return n;
}

}  // namespace

// The collider's own node wins over its parent, and the search stops there: a collider two levels
// below the obstacle's node is not matched.
ObsTarget* FindObsTarget(const engine::Collider& collider) {
    engine::Node& own = collider.node();
    if (auto* obs = own.get_component<ObsTarget>()) return obs;
    if (engine::Node* parent = own.parent()) return parent->get_component<ObsTarget>();
    return nullptr;
}

void ObsTarget::on_enable() {
    engine::Node& self = node();
    MoveToShadowLayer(self);
    // Must precede the hitAnim test below, which relies on this reference to tell whether there is
    // anything to wobble.
    graphicsNode = self.child_count() > 0 ? self.child(0)->ref() : engine::NodeRef{};
    if (self.get_component<engine::Rigidbody>())
        hitAnim = false;  // a body moves by itself; wobbling its graphics would fight that
    else if (hitAnim)
        hitAnim = !graphicsNode.expired();
}

void ObsTarget::on_destroy() {
    if (auto* tweens = Tweens(*this)) tweens->kill(this);
}

float ObsTarget::SmokeScale(float hitStrength) {
    const float t = std::clamp(hitStrength, 0.f, 1.f);
    return kSmokeScale * (kSoftSmokeShare + (1 - kSoftSmokeShare) * t);
}

void ObsTarget::CollisionEffect(const engine::ContactPoint& contact, float hitStrength) {
    engine::Node* graphics = GraphicsNode();
    tween::TweenManager* tweens = Tweens(*this);
    // The rest pose is read from the current angles, so a second wobble begun midway would take a
    // tilted pose as its rest and leave the part crooked.
    if (hitAnim && graphics && tweens && !tweens->is_tweening(this)) {
        float k = kFixedStrength;
        const engine::Rigidbody* body =
            contact.this_collider ? contact.this_collider->attached_rigidbody() : nullptr;
        if (body) {
            // The velocity is taken at the contact point, so the body's spin counts too. A mass of
            // 1000 at 1 m/s gives t = 0.5 and k = 10; from 2000 upward k stays at 15.
            const float impulse = body->mass() * glm::length(body->point_velocity(contact.point));
            const float t = std::clamp(impulse / kImpulseForMaxStrength, 0.f, 1.f);
            k = kMinStrength + (kMaxStrength - kMinStrength) * t;
        }
        const engine::Vec3 e = graphics->euler_angles();
        // The normal is brought into the part's local space and given a quarter turn about Y, so a
        // horizontal push becomes a tilt about the horizontal axis across it.
        const engine::Vec3 n = engine::quat_from_euler({0, -90, 0}) *
                               graphics->inverse_transform_direction(contact.normal);
        tween::Sequence s = tweens->sequence();
        s.append(tweens->rotate(*graphics, e + k * n, kWobbleHalfSeconds))
            .append(tweens->rotate(*graphics, e, kWobbleHalfSeconds))
            .set_target(this)
            .set_link(*graphics);
    }

    // The puff does not depend on the wobble: it is requested even when the wobble was skipped.
    fw::EntityComponent* entity = GF::Entity();
    if (!entity) {
        engine::log_warning("ObsTarget: no entity component, no smoke puff");
        return;
    }
    auto parms = fw::make_params();
    parms->set(std::string(EntityParmKey::Position), contact.point);
    parms->set(std::string(EntityParmKey::LocalScale), engine::Vec3(SmokeScale(hitStrength)));
    EntityExtension::ShowEntity<ParticleEntity>(*entity,
                                                UtilityExt::Path::GetEntityPath(kSmokeEffect),
                                                Const::EntityGroup::Effect, std::move(parms));
}

void MoveObsTarget::on_start() {
    engine::Node& self = node();
    engine::Node* start = ResolvePath(self, startPoint, "startPoint");
    engine::Node* end = ResolvePath(self, endPoint, "endPoint");
    if (!start || !end) return;
    // Both end points are copied once, so moving the marker nodes later does not change the route.
    const engine::Vec3 a = start->position();
    const engine::Vec3 b = end->position();
    self.set_position(a);
    const float distance = glm::distance(a, b);
    tween::TweenManager* tweens = Tweens(*this);
    // Equal end points leave the obstacle standing at the start; going on would give a zero
    // duration and no direction to face.
    if (!tweens || distance <= 0.f) return;
    if (moveSpeed <= 0.f) {
        engine::log_warning("MoveObsTarget '" + self.name() + "': moveSpeed must be above 0");
        return;
    }
    // One pass is there and back: the first half of t goes a -> b, the second b -> a.
    engine::Node* moved = &self;
    // The duration covers both legs: 20 units at moveSpeed 10 make a 2 second pass, 1 second each
    // way.
    tweens
        ->value(0.f, 1.f, distance / moveSpeed,
                [moved, a, b](float t) {
                    const bool outward = t < 0.5f;
                    // Rescales each half to 0..1: t = 0.25 is halfway out, t = 0.75 halfway back,
                    // and t = 0.5 already starts the return leg at b.
                    const float u = outward ? t * 2.f : t * 2.f - 1.f;
                    const engine::Vec3 from = outward ? a : b, to = outward ? b : a;
                    moved->set_position(from + (to - from) * u);
                    moved->look_at(moved->position() + (to - from), engine::kUp);
                })
        .set_ease(tween::Ease::Linear)
        .set_loops(-1, tween::LoopType::Restart)
        .set_clock(tween::Clock::Fixed)
        .set_target(this)
        .set_link(self);
}

void UpDownObs::on_created() {
    if (engine::Node* child = node().find_child("UpDown"))
        upDownTrans = child->ref();
    else
        engine::log_warning("UpDownObs '" + node().name() + "' has no child \"UpDown\"");
}

void UpDownObs::on_enable() {
    ObsTarget::on_enable();
    engine::Node* moved = UpDownTrans();
    tween::TweenManager* tweens = Tweens(*this);
    if (!moved || !tweens) return;
    engine::Vec3 p = moved->local_position();
    p.y = 0;
    // Disabling can stop the part at any height, so each enable puts it back at the top, where the
    // loop begins and ends.
    moved->set_local_position(p);
    using tween::Axis;
    using tween::Space;
    tween::Sequence s = tweens->sequence();
    // With the default times one cycle is 1 s down, 2 s at the bottom, 1 s up and 1 s at the top,
    // 5 s in all.
    s.append(tweens->move_axis(*moved, Axis::Y, kBottomHeight, upDownDuration, Space::Local))
        .append_interval(bottomStopTime)
        .append(tweens->move_axis(*moved, Axis::Y, 0.f, upDownDuration, Space::Local))
        .append_interval(topStopTime)
        .set_loops(-1, tween::LoopType::Restart)
        .set_delay(delayTime)
        .set_clock(tween::Clock::Fixed)
        .set_target(this)
        .set_link(*moved);
}

void UpDownObs::on_disable() {
    // Without this, enabling again would add a second endless loop on the same child.
    if (auto* tweens = Tweens(*this)) tweens->kill(this);
}

}  // namespace game
