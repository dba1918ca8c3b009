#include "game/level/path_planner.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numbers>
#include <optional>

namespace game {

namespace {

constexpr float kCell = 0.3f;         // position bins of the search, metres
constexpr int kHeadings = 72;         // heading bins (5 degrees)
constexpr float kArc = 0.6f;          // metres driven by one expansion
constexpr int kSubSteps = 3;          // collision checks along one arc
constexpr float kReverseCost = 1.6f;  // per metre, over 1 forward
constexpr float kSwitchCost = 2.5f;   // a change of driving direction
constexpr float kSteerCost = 0.08f;   // per metre per unit of steering
constexpr float kSteerChangeCost = 0.15f;
constexpr float kHeuristicWeight = 1.6f;
constexpr float kShotLength = 8.f;  // longest straight run tried onto a goal
constexpr float kSteers[] = {-1.f, -0.5f, 0.f, 0.5f, 1.f};
constexpr float kApproachRuns[] = {3.f, 5.f};  // straight runs from staging poses to a goal
constexpr float kStagingDistance = 0.3f;       // how near a staging pose will do
// A block reaching this deep into the car's box where it starts: no way out (a bollard rose
// under it, or it stands in a shuttle's lane). A car touching a wall overlaps its cells by
// a few centimetres.
constexpr float kMaxOverlap = 0.6f;
// Metres from the start that need only the start's room: at least this, and the car's own
// length, so that a long car standing off-centre in a bay can drive out of it.
constexpr float kStartRelief = 1.8f;

// Arcs from one pose: the pose after driving `distance` (negative: reversing) with
// curvature `k` (1/m, + to the right), the rear axle following the arc. The search drives
// many arcs from each pose and tests each end, so the start's sine and cosine are taken once
// and every end comes with its own (the values are those of std::sin and std::cos of the
// yaw, whoever computes them).
struct ArcsFrom {
    Pose2 p;
    float rearAxle, fx, fz, rx, rz;
    mutable float lastYaw = std::numeric_limits<float>::quiet_NaN(), lastSin = 0, lastCos = 1;
    ArcsFrom(const Pose2& start, float axle, float sinYaw, float cosYaw)
        : p(start),
          rearAxle(axle),
          fx(sinYaw),
          fz(cosYaw),
          rx(start.x - sinYaw * axle),
          rz(start.z - cosYaw * axle) {}
    ArcsFrom(const Pose2& start, float axle)
        : ArcsFrom(start, axle, std::sin(start.yaw), std::cos(start.yaw)) {}

    // The end pose; `s` and `c` get the sine and cosine of its yaw.
    Pose2 End(float k, float distance, float& s, float& c) const {
        if (std::abs(k) < 1e-5f) {
            s = fx, c = fz;
            const float ex = rx + fx * distance, ez = rz + fz * distance;
            return {ex + s * rearAxle, ez + c * rearAxle, p.yaw};
        }
        // Centre of the turn, to the car's right for k > 0: right = (cos, -sin).
        const float cx = rx + fz / k, cz = rz - fx / k;
        const float yaw = p.yaw + k * distance;
        // The closing-arc scan's arcs all turn by one amount, so their end yaws are mostly
        // the same float: its sine and cosine are taken once.
        if (yaw != lastYaw) lastYaw = yaw, lastSin = std::sin(yaw), lastCos = std::cos(yaw);
        s = lastSin, c = lastCos;
        const float ex = cx - c / k, ez = cz + s / k;
        return {ex + s * rearAxle, ez + c * rearAxle, yaw};
    }
};

// A pose with the sine and cosine of its heading.
struct Heading {
    Pose2 pose;
    float s = 0, c = 1;
};

Pose2 Advance(const Pose2& p, float rearAxle, float k, float distance) {
    float s, c;
    return ArcsFrom(p, rearAxle).End(k, distance, s, c);
}

// A pose the search reached: 20 bytes, as a long search keeps a hundred thousand and more.
// The way into it (the record it came from, its direction and steering, the arcs driven
// from the start) is packed into one word.
class Record {
  public:
    // Arcs from the start are counted up to kMaxArcs: only the first few count (see
    // `reliefArcs`), for any car shorter than kMaxArcs arcs.
    static constexpr int kMaxArcs = 63;
    static constexpr size_t kMaxCount = size_t{1} << 22;  // records one search can hold

    Record() = default;
    Record(const Pose2& p, float cost, int parent, int arcs, int dir, int steer)
        : pose(p),
          g(cost),
          link_(static_cast<std::uint32_t>(parent + 1) << 10 |
                static_cast<std::uint32_t>(std::min(arcs, kMaxArcs)) << 4 |
                static_cast<std::uint32_t>(steer) << 1 | (dir < 0 ? 1u : 0u)) {}
    int parent() const { return static_cast<int>(link_ >> 10) - 1; }  // -1 for the start
    int arcs() const { return static_cast<int>(link_ >> 4 & 63); }
    int steer() const { return static_cast<int>(link_ >> 1 & 7); }  // index into kSteers
    int dir() const { return link_ & 1 ? -1 : 1; }

