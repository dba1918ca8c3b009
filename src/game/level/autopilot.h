#pragma once
// Autopilot: drives the player's car through the levels the way a thumb on the on-screen
// joystick would. It is an input source: once a frame, before anything reads the input, it
// writes the joystick's named axes ("Steer.Horizontal", "Steer.Vertical") and nothing else,
// so the car, the stuck check and the recording of input see exactly what a player's stick
// would give. The stick stays inside the joystick's disc.
//
// For each mission of the shown level (LevelEntity::curParkingLot) it maps the course
// (CourseMap), plans a way from the car to the lot over the car's kinematics, reversing
// where that is shorter or needed (PlanPath), and follows it: pure pursuit on the rear axle
// for the steering, a speed that lets it stop at each change of direction and at the lot,
// the brake between. In the lot it lets go of the stick until the lot fills. It plans again
// when the car strays from the way, stalls, or stands in the lot without being accepted.
// Before a barrier whose arm is still down it stops with the stick let go and waits under
// it (the arm lifts for a car in its trigger) until the arm is up.
// When there is no way from where the car stands (pinned against an obstacle, or one rose
// under it), it first drives a metre straight forward or back, whichever leaves the car
// more room, and plans again from there.
// After the car hits something (a hit point lost) or stalls, it drives the rest of the
// mission cautiously: each such contact makes the next plans keep more room from the
// course's blocks (the usual margins are the fallback), and tight places are passed below the
// speed at which a touch costs a hit point. A stall also backs the car off a metre toward more
// room before it plans again, so the new way does not start pressed against what stopped it.
// Without a contact the plans are those of a car driven without caution.
//
// The autopilot holds no game state of its own beyond the current way; it finds the level
// through GF's entity manager each frame and leaves the stick alone while no level is
// being driven (the menu, the result screens). Within a level the map is remade in its own
// storage when the course changes and the searches reuse their tables; once no level is
// played it lets go of the course's map and the search's tables.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/level/course_map.h"
#include "game/level/path_planner.h"
#include "platform/engine.h"

namespace game {

class LevelEntity;
class ParkingLot;
class VehicleEntity;

class Autopilot : public engine::InputSource {
  public:
    static constexpr float kMaxSpeed = 5.5f;        // m/s forward on a straight
    static constexpr float kReverseSpeed = 2.5f;    // m/s in reverse
    static constexpr float kCreepSpeed = 0.7f;      // m/s while closing in on a stop
    static constexpr float kBraking = 2.2f;         // m/s² planned for stops
    static constexpr float kStray = 1.2f;           // metres off the way before planning again
    static constexpr float kStallSeconds = 1.5f;    // stick held without moving
    static constexpr float kHoldSeconds = 2.5f;     // stopped in the lot without being accepted
    static constexpr float kGateOpenAngle = -70.f;  // a barrier arm this high lets cars by
    static constexpr float kGateRoom = 0.3f;  // metres kept from a closed arm, beyond the margin
    static constexpr float kEscapeDistance = 1.f;  // metres driven straight to get free
    static constexpr float kEscapeSeconds = 1.5f;  // the longest an escape is driven
    // Metres of room added to the planner's margins for each contact of the mission, up to
    // kMaxCaution contacts.
    static constexpr float kCautionMargin = 0.15f;
    static constexpr int kMaxCaution = 3;
    // m/s through tight places once the car has had a contact: below the speed a touch
    // costs a hit point at (VehicleEntity::kMinDamageSpeed).
    static constexpr float kCautiousTightSpeed = 0.8f;

    // Feeds `world`'s input from now on; `joystick` names the axes ("Steer").
    explicit Autopilot(engine::World& world, std::string joystick = "Steer");
    ~Autopilot() override;
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;

    void poll(engine::Input& input, uint64_t frame) override;

    // Whether it is driving a level's car this frame.
    bool Driving() const { return mDriving; }
    // Ways planned since construction (a mission's first plan included).
    int Plans() const { return mPlans; }
    // Plans that found no way.
    int FailedPlans() const { return mFailedPlans; }
    // Whether it holds a course's map and search tables (from the first plan on a level
    // until no level is played).
    bool HoldsCourse() const { return mBlocks.has_value(); }
    // Bytes of the map's and the search tables' storage it holds now.
    size_t HeldBytes() const {
        return mMap.StorageBytes() + mPlanScratch.Bytes() + mLongScratch.Bytes();
    }
    const std::vector<PathPoint>& Way() const { return mPath; }
    // What it is doing now, in words for a log line: the goal (lot, where, which way), the
    // car and where it stands, the plans so far and the last search that found no way.
    std::string Status() const;

