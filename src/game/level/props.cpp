/*
 * Scene behaviours for props, plus two helpers for shadow layers and for recognising vehicles.
 * Components turn authored node paths into weak references or lists when they start, and the
 * per-frame or per-step callbacks lock those references again, so a node that has gone is skipped.
 * The barrier is driven by trigger contacts from vehicle bodies, while the light bar and the
 * look-at component run from the frame update. State captured early (a starting pose, a lamp's
 * colours) is the base that later calls restore or scale, so it must be taken before anything
 * alters it.
 */
#include "game/level/props.h"

#include <cmath>
#include <typeindex>

#include "game/core/gf.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace game {

namespace {

constexpr const char* kShadowLayer = "CastShadow";

// An empty path counts as "not set" and gives an empty reference silently; only a path that fails
// to resolve is logged. Callers must handle an empty result either way.
engine::NodeRef ResolveRef(engine::Node& from, const std::string& path, const char* what) {
    if (path.empty()) return {};
    if (engine::Node* n = engine::resolve_node_path(from, path)) return n->ref();
    engine::log_warning("'" + from.name() + "': " + what + " \"" + path + "\" names no node");
    return {};
}

}  // namespace

void MoveToShadowLayer(engine::Node& node) {
    const int layer = node.world().layers().find(kShadowLayer);
    if (layer < 0) {
        engine::log_warning(std::string("No render layer \"") + kShadowLayer + "\"");
        return;
    }
    node.set_layer_recursive(layer);
}

// Compares the exact dynamic type with the one registered, so a class derived from it does not
// match. Without the entity component or the registration, no body counts as a vehicle.
bool IsVehicleBody(const engine::Rigidbody& body) {
    fw::EntityComponent* entity = GF::Entity();
    if (!entity) return false;
    const auto* vehicle = entity->logic_registry().find("VehicleEntity");
    if (!vehicle) return false;
    for (auto* logic : body.node().get_components<fw::EntityLogic>())
        if (std::type_index(typeid(*logic)) == vehicle->type) return true;
    return false;
}

// BarrierSwitch -------------------------------------------------------------------------

void BarrierSwitch::on_created() {
    stickNode = ResolveRef(node(), stick, "stick");
    if (stickNode.expired())
        engine::log_warning("BarrierSwitch '" + node().name() + "' has no arm");
}

void BarrierSwitch::on_enable() {
    if (engine::Node* arm = Stick()) arm->set_local_rotation(engine::Quat{1, 0, 0, 0});
    // A step number the counter will not reach in practice, so the first contact after enabling
    // turns the arm.
    lastStep = UINT64_MAX;
}

float BarrierSwitch::ArmAngle() const {
    const engine::Node* arm = Stick();
    if (!arm) return 0;
    const float a = arm->local_euler_angles().z;
    // Wraps to a signed angle, so that an arm slightly below zero compares properly: 350 becomes
    // -10.
    return a > 180.f ? a - 360.f : a;
}

void BarrierSwitch::on_trigger_stay(engine::Collider& other) {
    engine::Node* arm = Stick();
    const engine::Rigidbody* body = other.attached_rigidbody();
    if (!arm || !body || !IsVehicleBody(*body)) return;
    // A car of several colliders reports one stay per collider: turn once per step.
    if (const auto* physics = world().service<engine::PhysicsWorld>()) {
        if (physics->step_count() == lastStep) return;
        lastStep = physics->step_count();
    }
    // With a positive openSpeed the arm opens towards negative angles, so maxOpenAngle is a lower
    // bound. It is tested before the turn, so the last step may pass it: with a limit of -80 and
    // 1.8 degrees a step, an arm at -79 ends at -80.8.
    if (ArmAngle() <= maxOpenAngle) return;
    const float turn = -(engine::Time::fixed_delta_time * openSpeed);
    arm->set_local_rotation(arm->local_rotation() *
                            glm::angleAxis(glm::radians(turn), engine::Vec3{0, 0, 1}));
}

// ResetNode -----------------------------------------------------------------------------

void ResetNode::on_created() {
    initPos = node().position();
    initRot = node().rotation();
}

void ResetNode::on_enable() {
    node().set_position(initPos);
    node().set_rotation(initRot);
}

// GroundTilingFix -----------------------------------------------------------------------

void GroundTilingFix::on_start() {
    auto* mesh = node().get_component<engine::MeshRenderer>();
    if (!mesh) return;
    engine::Material& m = mesh->material();
    const engine::Vec3 s = node().lossy_scale();
    const engine::Color st = m.get_color("_MainTex_ST", engine::Color{1, 1, 0, 0});
    // Tiling follows the scale on x and z, and the offset in the last two channels is kept. With
    // maxTiling 2 and a scale of (10, 1, 5) it becomes 20 by 10.
    m.set_color("_MainTex_ST", engine::Color{maxTiling * s.x, maxTiling * s.z, st.b, st.a});
}

// View ----------------------------------------------------------------------------------

void View::on_start() {
    target = ResolveRef(node(), Target, "Target");
}

void View::on_update() {
    if (engine::Node* t = target.lock().get()) node().look_at(t->position(), engine::kUp);
}

// LightBar ------------------------------------------------------------------------------

bool LightBar::RedLit(double seconds, float period) {
    // Written as a negation so that NaN is caught along with zero and negative periods; red then
    // stays lit.
    if (!(period > 0)) return true;
    const double phase = std::fmod(seconds, static_cast<double>(period));
    return phase < static_cast<double>(period) / 2;
}

void LightBar::Collect(const std::string& path, bool isRed) {
    engine::Node* lamp = path.empty() ? nullptr : node().find(path);
    if (!lamp) return;
    for (auto* r : lamp->get_components_in_children<engine::MeshRenderer>(true)) {
        const engine::Material& m = r->material();
        // Stores the colours before any dimming, as on_update scales from these each frame.
        lamps.push_back({r->node().ref(), m.get_color("_EmissionColor", engine::Color(0, 0, 0, 1)),
                         m.color(), isRed});
    }
}

void LightBar::on_start() {
    lamps.clear();
    lookups = 0;
}

void LightBar::on_update() {
    // The car's model builds its nodes after this component starts: the lamps are looked
    // up until they are there, and reported once when they never come.
    if (lamps.empty() && lookups >= 0) {
        Collect(red, true);
        Collect(blue, false);
        if (lamps.empty() && ++lookups == kLookups) {
            engine::log_warning("'" + node().name() + "': LightBar finds no lamps at \"" + red +
                                "\" and \"" + blue + "\"");
            // A negative count ends the search for good, until on_start resets it.
            lookups = -1;
        }
    }
    const bool redLit = RedLit(world().time().time, period);
    for (const Lamp& lamp : lamps) {
        engine::Node* n = lamp.node.lock().get();
        auto* r = n ? n->get_component<engine::MeshRenderer>() : nullptr;
        if (!r) continue;
        // Lamps of the lit colour get full strength, the others dim. With a period of 0.5, time
        // 1.3 has phase 0.3, past the half at 0.25, so blue is lit.
        const float k = lamp.red == redLit ? 1.0f : dim;
        const engine::Color& g = lamp.glow;
        const engine::Color& c = lamp.colour;
        engine::Material& m = r->material();
        m.set_color("_EmissionColor", engine::Color(g.r * k, g.g * k, g.b * k, 1));
        m.set_color(engine::Color(c.r * k, c.g * k, c.b * k, c.a));
    }
}

}  // namespace game
