#include "game/level/autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <numbers>

#include "game/core/const.h"
#include "game/core/gf.h"
#include "game/data/car_table.h"
#include "game/level/level_entity.h"
#include "game/level/parking_lot.h"
#include "game/level/props.h"
#include "game/level/vehicle_entity.h"
#include "platform/physics.h"

namespace game {

namespace {

constexpr float kMaxStickSteer = 0.95f;  // leaves the stick some push at full lock
constexpr float kLateralAccel = 2.5f;    // m/s² allowed in turns
constexpr float kStopped = 0.15f;        // m/s counted as standing
constexpr float kArrive = 0.06f;         // metres short of a segment's end that will do
constexpr float kPlanRetrySeconds = 0.5f;
constexpr float kTightRoom = 0.5f;   // metres of room on the way that count as tight
constexpr float kTightSpeed = 1.5f;  // m/s through tight places
constexpr float kTightLook = 12.f;   // metres ahead looked at for them
// How far off a lot's centre a car that does not fit there aims (less than the lot's
// ParkingLot::kDistance by the planner's goal tolerance and some tracking).
constexpr float kGoalShift = 0.45f;
// Margins tried in turn: roomy first, tight where the course leaves no more.
constexpr float kMargins[] = {0.35f, 0.2f, 0.08f};
// When none of them finds a way within the usual search, one longer search: a long car
// turning round in front of a reverse bay needs many more poses tried. It is slow (seconds
// of planning) but rare.
constexpr float kLongSearchMargin = 0.2f;
constexpr int kLongSearchExpansions = 800000;

Pose2 PoseOf(const engine::Node& n) {
    const engine::Vec3 p = n.position();
    return {p.x, p.z, YawOf(n.forward())};
}

float Heading(const engine::Vec3& v, float yaw) {
    return v.x * std::sin(yaw) + v.z * std::cos(yaw);
}

}  // namespace

Autopilot::Autopilot(engine::World& world, std::string joystick)
    : mWorld(world), mHorizontal(joystick + ".Horizontal"), mVertical(joystick + ".Vertical") {
    mWorld.input().add_source(this);
}

Autopilot::~Autopilot() {
    mWorld.input().remove_source(this);
}

LevelEntity* Autopilot::PlayedLevel() {
    return LevelEntity::PlayedLevel();
}

void Autopilot::poll(engine::Input& input, uint64_t) {
    LevelEntity* level = PlayedLevel();
    // What was planned over goes with the level, its storage too: kept on for the next
    // level it would stand beside that level's loading, the moment the memory peaks.
    if (!level && mBlocks) ReleaseCourse();
    VehicleEntity* car = level && !level->gameOver ? level->CurVehicle() : nullptr;
    ParkingLot* lot = level ? level->curParkingLot : nullptr;
    mDriving = car && lot && lot->IsTarget() && car->CanControl() && car->rbody;
    if (!mDriving) {
        // Between missions and off the level the stick rests; written once, so that a
        // player's finger is not fought.
        if (mWroteStick) Write(input, {});
        mWroteStick = false;
        return;
    }
    const bool newMission = level->id() != mLevelId || car->id() != mVehicleId ||
                            level->curMissionIdx != mMission || lot != mLot;
    if (newMission) {
        mLevelId = level->id();
        mVehicleId = car->id();
        mMission = level->curMissionIdx;
        mLot = lot;
        mCar = CarShape::FromVehicle(*car);
        mPath.clear();
        mSinceResult = kPlanRetrySeconds;
        mMissedLots = 0;
        mEscapeDir = mLastEscapeDir = 0;
        mCaution = 0;
        mHpSeen = level->CurHp();
        mBackOff = false;
    }
    // A hit point lost is a contact: the plans from now on keep more room.
    if (level->CurHp() < mHpSeen) mCaution = std::min(mCaution + 1, kMaxCaution);
    mHpSeen = level->CurHp();
    const float dt = mWorld.time().delta_time;
    if (mEscapeDir != 0) {
        Write(input, Escape(*car, dt));
        return;
    }
    if (mPath.empty() && mBackOff) {
        // Stalled against something: back off toward more room first, so that the next way
        // does not start pressed against it.
        mBackOff = false;
        StartEscape(*level, *car);
        Write(input, Escape(*car, dt));
        return;
    }
    if (mPath.empty()) {
        mSinceResult += dt;
        if (mSinceResult >= kPlanRetrySeconds) {
            Plan(*level, *car, *lot);
            if (mPath.empty()) {
                StartEscape(*level, *car);
                engine::log_warning(mNoWay + (mEscapeDir > 0 ? "; it drives" : "; it backs") +
                                    " a metre straight toward more room and plans again");
            }
        }
        if (mPath.empty()) {
            Write(input, mEscapeDir != 0 ? Escape(*car, dt) : Stick{});
            return;
        }
    }
    Write(input, Track(*car, *lot, dt));
}

void Autopilot::Plan(LevelEntity& level, VehicleEntity& car, ParkingLot& lot) {
    ++mPlans;
    mSinceResult = 0;
    const CourseMap& map = MapOf(level);
    mGates = GatesOf(level.node());
    PlanRequest request;
    request.start = PoseOf(car.node());
    const Pose2 target = PoseOf(lot.node());
    request.goals.push_back(target);
    if (!lot.IsMatchDir())
        request.goals.push_back({target.x, target.z, target.yaw + std::numbers::pi_v<float>});
    // How far along its axis the car may stand off the lot's centre and still be taken.
    float shiftSlack = kGoalShift;
    if (lot.IsEndTarget()) {
        // The end bay takes the car once its footprint lies within the bay: how far off its
        // centre and heading it may stand depends on the room the car leaves in the bay.
        const auto* bay = lot.node().get_component<engine::BoxCollider>();
        const float tolerance = 2 * ParkingLot::kBayTolerance;
        const float room = bay ? std::min(bay->size().x + tolerance - mCar.width,
                                          bay->size().z + tolerance - mCar.length)
                               : 1.f;
        const float slack = 0.2f * std::max(0.f, room);  // a fifth of the room the car leaves
        request.goalDistance = std::clamp(slack, 0.1f, 0.5f);
        request.goalAngle =
            std::clamp(std::asin(std::min(1.f, slack / (0.5f * mCar.length))), 0.05f, 0.35f);
        const float along = bay ? 0.5f * (bay->size().z + tolerance - mCar.length) : 0.f;
        shiftSlack = std::max(0.f, along - request.goalDistance);
    }
    // A car too long for the lot's surroundings (its tail at a wall) may stand a little
    // forward or back in it.
    const Footprint footprint(mCar);
    const size_t centred = request.goals.size();
    for (size_t i = 0; i < centred && shiftSlack > 0.05f; ++i) {
        const Pose2 g = request.goals[i];
        if (map.Free(footprint, g, kMargins[std::size(kMargins) - 1])) continue;
        for (float shift : {shiftSlack, -shiftSlack})
            request.goals.push_back(
                {g.x + std::sin(g.yaw) * shift, g.z + std::cos(g.yaw) * shift, g.yaw});
    }
    // Standing in the lot without being taken: the next approach aims closer.
    const float closer = std::pow(0.5f, static_cast<float>(mMissedLots));
    request.goalDistance *= closer;
    request.goalAngle *= closer;
    // The search at the long search's margin keeps where it stopped in its own scratch
    // (the next margin's search uses the other), so that the long search goes on from
    // there rather than trying its first poses again.
    bool longScratchUsed = false;
    const std::vector<float> margins = Margins(mCaution);
    const size_t raised = margins.size() - std::size(kMargins);
    for (size_t i = 0; i < margins.size(); ++i) {
        const float margin = margins[i];
        // A raised margin no goal keeps cannot end a way: its search would only use up its
        // budget.
        if (i < raised &&
            std::none_of(request.goals.begin(), request.goals.end(),
                         [&](const Pose2& g) { return map.Free(footprint, g, margin); }))
            continue;
        request.margin = margin;
        request.keepWhenOutOfBudget = margin == kLongSearchMargin;
        longScratchUsed |= request.keepWhenOutOfBudget;
        mPath = PlanPath(map, mCar, request, nullptr,
                         request.keepWhenOutOfBudget ? &mLongScratch : &mPlanScratch);
        if (!mPath.empty()) break;
    }
    PlanReport report;
    if (mPath.empty()) {
        request.margin = kLongSearchMargin;
        request.maxExpansions = kLongSearchExpansions;
        request.keepWhenOutOfBudget = false;
        mPath = PlanPath(map, mCar, request, &report, &mLongScratch);
        longScratchUsed = true;
    }
    // A search kept at its budget is not gone on with by the next plan (its start differs),
    // and a long search's tables go back to their kept size.
    if (longScratchUsed) mLongScratch.Forget();
    if (mPath.empty()) {
        ++mFailedPlans;
        mNoWay = "Autopilot: no way to " + Goal(level, lot) + " from " + Where(car) + ": " +
                 DescribePlanEnd(report);
        return;
    }
    mRoom.clear();
    mStep.assign(1, 0.f);
    for (const PathPoint& p : mPath) mRoom.push_back(map.Room(footprint, p.pose));
    for (size_t i = 1; i < mPath.size(); ++i)
        mStep.push_back(std::hypot(mPath[i].pose.x - mPath[i - 1].pose.x,
                                   mPath[i].pose.z - mPath[i - 1].pose.z));
    mSegBegin = 0;
    mNearest = 0;
    mPhase = Phase::Drive;
    mStalled = 0;
    mHeld = 0;
}

std::string Autopilot::Goal(const LevelEntity& level, const ParkingLot& lot) const {
    const Pose2 p = PoseOf(lot.node());
    const float yaw = glm::degrees(p.yaw);
    char text[160];
    std::snprintf(text, sizeof text, "lot %d of %zu at (%.1f, %.1f) facing %.0f",
                  level.curMissionIdx + 1, level.targetLotList.size(), p.x, p.z, yaw);
    std::string out = text;
    if (!lot.IsMatchDir()) {
        std::snprintf(text, sizeof text, " or %.0f", yaw > 0 ? yaw - 180 : yaw + 180);
        out += text;
    }
    return out;
}

std::string Autopilot::Where(const VehicleEntity& car) const {
    const Pose2 p = PoseOf(car.node());
    const CarTable* row = car.CarData();
    const std::string& pfb = row ? row->PfbName() : std::string();
    char text[160];
    std::snprintf(text, sizeof text, "the %s (%.1f x %.1f m) at (%.1f, %.1f) heading %.0f",
                  pfb.empty() ? "car" : pfb.substr(pfb.find_last_of('/') + 1).c_str(), mCar.length,
                  mCar.width, p.x, p.z, glm::degrees(p.yaw));
    return text;
}

std::string Autopilot::Status() const {
    LevelEntity* level = PlayedLevel();
    VehicleEntity* car = level ? level->CurVehicle() : nullptr;
    ParkingLot* lot = level ? level->curParkingLot : nullptr;
    if (!level || !car) return "no level is being driven";
    if (!lot || !lot->IsTarget() || !car->CanControl())
        return "between missions, " + Where(*car) + " not under control";
    const Pose2 c = PoseOf(car->node()), l = PoseOf(lot->node());
    char text[200];
    const int hp = level->LvTable() ? level->LvTable()->StarLimit().z : 0;
    std::snprintf(text, sizeof text,
                  ", %.1f m from it, %d of %d hit points left; so far %d plans, %d without a way, "
                  "stalled %d times pushing without moving",
                  std::hypot(c.x - l.x, c.z - l.z), level->CurHp(), hp, mPlans, mFailedPlans,
                  mStalls);
    std::string doing = mEscapeDir > 0          ? "driving straight forward to get free"
                        : mEscapeDir < 0        ? "backing straight to get free"
                        : mPath.empty()         ? "about to plan again"
                        : mPhase == Phase::Hold ? "standing in the lot, not yet taken"
                                                : "following a way";
    std::string out =
        "driving to " + Goal(*level, *lot) + ", " + Where(*car) + text + "; now " + doing;
    if (mFailedPlans > 0) out += "; the last search without a way: " + mNoWay;
    return out;
}

void Autopilot::ReleaseCourse() {
    mBlocks.reset();
    mGates.clear();
    mPlanScratch.Release();
    mLongScratch.Release();
    mMap = CourseMap();
}

const CourseMap& Autopilot::MapOf(const LevelEntity& level) {
    CourseBlocks blocks = CourseBlocks::Of(level.node());
    if (!mBlocks || !blocks.SameAs(*mBlocks)) {
        mMap.Remake(blocks);  // in the storage of the last map
        mBlocks = std::move(blocks);
    }
    return mMap;
}

std::vector<float> Autopilot::Margins(int caution) {
    std::vector<float> out;
    for (int k = std::clamp(caution, 0, kMaxCaution); k > 0; --k)
        out.push_back(kMargins[0] + static_cast<float>(k) * kCautionMargin);
    out.insert(out.end(), std::begin(kMargins), std::end(kMargins));
    return out;
}

int Autopilot::EscapeDirection(const CourseMap& map, const CarShape& car, const Pose2& pose,
                               int lastDir) {
    const Footprint footprint(car);
    // The room the car has after the escape.
    auto room = [&](int dir) {
        return map.Room(footprint, {pose.x + dir * std::sin(pose.yaw) * kEscapeDistance,
                                    pose.z + dir * std::cos(pose.yaw) * kEscapeDistance, pose.yaw});
    };
    const float forward = room(1), back = room(-1);
    // Within the map's resolution the two count as the same.
    if (std::abs(forward - back) <= 2 * map.Cell()) return lastDir > 0 ? -1 : 1;
    return forward > back ? 1 : -1;
}

void Autopilot::StartEscape(LevelEntity& level, VehicleEntity& car) {
    const Pose2 pose = PoseOf(car.node());
    mEscapeDir = mLastEscapeDir = EscapeDirection(MapOf(level), mCar, pose, mLastEscapeDir);
    mEscapeTime = 0;
    mEscapeFrom = pose;
}

Autopilot::Stick Autopilot::Escape(VehicleEntity& car, float dt) {
    mEscapeTime += dt;
    const Pose2 pose = PoseOf(car.node());
    if (std::hypot(pose.x - mEscapeFrom.x, pose.z - mEscapeFrom.z) >= kEscapeDistance ||
        mEscapeTime >= kEscapeSeconds) {
        mEscapeDir = 0;
        mSinceResult = kPlanRetrySeconds;  // plan again at once
        return {};
    }
    return {0, 0.45f * static_cast<float>(mEscapeDir)};
}

size_t Autopilot::SegmentEnd() const {
    size_t e = mSegBegin + 1;
    while (e < mPath.size() &&
           mPath[e].dir == mPath[mSegBegin + 1 < mPath.size() ? mSegBegin + 1 : mSegBegin].dir)
        ++e;
    return e;  // one past the segment's last point
}

float Autopilot::ClosedGateAhead(size_t end) const {
    constexpr float kLook = 12.f;  // metres ahead worth looking
    std::vector<const Gate*> closed;
    for (const Gate& g : mGates) {
        const engine::Node* n = g.barrier.lock().get();
        const auto* barrier = n ? n->get_component<BarrierSwitch>() : nullptr;
        if (barrier && barrier->ArmAngle() > kGateOpenAngle) closed.push_back(&g);
    }
    if (closed.empty()) return std::numeric_limits<float>::infinity();
    const std::vector<CarShape::Circle> circles = mCar.Circles();
    float along = 0;
    for (size_t i = mNearest; i < end && along < kLook; ++i) {
        if (i > mNearest) along += mStep[i];
        const Pose2& p = mPath[i].pose;
        const float fx = std::sin(p.yaw), fz = std::cos(p.yaw);
        for (const CarShape::Circle& c : circles)
            for (const Gate* g : closed) {
                const float dx = p.x + fx * c.ahead - g->cx, dz = p.z + fz * c.ahead - g->cz;
                const float cs = std::cos(g->yaw), sn = std::sin(g->yaw);
                const float ex = std::max(0.f, std::abs(dx * cs - dz * sn) - g->halfX);
                const float ez = std::max(0.f, std::abs(dx * sn + dz * cs) - g->halfZ);
                if (std::hypot(ex, ez) < c.radius + kGateRoom) return along;
            }
    }
    return std::numeric_limits<float>::infinity();
}

Autopilot::Stick Autopilot::Track(VehicleEntity& car, ParkingLot& lot, float dt) {
    const Pose2 pose = PoseOf(car.node());
    const float speed = Heading(car.rbody->velocity(), pose.yaw);  // + forward

    if (mPhase == Phase::Hold) {
        mHeld += dt;
        // Accepted lots end the mission (and this drive); one that is not accepting the
        // car after a while gets a new approach from where the car stands.
        if (mHeld >= kHoldSeconds) {
            mPath.clear();
            mMissedLots = std::min(mMissedLots + 1, 3);
        }
        return {};
    }
    if (mPhase == Phase::Stop) {
        if (std::abs(speed) > kStopped) return {};
        const size_t end = SegmentEnd();
        if (end >= mPath.size()) {
            mPhase = Phase::Hold;
            mHeld = 0;
            return {};
        }
        mSegBegin = end - 1;  // the cusp starts the next segment
        mNearest = mSegBegin;
        mPhase = Phase::Drive;
        mStalled = 0;
    }
    (void)lot;
    return DriveSegment(car, pose, speed, dt);
}

Autopilot::Stick Autopilot::DriveSegment(VehicleEntity& car, const Pose2& pose, float speed,
                                         float dt) {
    const size_t end = SegmentEnd();
    const int dir = mPath[std::min(mSegBegin + 1, mPath.size() - 1)].dir;
    const float fx = std::sin(pose.yaw), fz = std::cos(pose.yaw);

    // Progress: the nearest point ahead within a short window.
    float bestD = 1e9f;
    for (size_t i = mNearest; i < end && i < mNearest + 24; ++i) {
        const float d = std::hypot(mPath[i].pose.x - pose.x, mPath[i].pose.z - pose.z);
        if (d < bestD) {
            bestD = d;
            mNearest = i;
        }
    }
    if (bestD > kStray) {
        mPath.clear();
        mSinceResult = kPlanRetrySeconds;  // at once
        return {};
    }

    // Distance left along the segment, measured on the final heading near its end.
    const Pose2& last = mPath[end - 1].pose;
    float remaining = 0;
    for (size_t i = mNearest + 1; i < end; ++i) remaining += mStep[i];
    const float lx = std::sin(last.yaw), lz = std::cos(last.yaw);
    const float along = dir * ((last.x - pose.x) * lx + (last.z - pose.z) * lz);
    if (remaining < 1.f) remaining = along;
    if (remaining <= kArrive) {
        mPhase = Phase::Stop;
        return {};
    }

    // Pure pursuit on the rear axle; past the segment's end the goal runs on straight.
    const float rx = pose.x - fx * mCar.rearAxle, rz = pose.z - fz * mCar.rearAxle;
    const float lookahead = std::clamp(1.6f + 0.45f * std::abs(speed), 1.6f, 4.f);
    float tx = 0, tz = 0;
    bool found = false;
    for (size_t i = mNearest; i < end; ++i) {
        const Pose2& p = mPath[i].pose;
        const float px = p.x - std::sin(p.yaw) * mCar.rearAxle,
                    pz = p.z - std::cos(p.yaw) * mCar.rearAxle;
        if (std::hypot(px - rx, pz - rz) >= lookahead) {
            tx = px, tz = pz;
            found = true;
            break;
        }
    }
    if (!found) {
        const float px = last.x - lx * mCar.rearAxle, pz = last.z - lz * mCar.rearAxle;
        const float gap = std::hypot(px - rx, pz - rz);
        const float extra = std::max(0.f, lookahead - gap);
        tx = px + dir * lx * extra;
        tz = pz + dir * lz * extra;
    }
    const float mx = dir * fx, mz = dir * fz;  // the way the car travels
    const float dx = tx - rx, dz = tz - rz;
    const float alpha = std::atan2(dx * mz - dz * mx, dx * mx + dz * mz);  // + to its right
    const float ld = std::max(0.5f, std::hypot(dx, dz));
    const float curvature = 2.f * std::sin(alpha) / ld;
    float steer = std::atan(mCar.wheelBase * curvature) * static_cast<float>(dir);
    float h = std::clamp(steer / mCar.maxSteer, -kMaxStickSteer, kMaxStickSteer);

    // Speed: what lets it stop in time, slower in turns and in reverse.
    float target = dir > 0 ? kMaxSpeed : kReverseSpeed;
    target = std::min(target, std::sqrt(2.f * kBraking * std::max(0.f, remaining - kArrive)));
    target = std::min(target, std::sqrt(kLateralAccel / std::max(1e-3f, std::abs(curvature))));
    target = std::max(target, remaining > 0.3f ? kCreepSpeed : 0.35f);
    // Tight places ahead (a gap in a wall, a bay's mouth): slow to kTightSpeed by then, so
    // that the car keeps to the way closely (a long car's corners swing wide at speed).
    // Once cautious, the plans keep more room, and as much more counts as tight.
    const float tightRoom = kTightRoom + static_cast<float>(mCaution) * kCautionMargin;
    float ahead = 0;
    for (size_t i = mNearest; i < end && ahead < kTightLook; ++i) {
        if (i > mNearest) ahead += mStep[i];
        if (i < mRoom.size() && mRoom[i] < tightRoom) {
            const float tight = mCaution > 0 ? kCautiousTightSpeed : kTightSpeed;
            target = std::min(target, std::sqrt(tight * tight + 2.f * kBraking * ahead));
            break;
        }
    }
    const float moving = speed * dir;  // + along the segment

    // A barrier not up yet: stop short of its arm and wait, stick let go (which also
    // keeps the car's stuck check quiet), until it has lifted.
    if (const float gate = ClosedGateAhead(end); gate < 1e6f) {
        const float room = gate - 0.2f;
        if (room <= 0.05f) {
            mStalled = 0;
            return {};
        }
        target = std::min(target, std::sqrt(2.f * kBraking * room));
    }

    // Stalled: pushing without getting anywhere (a kerb, a wheel hung up): plan again
    // before the stuck check of the car costs a hit point.
    if (std::abs(speed) < 0.05f) {
        mStalled += dt;
        if (mStalled >= kStallSeconds) {
            ++mStalls;
            mCaution = std::min(mCaution + 1, kMaxCaution);
            mPath.clear();
            mSinceResult = kPlanRetrySeconds;  // once backed off
            mBackOff = true;
            return {};
        }
    } else {
        mStalled = 0;
    }

    float v = 0;
    if (moving > target + 0.3f) {
        v = 0;  // the brake (with some reverse pull while steering)
        if (dir < 0) h = 0;
    } else {
        const float push = std::clamp(0.35f + 0.6f * (target - moving), 0.2f, 1.f);
        const float free = std::sqrt(std::max(0.f, 1.f - h * h));
        v = dir * std::min(free, std::sqrt(std::max(0.04f, push * push - h * h)));
    }
    (void)car;
    return {h, v};
}

void Autopilot::Write(engine::Input& input, Stick stick) {
    // Inside the joystick's disc, as a thumb can reach.
    const float len = std::hypot(stick.h, stick.v);
    if (len > 1) stick.h /= len, stick.v /= len;
    input.apply(engine::InputEvent::set_axis(mHorizontal, stick.h));
    input.apply(engine::InputEvent::set_axis(mVertical, stick.v));
    mWroteStick = true;
}

}  // namespace game