    // The level being played now (shown, not a preview, with a car), or null.
    static LevelEntity* PlayedLevel();

    // The straight escape from `pose`: +1 forward or -1 back, whichever leaves `car` more
    // room after kEscapeDistance; on a tie the other way than `lastDir` (forward first).
    static int EscapeDirection(const CourseMap& map, const CarShape& car, const Pose2& pose,
                               int lastDir);
    // The planner's margins, tried in turn until one finds a way: with `caution` contacts
    // (capped at kMaxCaution), first the usual ones each raised by caution * kCautionMargin,
    // then the usual ones.
    static std::vector<float> Margins(int caution);
    // Contacts this mission (hits and stalls).
    int Caution() const { return mCaution; }

  private:
    enum class Phase { Drive, Stop, Hold };
    struct Stick {
        float h = 0, v = 0;
    };

    void Plan(LevelEntity& level, VehicleEntity& car, ParkingLot& lot);
    // The map of the course as it stands: the one made last while the layout is the same
    // (most plans of a level see the same course), else a new one.
    const CourseMap& MapOf(const LevelEntity& level);
    // Lets go of the course planned over last (its map, gates and the search's tables).
    void ReleaseCourse();
    // "lot 2 of 4 at (-6.0, 12.0) facing 90"
    std::string Goal(const LevelEntity& level, const ParkingLot& lot) const;
    // "the Truck (5.6 x 2.1 m) at (-6.2, -20.8) heading -12"
    std::string Where(const VehicleEntity& car) const;
    // Chooses the straight escape from where the car stands (no way was found).
    void StartEscape(LevelEntity& level, VehicleEntity& car);
    Stick Escape(VehicleEntity& car, float dt);
    Stick Track(VehicleEntity& car, ParkingLot& lot, float dt);
    Stick DriveSegment(VehicleEntity& car, const Pose2& pose, float speed, float dt);
    void Write(engine::Input& input, Stick stick);
    size_t SegmentEnd() const;
    // Metres along the way from the car to the first pose before `end` that comes within
    // kGateRoom of a barrier arm that is not up yet; infinity when there is none.
    float ClosedGateAhead(size_t end) const;

    engine::World& mWorld;
    std::string mHorizontal, mVertical;
    bool mDriving = false;
    bool mWroteStick = false;

    // The mission being driven.
    int mLevelId = 0, mVehicleId = 0, mMission = -1;
    const ParkingLot* mLot = nullptr;
    CarShape mCar;
    std::vector<PathPoint> mPath;
    std::vector<float> mRoom;  // the car's room at each point of the way
    std::vector<float> mStep;  // metres from the point before to each point of the way
    std::vector<Gate> mGates;
    std::optional<CourseBlocks> mBlocks;  // what mMap was made of; none: no course mapped
    CourseMap mMap;                       // remade in its storage while the level lasts
    PlanScratch mPlanScratch;             // the planner's tables, kept between plans
    PlanScratch mLongScratch;             // those of the long search's margin
    size_t mSegBegin = 0;  // first point of the current segment (one driving direction)
    size_t mNearest = 0;   // the point of the way nearest the car
    Phase mPhase = Phase::Drive;
    float mStalled = 0;      // seconds the stick pushed without the car moving
    float mHeld = 0;         // seconds at rest at the end of the way
    float mSinceResult = 0;  // seconds since a plan failed
    int mMissedLots = 0;     // approaches of this mission's lot that it did not take
    int mPlans = 0, mFailedPlans = 0;
    int mStalls = 0;         // times the car did not move for kStallSeconds of stick
    int mCaution = 0;        // contacts this mission: hits and stalls
    int mHpSeen = -1;        // the level's hit points last frame
    bool mBackOff = false;   // a stall asks for a straight escape before the next plan
    std::string mNoWay;      // what the last plan without a way found
    int mEscapeDir = 0;      // +1 forward, -1 back while escaping, else 0
    int mLastEscapeDir = 0;  // the direction of the last escape, tried second next time
    float mEscapeTime = 0;   // seconds the escape has been driven
    Pose2 mEscapeFrom;
};

}  // namespace game