    Pose2 pose;
    float g = 0;

  private:
    std::uint32_t link_ = 0;
};
static_assert(sizeof(Record) == 20);

// A growing array in blocks of a fixed size (2^kBits elements): growing never copies what
// is there or holds an old and a new array at once (a doubling vector's peak is three times
// its contents), and its memory is within one block of what it holds. Emptied, it keeps the
// blocks it is told to for the next search.
template <class T, int kBits>
class BlockArray {
  public:
    static constexpr size_t kBlock = size_t{1} << kBits;

    size_t size() const { return size_; }
    T& operator[](size_t i) { return blocks_[i >> kBits][i & (kBlock - 1)]; }
    const T& operator[](size_t i) const { return blocks_[i >> kBits][i & (kBlock - 1)]; }
    void push_back(const T& v) {
        if (size_ == blocks_.size() * kBlock) blocks_.emplace_back(new T[kBlock]);
        (*this)[size_++] = v;
    }
    void pop_back() { --size_; }
    // `n` elements more (at most a block), left as they are.
    void Extend(size_t n) {
        size_ += n;
        if (size_ > blocks_.size() * kBlock) blocks_.emplace_back(new T[kBlock]);
    }
    // Empties the array, keeping at most `keep` blocks.
    void clear(size_t keep = std::numeric_limits<size_t>::max()) {
        size_ = 0;
        if (blocks_.size() > keep) blocks_.resize(keep);
    }
    size_t Bytes() const {
        return blocks_.size() * kBlock * sizeof(T) + blocks_.capacity() * sizeof(blocks_[0]);
    }

  private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    size_t size_ = 0;
};

// The records of a search, 8192 (160 KB) a block.
using RecordStore = BlockArray<Record, 13>;

// A min-heap of 64-bit keys over a BlockArray (32768 keys, 256 KB a block: blocks this
// large are mapped apart from the small allocations, and a sanitizer gives them back whole
// when they leave its quarantine; smaller ones would swell its size classes for good). Its keys are
// unique or equal whole, so it pops them in the one order any min-heap of them would.
class OpenHeap {
  public:
    bool empty() const { return keys_.size() == 0; }
    size_t size() const { return keys_.size(); }
    std::uint64_t top() const { return keys_[0]; }
    void push(std::uint64_t key) {
        keys_.push_back(key);
        size_t i = keys_.size() - 1;
        while (i > 0) {
            const size_t parent = (i - 1) / 2;
            const std::uint64_t p = keys_[parent];
            if (p <= key) break;
            keys_[i] = p;
            i = parent;
        }
        keys_[i] = key;
    }
    void pop() {
        const std::uint64_t last = keys_[keys_.size() - 1];
        keys_.pop_back();
        const size_t n = keys_.size();
        if (n == 0) return;
        size_t i = 0;
        for (;;) {
            size_t c = 2 * i + 1;
            if (c >= n) break;
            if (c + 1 < n && keys_[c + 1] < keys_[c]) ++c;
            const std::uint64_t child = keys_[c];
            if (child >= last) break;
            keys_[i] = child;
            i = c;
        }
        keys_[i] = last;
    }
    void clear(size_t keepBlocks = std::numeric_limits<size_t>::max()) { keys_.clear(keepBlocks); }
    size_t Bytes() const { return keys_.Bytes(); }

  private:
    BlockArray<std::uint64_t, 15> keys_;
};

// The arc ends the closing-arc scan tries depend only on the turn and the direction, and a
// goal's staging poses share its heading: each (turn, direction) is swept once per pose,
// its ends computed as a target's scan needs them.
struct Sweep {
    float turn = 0;
    int dir = 1;
    std::vector<float> lengths;  // sMin, then every 0.2 m up to sMin + kShotLength
    std::vector<Heading> ends;   // the arc end at each length, where `known`
    std::vector<unsigned char> known;
};

// Ground distance to the nearest goal over the cells the car's width fits through: a
// Dijkstra search from the goals, run only as far out as the distances asked for need (a
// search that ends near its start asks for a few cells, not the whole course). A cell's
// distance is final once the search's nearest open cell is no nearer, so each answer is
// the one a search over the whole course gives.
class GroundDistance {
  public:
    // Its tables, kept from search to search (sized to the course).
    struct Tables {
        std::vector<float> dist;
        std::vector<signed char> fits;  // -1: not asked yet
        OpenHeap open;                  // a min-heap
        size_t Bytes() const {
            return dist.capacity() * sizeof(float) + fits.capacity() + open.Bytes();
        }
    };

