/*
 * Finds the lot's renderers, trigger box, effect and sign nodes once in on_created, then turns a
 * state number into colours, fill and sign icon. Later methods work on those cached handles and
 * skip whatever the template lacks. IsInside leaves its heading test in curIsSameDir, which
 * SetState reads for the arrow, so the test has to come before the state change. The fill is kept
 * only in the material: SetState reads it back, adds a step and writes it again.
 */
#include "game/level/parking_lot.h"

#include <algorithm>
#include <cmath>

#include "game/core/gf.h"
#include "game/core/localization_extension.h"
#include "game/core/localization_keys.h"

namespace game {

namespace {

constexpr engine::Color kRed{1, 0, 0, 1};
constexpr engine::Color kGreen{0, 1, 0, 1};
constexpr const char* kProgressParam = "_Progress";
constexpr float kSignPadding = 0.25f;  // metres of plate around the icon and the label
constexpr float kSignGap = 0.15f;      // metres between the icon and the label

// Angle in degrees between two directions (0..180); 180 when either is zero.
float AngleBetween(const engine::Vec3& a, const engine::Vec3& b) {
    const float la = glm::length(a), lb = glm::length(b);
    if (la <= 0.f || lb <= 0.f) return 180.f;
    // Rounding can push the quotient for parallel vectors just past 1, where acos gives NaN; the
    // angle tests would then fail for a perfectly aligned car.
    const float c = glm::clamp(glm::dot(a, b) / (la * lb), -1.f, 1.f);
    return glm::degrees(std::acos(c));
}

}  // namespace

void ParkingLot::on_created() {
    engine::Node& self = node();
    engine::Node* graphics = self.find_child("Graphics");
    if (!graphics) {
        engine::log_error("ParkingLot '" + self.name() + "' has no child \"Graphics\"");
    } else {
        spr = graphics->get_component<engine::SpriteRenderer>();
        if (engine::Node* arrow = graphics->find_child("Arrow"))
            arrowSpr = arrow->get_component<engine::SpriteRenderer>();
        textMesh = graphics->get_component_in_children<engine::TextMesh>(true);
        if (engine::Node* progress = graphics->find_child("Progress"))
            if (auto* r = progress->get_component<engine::SpriteRenderer>())
                progressMat = &r->material();  // the lot's own copy
        if (engine::Node* effects = graphics->find_child("Effects")) effectNode = effects->ref();
        if (engine::Node* sign = graphics->find_child("Sign")) signNode = sign->ref();
    }
    // Only a warning, since the pointers are tested before use. Without the progress material,
    // though, Progress stays 0 and the lot can never fill.
    if (!spr || !arrowSpr || !progressMat)
        engine::log_warning("ParkingLot '" + self.name() +
                            "' lacks a sprite on \"Graphics\", \"Graphics/Arrow\" or "
                            "\"Graphics/Progress\"");

    boxCollider = &self.get_or_add_component<engine::BoxCollider>();
    boxCollider->set_trigger(true);

    curIsSameDir = false;
    progressSpeed = mIsEndTarget ? kEndTargetSpeed : kCheckpointSpeed;
    // Must come last: it reaches through SetState and ShowIcon to the renderers, box and sign
    // found above.
    SetIsTarget(false);
}

void ParkingLot::on_enable() {
    if (engine::Node* effects = effectNode.lock().get()) effects->set_active(false);
    if (arrowSpr) arrowSpr->node().set_active(matchDir);
}

void ParkingLot::SetIsTarget(bool isTarget) {
    mIsTarget = isTarget;
    // The flag is stored first because state 0 picks its colour and icon from it.
    SetState(0);
    if (boxCollider) boxCollider->set_enabled(isTarget);
    if (engine::Node* glow = node().find_child("ParkingLotGlow")) glow->set_active(isTarget);
    // Only the lot to drive to carries its sign: the others' would stand in the view.
    if (engine::Node* sign = signNode.lock().get()) sign->set_active(isTarget);
}

float ParkingLot::Progress() const {
    return progressMat ? progressMat->get_float(kProgressParam) : 0.f;
}

void ParkingLot::SetProgress(float progress) {
    if (progressMat) progressMat->set_float(kProgressParam, progress);
}

void ParkingLot::SetState(int state) {
    engine::Color ground = engine::Color::white();
    engine::Color arrow = engine::Color::white();
    const engine::Color heading = curIsSameDir ? kGreen : kRed;
    switch (state) {
        case 0:
            ground = arrow = mIsTarget ? kTargetColor : engine::Color::white();
            SetProgress(0);
            break;
        case 1:
            ground = kRed;
            arrow = heading;
            SetProgress(0);
            break;
        case 2:
            ground = kGreen;
            arrow = heading;
            // Each call adds one step, so the caller's rate sets the filling time: with a step of
            // 0.02 s a checkpoint gains 0.0134 a call and is full after 75 calls. A call with
            // state 0 or 1 in between empties it again.
            SetProgress(Progress() + engine::Time::fixed_delta_time * progressSpeed);
            break;
        default:
            break;
    }
    if (spr) spr->color = ground;
    if (arrowSpr) arrowSpr->color = arrow;
    // -1 matches no icon index, so an idle lot that is not the target hides all three; a state
    // above 2 does the same.
    ShowIcon(state == 0 && !mIsTarget ? -1 : state, ground);
}

void ParkingLot::ShowIcon(int state, const engine::Color& tint) {
    engine::Node* sign = signNode.lock().get();
    engine::Node* icons = sign ? sign->find_child("Icons") : nullptr;
    if (!icons) return;
    for (int i = 0; i < 3; ++i) {
        engine::Node* icon = icons->find_child(kStateIcons[i]);
        if (!icon) continue;
        icon->set_active(i == state);
        if (auto* r = icon->get_component<engine::SpriteRenderer>()) r->color = tint;
    }
}

std::string_view ParkingLot::ShownIcon() const {
    engine::Node* sign = signNode.lock().get();
    engine::Node* icons = sign ? sign->find_child("Icons") : nullptr;
    if (!icons) return {};
    for (const char* name : kStateIcons)
        if (engine::Node* icon = icons->find_child(name); icon && icon->active_self()) return name;
    return {};
}

bool ParkingLot::IsInside(const engine::Node& car) {
    if (mIsEndTarget) return InBay(car);
    const engine::Node& self = node();
    const float d = glm::distance(self.position(), car.position());
    const engine::Vec3 lotForward = self.forward();
    // Stored before the distance is looked at, so the arrow can show the right heading while the
    // car is still too far off.
    curIsSameDir = AngleBetween(car.forward(), lotForward) < kMaxAngle;
    if (matchDir) return d < kDistance && curIsSameDir;
    // A car turned 150 degrees from the lot is 30 degrees off when reversed and passes; one
    // standing across it at 90 fails both tests.
    const bool reversed = AngleBetween(-car.forward(), lotForward) < kMaxAngle;
    return d < kDistance && (curIsSameDir || reversed);
}

bool ParkingLot::InBay(const engine::Node& car) const {
    if (!boxCollider) return false;
    const engine::Node& self = node();
    const engine::Vec3 half = boxCollider->size() * 0.5f + engine::Vec3(kBayTolerance);
    const engine::Vec3 centre = boxCollider->center();
    // Compares in the lot's own frame, so a turned bay needs no special case, and ignores y, so
    // height does not matter. A trigger box 3 wide gives half.x = 1.8.
    auto inside = [&](const engine::Vec3& world) {
        const engine::Vec3 p = self.inverse_transform_point(world) - centre;
        return std::abs(p.x) <= half.x && std::abs(p.z) <= half.z;
    };
    bool any = false;
    for (auto* box : car.get_components_in_children<engine::BoxCollider>(false)) {
        if (box->is_trigger()) continue;
        any = true;
        const engine::Vec3 c = box->center(), h = box->size() * 0.5f;
        // The bay's rectangle is convex, so four bottom corners inside it mean the whole base is
        // inside; the first corner outside settles the answer.
        for (float sx : {-1.f, 1.f})
            for (float sz : {-1.f, 1.f})
                if (!inside(
                        box->node().transform_point(c + engine::Vec3(sx * h.x, -h.y, sz * h.z))))
                    return false;
    }
    return any || inside(car.position());
}

void ParkingLot::SetText(bool isFinal) {
    if (!textMesh) return;
    const std::string_view key = isFinal ? LocalizationKeys::FINISH : LocalizationKeys::CHECK_POINT;
    const fw::LocalizationComponent* localization = GF::Localization();
    textMesh->text =
        localization ? LocalizationExtension::GetLocalString(*localization, key) : std::string(key);
    LayoutSign();
}

void ParkingLot::LayoutSign() {
    engine::Node* sign = signNode.lock().get();
    engine::Node* plate = sign ? sign->find_child("Plate") : nullptr;
    auto* plateSpr = plate ? plate->get_component<engine::SpriteRenderer>() : nullptr;
    if (!textMesh || !plateSpr || !plateSpr->sprite) return;
    // Takes the widest icon, shown or not, so the plate need not change when the state swaps
    // icons.
    float iconWidth = 0;
    if (engine::Node* icons = sign->find_child("Icons"))
        for (engine::Node* icon : icons->children())
            if (auto* r = icon->get_component<engine::SpriteRenderer>(); r && r->sprite)
                iconWidth = std::max(iconWidth, r->sprite->world_size().x * icon->local_scale().x);
    const float textWidth = textMesh->text_size().x;
    // With a 1 m icon and a 2 m text the width is 0.5 + 1 + 0.15 + 2 = 3.65; the icon is then
    // centred at -1.075 and the text at 0.575, which leaves the 0.15 gap between them. Without an
    // icon the gap is dropped too.
    const float width = kSignPadding * 2 + iconWidth + (iconWidth > 0 ? kSignGap : 0) + textWidth;
    const float left = -width * 0.5f + kSignPadding;
    engine::Vec3 scale = plate->local_scale();
    // Set from the sprite's unscaled width rather than multiplied onto the old scale, so repeated
    // layouts do not add up; the lower bound prevents a division by zero.
    scale.x = width / std::max(plateSpr->sprite->world_size().x, 0.01f);
    plate->set_local_scale(scale);
    if (engine::Node* icons = sign->find_child("Icons"))
        icons->set_local_position({left + iconWidth * 0.5f, 0, 0});
    engine::Node& label = textMesh->node();
    const engine::Vec3 at = label.local_position();
    label.set_local_position({width * 0.5f - kSignPadding - textWidth * 0.5f, at.y, at.z});
    // The whole plate stays on screen while the lot is in view, also at the screen's edge.
    if (auto* billboard = sign->get_component<engine::Billboard>())
        billboard->view_size = {width, plateSpr->sprite->world_size().y * plate->local_scale().y};
}

void ParkingLot::PlayEffect() {
    engine::Node* effects = effectNode.lock().get();
    if (!effects) return;
    // on_enable left the node switched off, so it is activated before its systems are played.
    effects->set_active(true);
    for (auto* ps : effects->get_components_in_children<engine::ParticleSystem>(true)) ps->play();
}

}  // namespace game
