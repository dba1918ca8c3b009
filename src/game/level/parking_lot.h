#pragma once
// ParkingLot: one parking target of a level, placed below the level's "Lots" node. Only the
// current mission's lot is a target: it glows, its trigger box is on, and its colours tell
// whether the car is in it (red), parked well enough (green) and facing the right way (the
// arrow). While the car stays parked well enough the fill rises by one physics step at a
// time; the vehicle reads Progress and reports the car parked once it reaches 1.
//
// The template needs, below the lot's node:
//   "Graphics"           a SpriteRenderer: the ground, tinted by state
//   "Graphics/Arrow"     a SpriteRenderer: the heading arrow, shown only with matchDir
//   "Graphics/Progress"  a SpriteRenderer whose material has the float "_Progress" (the fill)
//   "Graphics/Effects"   particle systems of the completion effect
//   "ParkingLotGlow"     the glow shown while the lot is the target
// and optionally a TextMesh anywhere below "Graphics" (the "CHECK POINT" / "FINISH" label).
// The label sits on a sign, "Graphics/Sign", shown on the target only, that turns to face
// the camera (a Billboard) so it reads the same from every side; the sign's "Plate" is stretched to
// the text, and its "Icons" children "Park", "Cross" and "Check" show the state by shape as well as
// colour (idle target, in the lot but not parked well, parked well), for players who cannot tell
// the colours apart.
// Template fields: "matchDir" (bool), "IsEndTarget" (bool). A BoxCollider on the lot's node
// is its trigger volume and the bay's rectangle (one is added when the template has none).
#include <string_view>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace game {

class ParkingLot : public engine::Component {
  public:
    // Parking radius: metres between the lot's and the car's positions (3D).
    static constexpr float kDistance = 0.8f;
    // Largest angle, degrees, between the car's heading and the lot's forward direction.
    static constexpr float kMaxAngle = 45.f;
    // Fill per second of continuous parking.
    static constexpr float kEndTargetSpeed = 1.f;
    static constexpr float kCheckpointSpeed = 0.67f;
    // Ground colour of an idle target.
    static constexpr engine::Color kTargetColor{1.f, 0.8094683f, 0.f, 1.f};
    // Metres the car's footprint may reach past an end target's bay on each side.
    static constexpr float kBayTolerance = 0.3f;
    // The state icons, in the order of the states they show (0 target, 1, 2).
    static constexpr const char* kStateIcons[] = {"Park", "Cross", "Check"};

    // Set in the template: the car must face the lot's forward direction, not just be
    // parallel to it.
    bool matchDir = false;
    // Set in the template: the car counts as parked anywhere in the trigger; fills faster.
    bool mIsEndTarget = false;

    bool IsTarget() const { return mIsTarget; }
    // Stores the flag, resets the state (colours, empty fill), switches the trigger box,
    // the "ParkingLotGlow" child and the sign on only for a target.
    void SetIsTarget(bool isTarget);
    bool IsEndTarget() const { return mIsEndTarget; }
    bool IsMatchDir() const { return matchDir; }

    // The fill: "_Progress" of this lot's own copy of the progress material. Not clamped.
    float Progress() const;
    void SetProgress(float progress);

    // 0: car not in the lot; 1: in the trigger, not parked well enough; 2: parked well
    // enough (the fill advances by one fixed step × progressSpeed). Others: white, fill kept.
    void SetState(int state);

    // Whether `car` is parked well enough: an end target accepts the car, whatever its
    // heading, once its footprint lies within the bay (InBay); otherwise the car must be
    // closer than kDistance and, with matchDir, face the lot's forward direction within
    // kMaxAngle (without matchDir its backward direction may do instead). Records the
    // forward test in curIsSameDir (an end target leaves it as it was).
    virtual bool IsInside(const engine::Node& car);
    // Whether the car's footprint (the ground corners of its solid box colliders; its
    // position when it has none) lies within the bay's rectangle (the trigger box seen from
    // above) grown by kBayTolerance on each side.
    bool InBay(const engine::Node& car) const;

    // The label: the localized "FINISH" for the last lot, "CHECK POINT" for the others.
    void SetText(bool isFinal);
    // Shows the effect node and plays every particle system below it.
    void PlayEffect();

    bool CurIsSameDir() const { return curIsSameDir; }
    float ProgressSpeed() const { return progressSpeed; }
    // The state icon shown now ("Park", "Cross", "Check"), or an empty text for none.
    std::string_view ShownIcon() const;

  protected:
    void on_created() override;
    void on_enable() override;

  private:
    // Stretches the sign's plate to the label and puts the icon at the label's left.
    void LayoutSign();
    void ShowIcon(int state, const engine::Color& tint);

    engine::SpriteRenderer* spr = nullptr;
    engine::SpriteRenderer* arrowSpr = nullptr;
    engine::TextMesh* textMesh = nullptr;
    engine::Material* progressMat = nullptr;  // owned by the "Progress" renderer
    engine::BoxCollider* boxCollider = nullptr;
    engine::NodeRef effectNode;
    engine::NodeRef signNode;
    bool curIsSameDir = false;
    float progressSpeed = kCheckpointSpeed;
    bool mIsTarget = false;
};

}  // namespace game