    GroundDistance(const CourseMap& map, const std::vector<Pose2>& goals, float halfWidth,
                   Tables& tables)
        : map_(map),
          halfWidth_(halfWidth),
          dist_(tables.dist),
          fits_(tables.fits),
          open_(tables.open) {
        open_.clear();
        w_ = std::max(1, static_cast<int>(map.Width() * map.Cell() / kCell));
        h_ = std::max(1, static_cast<int>(map.Height() * map.Cell() / kCell));
        // The cells with a border of one cell all round that the car never fits, so that a
        // cell's neighbours need no test of the edges.
        stride_ = w_ + 2;
        const size_t cells = static_cast<size_t>(stride_) * static_cast<size_t>(h_ + 2);
        dist_.assign(cells, std::numeric_limits<float>::infinity());
        fits_.assign(cells, -1);
        for (int ix = 0; ix < stride_; ++ix) fits_[ix] = fits_[cells - 1 - ix] = 0;
        for (int iz = 1; iz <= h_; ++iz) fits_[iz * stride_] = fits_[iz * stride_ + w_ + 1] = 0;
        const int around[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                  {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
        for (int k = 0; k < 8; ++k) {
            const auto [dx, dz] = around[k];
            offset_[k] = dz * stride_ + dx;
            step_[k] = kCell * (dx != 0 && dz != 0 ? 1.41421356f : 1.f);
        }
        for (const Pose2& g : goals)
            if (int i = IndexOf(g.x, g.z); i >= 0) {
                dist_[i] = 0;
                Push(0, i);
            }
    }
    // Infinity where the goals cannot be reached by the ground.
    float At(float x, float z) {
        const int i = IndexOf(x, z);
        if (i < 0) return std::numeric_limits<float>::infinity();
        while (!open_.empty() && DistanceOf(open_.top()) < dist_[i]) Step();
        return dist_[i];
    }

  private:
    // An open cell: its distance's bits above its index, so that one comparison orders the
    // cells by distance, then index (the distances are never negative).
    void Push(float d, int i) {
        open_.push(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(d)) << 32 |
                   static_cast<std::uint32_t>(i));
    }
    static float DistanceOf(std::uint64_t item) {
        return std::bit_cast<float>(static_cast<std::uint32_t>(item >> 32));
    }
    // Whether the car's width fits a cell, asked of the map once per cell rather than at
    // every visit from a neighbour.
    bool Passable(int i) {
        signed char& f = fits_[static_cast<size_t>(i)];
        if (f < 0) {
            const int ix = i % stride_ - 1, iz = i / stride_ - 1;
            f = map_.Clearance(map_.MinX() + (ix + 0.5f) * kCell,
                               map_.MinZ() + (iz + 0.5f) * kCell) >= halfWidth_;
        }
        return f != 0;
    }
    // Settles the nearest open cell.
    void Step() {
        const std::uint64_t top = open_.top();
        open_.pop();
        const float d = DistanceOf(top);
        const int i = static_cast<int>(top & 0xffffffffu);
        if (d > dist_[i]) return;
        for (int k = 0; k < 8; ++k) {
            const int j = i + offset_[k];
            if (!Passable(j)) continue;
            const float nd = d + step_[k];
            if (nd < dist_[j]) {
                dist_[j] = nd;
                Push(nd, j);
            }
        }
    }
    int IndexOf(float x, float z) const {
        const int ix = static_cast<int>((x - map_.MinX()) / kCell);
        const int iz = static_cast<int>((z - map_.MinZ()) / kCell);
        if (ix < 0 || iz < 0 || ix >= w_ || iz >= h_) return -1;
        return (iz + 1) * stride_ + ix + 1;
    }

    const CourseMap& map_;
    float halfWidth_;
    int w_ = 0, h_ = 0, stride_ = 0;
    int offset_[8] = {};
    float step_[8] = {};
    std::vector<float>& dist_;
    std::vector<signed char>& fits_;
    OpenHeap& open_;
};

}  // namespace

// The least cost found into each (cell, heading) bin a search reached: a table of the
// course's bins in pages of 1024 bins (4 KB, some 14 cells of a row with all their
// headings), a page made when the search first reaches one of its bins. A long search
// reaches tens of thousands of the millions of bins a course has, so its memory goes with
// what it reached rather than with the course, and it grows a page at a time, never copying.
class VisitedBins {
  public:
    static constexpr int kPageBits = 10;
    static constexpr size_t kPage = size_t{1} << kPageBits;

    // Forgets every bin, for a search over a course of `bins` bins.
    void Begin(size_t bins) {
        slabs_.clear();
        pages_ = 0;
        directory_.assign((bins >> kPageBits) + 1, kNoPage);
    }
    // The cost into `bin`, infinity where the search has not been.
    float Best(std::uint32_t bin) const {
        const std::uint32_t page = directory_[bin >> kPageBits];
        return page == kNoPage ? std::numeric_limits<float>::infinity()
                               : Page(page)[bin & (kPage - 1)];
    }
    // Whether `g` is less than the cost into `bin` so far; if so it becomes that cost.
    bool Improve(std::uint32_t bin, float g) {
        std::uint32_t& page = directory_[bin >> kPageBits];
        if (page == kNoPage) {
            page = pages_++;
            slabs_.Extend(kPage);
            float* p = Page(page);
            std::fill(p, p + kPage, std::numeric_limits<float>::infinity());
        }
        float& best = Page(page)[bin & (kPage - 1)];
        if (!(g < best)) return false;
        best = g;
        return true;
    }
    // Lets go of the slabs beyond the first `keep`.
    void Trim(size_t keep) {
        slabs_.clear(keep);
        pages_ = 0;
    }
    void FreeDirectory() { std::vector<std::uint32_t>().swap(directory_); }
    size_t Bytes() const { return slabs_.Bytes() + directory_.capacity() * sizeof(std::uint32_t); }

  private:
    static constexpr std::uint32_t kNoPage = 0xffffffffu;
    // The pages are cut from slabs of 64 (256 KB), large blocks as the open list's are.
    const float* Page(std::uint32_t page) const { return &slabs_[size_t{page} * kPage]; }
    float* Page(std::uint32_t page) { return &slabs_[size_t{page} * kPage]; }

    std::vector<std::uint32_t> directory_;  // each page's number, or kNoPage
    BlockArray<float, kPageBits + 6> slabs_;
    std::uint32_t pages_ = 0;  // in use, the first of slabs_
};

struct PlanScratch::Tables {
    VisitedBins best;
    RecordStore records;
    // A min-heap of the records to expand: the f-cost's bits above the record's index,
    // one comparison ordering them by cost, then index (the costs are never negative).
    OpenHeap open;
    GroundDistance::Tables ground;
    std::vector<Sweep> sweeps;
    std::vector<PathPoint> shot;
    // A search that ran out of its budget, kept to go on with (its tables above).
    struct Paused {
        const CourseMap* map = nullptr;
        std::uint64_t mapRevision = 0;  // the same map object may have been remade since
        CarShape car;
        PlanRequest request;
        int expansions = 0;
        Pose2 closest;
        float closestDistance = 0;

        // Whether `next` asks for this search with a larger budget.
        bool GoesOnAs(const CourseMap& m, const CarShape& c, const PlanRequest& next) const {
            auto samePose = [](const Pose2& a, const Pose2& b) {
                return a.x == b.x && a.z == b.z && a.yaw == b.yaw;
            };
            const PlanRequest& r = request;
            return &m == map && m.Revision() == mapRevision && c.length == car.length &&
                   c.width == car.width && c.centreZ == car.centreZ && c.rearAxle == car.rearAxle &&
                   c.wheelBase == car.wheelBase && c.maxSteer == car.maxSteer &&
                   samePose(next.start, r.start) && next.goals.size() == r.goals.size() &&
                   std::equal(next.goals.begin(), next.goals.end(), r.goals.begin(), samePose) &&
                   next.goalDistance == r.goalDistance && next.goalAngle == r.goalAngle &&
                   next.margin == r.margin && next.steerShare == r.steerShare &&
                   next.maxExpansions > expansions;
        }
    };
    std::optional<Paused> paused;

    // A new search over a course of `bins` bins.
    void Begin(size_t bins) {
        paused.reset();
        best.Begin(bins);
        records.clear();
        open.clear();
    }
    // After a search: tables of more than kKeptBytes (a long search's can reach hundreds of
    // MB) go back to their kept sizes; up to that they are all kept for the next search.
    void End() {
        paused.reset();
        if (Bytes() <= PlanScratch::kKeptBytes) return;
        records.clear(kKeptRecordBlocks);
        open.clear(kKeptOpenBlocks);
        best.Trim(kKeptBinSlabs);
        ground.open.clear(kKeptOpenBlocks);
        // The course-sized tables too, on a course too large for them to fit the bound.
        if (Bytes() > PlanScratch::kKeptBytes) {
            best.FreeDirectory();
            std::vector<float>().swap(ground.dist);
            std::vector<signed char>().swap(ground.fits);
        }
    }
    size_t Bytes() const {
        size_t sweepBytes = sweeps.capacity() * sizeof(Sweep);
        for (const Sweep& w : sweeps)
            sweepBytes += w.lengths.capacity() * sizeof(float) +
                          w.ends.capacity() * sizeof(Heading) + w.known.capacity();
        return records.Bytes() + open.Bytes() + best.Bytes() + ground.Bytes() + sweepBytes +
               shot.capacity() * sizeof(PathPoint);
    }
    // The kept sizes, in blocks: 320 KB of records, 256 KB each of open list, bins and the
    // ground distance's open list.
    static constexpr size_t kKeptRecordBlocks = 2, kKeptOpenBlocks = 1, kKeptBinSlabs = 1;
};

PlanScratch::PlanScratch() : tables_(std::make_unique<Tables>()) {}
PlanScratch::~PlanScratch() = default;

void PlanScratch::Release() {
    tables_ = std::make_unique<Tables>();
}

void PlanScratch::Forget() {
    tables_->End();
}

size_t PlanScratch::Bytes() const {
    return tables_->Bytes();
}

std::string DescribePlanEnd(const PlanReport& report) {
    char text[200];
    switch (report.end) {
        case PlanReport::End::Found:
            return "a way was found";
        case PlanReport::End::StartBlocked:
            std::snprintf(text, sizeof text,
                          "a block reaches %.2f m into the car where it stands (a bollard "
                          "risen under it, or a shuttle's lane)",
                          -report.startRoom);
            return text;
        case PlanReport::End::Exhausted:
        case PlanReport::End::Budget:
            std::snprintf(
                text, sizeof text,
                "%s after %d poses; the nearest came %.1f m from it, at (%.1f, %.1f) heading %.0f",
                report.end == PlanReport::End::Budget ? "the search ran out of its budget"
                                                      : "every pose the car can reach was tried",
                report.expansions, report.closestDistance, report.closest.x, report.closest.z,
                glm::degrees(report.closest.yaw));
            return text;
    }
    return {};
}

std::vector<PathPoint> PlanPath(const CourseMap& map, const CarShape& car,
                                const PlanRequest& request, PlanReport* report,
                                PlanScratch* scratch) {
    PlanReport noReport;
    PlanReport& out = report ? *report : noReport;
    std::optional<PlanScratch> ownScratch;
    PlanScratch::Tables& tables = (scratch ? *scratch : ownScratch.emplace()).tables();
    out = PlanReport{};
    out.closest = request.start;
    out.closestDistance = std::numeric_limits<float>::infinity();
    const Footprint footprint(car);
    if (request.goals.empty()) return {};
    const float kMax = std::tan(car.maxSteer * request.steerShare) / car.wheelBase;

    // What the search aims at: the goals themselves and, for each, staging poses lined up
    // with it a few metres ahead or behind, from which a straight run forward or back ends
    // on the goal. They give the search room where a goal's heading is hard to hit.
    std::vector<Pose2> targets;
    std::vector<Pose2> targetGoal;  // the goal each target leads to
    std::vector<float> targetRun;   // the straight run from the target to its goal
    for (const Pose2& g : request.goals) {
        targets.push_back(g), targetGoal.push_back(g), targetRun.push_back(0);
        const float fx = std::sin(g.yaw), fz = std::cos(g.yaw);
        for (float run : kApproachRuns)
            for (int dir : {1, -1}) {
                bool free = true;
                for (float d = 0; d <= run && free; d += 0.25f)
                    free = map.Free(footprint, {g.x - dir * fx * d, g.z - dir * fz * d, g.yaw},
                                    request.margin);
                if (!free) continue;
                targets.push_back({g.x - dir * fx * run, g.z - dir * fz * run, g.yaw});
                targetGoal.push_back(g);
                targetRun.push_back(dir * run);
            }
    }
    GroundDistance ground(map, targets, 0.5f * car.width, tables.ground);

    auto heuristic = [&](const Pose2& p) {
        float euclid = std::numeric_limits<float>::infinity();
        for (const Pose2& g : request.goals)
            euclid = std::min(euclid, std::hypot(g.x - p.x, g.z - p.z));
        const float h = ground.At(p.x, p.z);
        return std::isfinite(h) ? std::max(h, euclid) : euclid * 2.f;
    };
    auto atGoal = [&](const Pose2& p, size_t& reached) {
        for (size_t t = 0; t < targets.size(); ++t) {
            const Pose2& g = targets[t];
            const float tolerance = targetRun[t] == 0 ? request.goalDistance : kStagingDistance;
            if (std::hypot(g.x - p.x, g.z - p.z) <= tolerance &&
                std::abs(AngleDiff(p.yaw, g.yaw)) <= request.goalAngle) {
                reached = t;
                return true;
            }
        }
        return false;
    };
    // The analytic end of the search: from `p`, an arc (forward or back, at most the
    // steering limit) that turns the car onto a goal's heading, then a straight run onto
    // the goal. The arc's length is found where the goal's offset across the run changes
    // sign. Fills `shot` with the poses after `p`.
    // Each (turn, direction) of the scan below is swept once per pose (Sweep).
    std::vector<Sweep>& sweeps = tables.sweeps;
    size_t sweepsUsed = 0;
    auto analyticShot = [&](const Heading& from, std::vector<PathPoint>& shot, size_t& reached) {
        const Pose2& p = from.pose;
        const ArcsFrom arcs(p, car.rearAxle, from.s, from.c);
        sweepsUsed = 0;
        auto sweepOf = [&](float turn, int dir, float sMin) -> Sweep& {
            for (size_t i = 0; i < sweepsUsed; ++i)
                if (sweeps[i].turn == turn && sweeps[i].dir == dir) return sweeps[i];
            if (sweepsUsed == sweeps.size()) sweeps.emplace_back();
            Sweep& w = sweeps[sweepsUsed++];
            w.turn = turn, w.dir = dir;
            w.lengths.clear();
            w.lengths.push_back(sMin);
            for (float b = sMin + 0.2f; b <= sMin + kShotLength; b += 0.2f) w.lengths.push_back(b);
            w.ends.resize(w.lengths.size());
            w.known.assign(w.lengths.size(), 0);
            return w;
        };
        auto across = [](const Heading& q, const Pose2& g) {
            return (g.x - q.pose.x) * q.c - (g.z - q.pose.z) * q.s;
        };
        auto along = [](const Heading& q, const Pose2& g) {
            return (g.x - q.pose.x) * q.s + (g.z - q.pose.z) * q.c;
        };
        for (size_t t = 0; t < targets.size(); ++t) {
            const Pose2& g = targets[t];
            if (std::hypot(g.x - p.x, g.z - p.z) > kShotLength) continue;
            const float turn = AngleDiff(p.yaw, g.yaw);
            for (int dir : {1, -1}) {
                // The arc of length s turning by `turn`: curvature turn / (dir × s).
                auto end = [&](float s) {
                    if (s <= 0) return from;
                    Heading q;
                    q.pose = arcs.End(turn / (dir * s), dir * s, q.s, q.c);
                    return q;
                };
                const float sMin = std::abs(turn) / kMax;
                float s = -1;
                if (std::abs(turn) < 1e-3f) {
                    if (std::abs(across(from, g)) <= 0.05f) s = 0;
                } else {
                    Sweep& w = sweepOf(turn, dir, sMin);
                    auto endAt = [&](size_t j) -> const Heading& {
                        if (!w.known[j]) w.ends[j] = end(w.lengths[j]), w.known[j] = 1;
                        return w.ends[j];
                    };
                    // Every arc of the sweep turns by the same amount, so its end lies on one
                    // straight line from the start, as far out as the arc is long, with one
                    // heading: the offset across the run is a straight line in the length.
                    // Where that line is clearly on one side of zero (beyond what rounding
                    // can move), the side is taken from it; only near zero is the end itself
                    // computed. The side found is the computed end's every time.
                    const size_t n = w.lengths.size();
                    const float f0 = across(endAt(0), g);
                    const float sN = w.lengths[n - 1];
                    const float slope = n > 1 ? (across(endAt(n - 1), g) - f0) / (sN - sMin) : 0;
                    const float guard =
                        1e-4f + 2e-5f * (std::abs(p.x) + std::abs(p.z) + std::abs(g.x) +
                                         std::abs(g.z) + 2 * sN / std::abs(turn) +
                                         16 * (std::abs(p.yaw) + std::abs(turn) + 1));
                    // The line's side of the guard band at lengths[j]: -1 below it, +1 above,
                    // 0 within. The line is computed the same way at every j and only grows
                    // (or only falls) with j, so the sides run in at most three stretches
                    // (one side, the band, the other side).
                    auto sideAt = [&](size_t j) {
                        const float line = f0 + slope * (w.lengths[j] - sMin);
                        return line > guard ? 1 : line < -guard ? -1 : 0;
                    };
                    auto belowAt = [&](size_t j) {  // across(end at lengths[j]) <= 0
                        const int side = sideAt(j);
                        return side != 0 ? side < 0 : across(endAt(j), g) <= 0;
                    };
                    // The first length after which the side of the goal changes, as a walk
                    // over every length finds it: the arc's length is bisected there.
                    float a = sMin;
                    bool belowA = f0 <= 0;
                    auto next = [&](size_t j, bool belowB) {
                        const float b = w.lengths[j];
                        if (belowA != belowB) {
                            float lo = a, hi = b;
                            for (int it = 0; it < 14; ++it) {
                                const float mid = 0.5f * (lo + hi), fm = across(end(mid), g);
                                if ((fm <= 0) == belowA)
                                    lo = mid;
                                else
                                    hi = mid;
                            }
                            s = 0.5f * (lo + hi);
                        }
                        a = b, belowA = belowB;
                    };
                    if (slope >= 0 || slope < 0) {
                        // The stretches' ends, by bisection over the ordered sides; within a
                        // side's stretch the side of the goal changes at most at its start.
                        const int order = slope >= 0 ? 1 : -1;
                        auto firstFrom = [&](size_t from, int atLeast) {
                            size_t lo = from, hi = n;
                            while (lo < hi) {
                                const size_t mid = lo + (hi - lo) / 2;
                                if (order * sideAt(mid) >= atLeast)
                                    hi = mid;
                                else
                                    lo = mid + 1;
                            }
                            return lo;
                        };
                        const size_t band = firstFrom(1, 0), beyond = firstFrom(band, 1);
                        if (band > 1) {
                            next(1, belowAt(1));
                            if (s < 0) next(band - 1, belowA);
                        }
                        for (size_t j = band; j < beyond && s < 0; ++j) next(j, belowAt(j));
                        if (beyond < n && s < 0) {
                            next(beyond, belowAt(beyond));
                            if (s < 0) next(n - 1, belowA);
                        }
                    } else {
                        for (size_t j = 1; j < n && s < 0; ++j) next(j, belowAt(j));
                    }
                }
                if (s < 0) continue;
                const Heading qh = end(s);
                const Pose2& q = qh.pose;
                const float run = along(qh, g);
                if (std::abs(run) > kShotLength || std::abs(across(qh, g)) > 0.05f) continue;
                shot.clear();
                bool free = true;
                const int arcSteps = static_cast<int>(std::ceil(s / 0.25f));
                const float k = s > 0 ? turn / (dir * s) : 0.f;
                for (int i = 1; i <= arcSteps && free; ++i) {
                    // Along the one arc of length s (end(x) would be another, tighter arc
                    // that turns as far in x).
                    float as, ac;
                    const Pose2 a = arcs.End(
                        k, dir * s * static_cast<float>(i) / static_cast<float>(arcSteps), as, ac);
                    free = map.Free(footprint, a, as, ac, request.margin);
                    shot.push_back({a, dir});
                }
                const int runDir = run >= 0 ? 1 : -1;
                const int runSteps = static_cast<int>(std::ceil(std::abs(run) / 0.25f));
                for (int i = 1; i <= runSteps && free; ++i) {
                    const float d = run * static_cast<float>(i) / static_cast<float>(runSteps);
                    const Pose2 a{q.x + qh.s * d, q.z + qh.c * d, q.yaw};
                    free = map.Free(footprint, a, qh.s, qh.c, request.margin);
                    shot.push_back({a, runDir});
                }
                if (free) {
                    reached = t;
                    return true;
                }
            }
        }
        return false;
    };

    const int gw = static_cast<int>(map.Width() * map.Cell() / kCell) + 1;
    const int gh = static_cast<int>(map.Height() * map.Cell() / kCell) + 1;
    auto key = [&](const Pose2& p) {
        const int ix = static_cast<int>((p.x - map.MinX()) / kCell);
        const int iz = static_cast<int>((p.z - map.MinZ()) / kCell);
        if (ix < 0 || iz < 0 || ix >= gw || iz >= gh) return -1;
        int ih =
            static_cast<int>(std::lround(p.yaw / (2 * std::numbers::pi_v<float> / kHeadings))) %
            kHeadings;
        if (ih < 0) ih += kHeadings;
        return (iz * gw + ix) * kHeadings + ih;
    };
    if (static_cast<double>(gw) * gh * kHeadings >= std::numeric_limits<int>::max()) {
        engine::log_error("PathPlanner: a course of " + std::to_string(gw) + " x " +
                          std::to_string(gh) + " search cells is too large to plan over");
        return {};
    }
    const bool goOn = tables.paused && tables.paused->GoesOnAs(map, car, request);
    if (!goOn) tables.Begin(static_cast<size_t>(gw) * static_cast<size_t>(gh) * kHeadings);
    RecordStore& records = tables.records;
    // The open list as a heap in the kept vector, ordered as a priority_queue of (cost,
    // index) pairs would be.
    OpenHeap& open = tables.open;
    auto push = [&](float f, int i) {
        open.push(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(f)) << 32 |
                  static_cast<std::uint32_t>(i));
    };
    // A car that starts closer to something than the margin (or, by the map's cells,
    // overlapping it) may still drive off: near the start it only has to keep the room it
    // has, so it cannot press deeper into what it touches.
    const float startSlack = map.Room(footprint, request.start);
    out.startRoom = startSlack;
    const float relief = std::max(kStartRelief, car.length);
    // The room measured where the car stands varies by about a cell as the car moves over
    // the map's grid.
    const float startMargin = std::min(request.margin, startSlack - map.Cell());
    // The margin for a pose `arcs` arcs from the start: the distance driven is the sum of
    // that many kArc (added one arc at a time, as the car drives them), below `relief` for
    // the first `reliefArcs` of them.
    int reliefArcs = 0;
    for (float travelled = 0; travelled < relief && reliefArcs < Record::kMaxArcs;
         travelled += kArc)
        ++reliefArcs;
    auto marginAt = [&](int arcs) { return arcs < reliefArcs ? startMargin : request.margin; };
    if (startSlack < -kMaxOverlap) {
        out.end = PlanReport::End::StartBlocked;
        return {};
    }
    int expansions = 0;
    if (goOn) {
        const PlanScratch::Tables::Paused& from = *tables.paused;
        expansions = from.expansions;
        out.closest = from.closest;
        out.closestDistance = from.closestDistance;
        tables.paused.reset();
    } else {
        records.push_back({request.start, 0, -1, 0, 1, 2});
        push(heuristic(request.start), 0);
    }

    int found = -1;
    size_t reached = 0;
    std::vector<PathPoint>& shot = tables.shot;
    shot.clear();
    // An expansion adds at most ten records; the search ends as out of budget before the
    // records would outgrow their packed links.
    auto roomForMore = [&] { return records.size() + 10 < Record::kMaxCount; };
    for (; !open.empty() && expansions < request.maxExpansions && roomForMore(); ++expansions) {
        const int i = static_cast<int>(open.top() & 0xffffffffu);
        open.pop();
        const Record cur = records[static_cast<size_t>(i)];
        const int k = key(cur.pose);
        if (k >= 0 && cur.g > tables.best.Best(static_cast<std::uint32_t>(k))) continue;
        for (const Pose2& g : request.goals)
            if (const float d = std::hypot(g.x - cur.pose.x, g.z - cur.pose.z);
                d < out.closestDistance)
                out.closestDistance = d, out.closest = cur.pose;
        if (atGoal(cur.pose, reached)) {
            shot.clear();  // it may hold a failed try of an earlier pose
            found = i;
            break;
        }
        const Heading here{cur.pose, std::sin(cur.pose.yaw), std::cos(cur.pose.yaw)};
        if (analyticShot(here, shot, reached)) {
            found = i;
            break;
        }
        for (int dir : {1, -1})
            for (int s = 0; s < 5; ++s) {
                const float curvature = kSteers[s] * kMax;
                // The arc's poses first, then its cost and bin: an arc ending in a bin
                // already reached at no more cost is dropped before its poses are tested
                // against the course (the test is most of an expansion's work, and its
                // answer would not change that).
                Heading sub[kSubSteps];
                for (int j = 0; j < kSubSteps; ++j) {
                    const Heading& from = j == 0 ? here : sub[j - 1];
                    sub[j].pose = ArcsFrom(from.pose, car.rearAxle, from.s, from.c)
                                      .End(curvature, dir * kArc / kSubSteps, sub[j].s, sub[j].c);
                }
                const Pose2& p = sub[kSubSteps - 1].pose;
                float g = cur.g + kArc * (dir > 0 ? 1.f : kReverseCost) +
                          kArc * kSteerCost * std::abs(kSteers[s]) +
                          kSteerChangeCost * std::abs(kSteers[s] - kSteers[cur.steer()]);
                if (cur.parent() >= 0 && dir != cur.dir()) g += kSwitchCost;
                const int nk = key(p);
                if (nk < 0 || !(g < tables.best.Best(static_cast<std::uint32_t>(nk)))) continue;
                const int arcs = std::min(cur.arcs() + 1, Record::kMaxArcs);
                const float margin = marginAt(arcs);
                // The arc is free when all its poses are; the one farthest from the free
                // pose it starts at is the likeliest to be blocked, so it is tested first.
                bool free = true;
                for (int j = kSubSteps - 1; j >= 0 && free; --j)
                    free = map.Free(footprint, sub[j].pose, sub[j].s, sub[j].c, margin);
                if (!free) continue;
                tables.best.Improve(static_cast<std::uint32_t>(nk), g);
                records.push_back({p, g, i, arcs, dir, s});
                push(g + kHeuristicWeight * heuristic(p), static_cast<int>(records.size()) - 1);
            }
    }
    out.expansions = expansions;
    if (found < 0) {
        out.end = open.empty() ? PlanReport::End::Exhausted : PlanReport::End::Budget;
        out.tableBytes = tables.Bytes();
        if (out.end == PlanReport::End::Budget && request.keepWhenOutOfBudget)
            tables.paused = PlanScratch::Tables::Paused{
                &map, map.Revision(), car, request, expansions, out.closest, out.closestDistance};
        else
            tables.End();
        return {};
    }
    out.end = PlanReport::End::Found;

    // The chain of expansions, then each arc again at its checking resolution.
    std::vector<int> chain;
    for (int i = found; i >= 0; i = records[static_cast<size_t>(i)].parent()) chain.push_back(i);
    std::reverse(chain.begin(), chain.end());
    std::vector<PathPoint> path{{request.start, 1}};
    for (size_t c = 1; c < chain.size(); ++c) {
        const Record& r = records[static_cast<size_t>(chain[c])];
        Pose2 p = records[static_cast<size_t>(r.parent())].pose;
        for (int sub = 0; sub < kSubSteps; ++sub) {
            p = Advance(p, car.rearAxle, kSteers[r.steer()] * kMax, r.dir() * kArc / kSubSteps);
            path.push_back({sub + 1 == kSubSteps ? r.pose : p, r.dir()});
        }
    }
    path.insert(path.end(), shot.begin(), shot.end());
    if (const float run = targetRun[reached]; run != 0) {
        // The staging pose's straight run onto its goal.
        const Pose2 from = path.back().pose, goal = targetGoal[reached];
        const int dir = run > 0 ? 1 : -1;
        const int steps = static_cast<int>(std::ceil(std::abs(run) / 0.25f));
        for (int i = 1; i <= steps; ++i) {
            const float k = static_cast<float>(i) / static_cast<float>(steps);
            path.push_back(
                {{from.x + (goal.x - from.x) * k, from.z + (goal.z - from.z) * k, goal.yaw}, dir});
        }
    }
    out.tableBytes = tables.Bytes();
    tables.End();
    return path;
}

}  // namespace game
