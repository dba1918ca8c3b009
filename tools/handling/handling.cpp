// handling: drives every car of the car table headless through the joystick's "Steer"
// axes, on flat ground and on a 5° slope, and prints one row of handling figures per car.
//
//   build/handling [--car ID] [--markdown] [--assets DIR]
//
// --assets measures the cars of another content root (say, an older checkout's assets).
//
// The columns are explained in docs/HANDLING.md; rerun it whenever a car changes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "car_stage.h"
#include "engine/physics/body_pitch.h"
#include "engine/render/renderer.h"
#include "engine/ui/register.h"
#include "framework/core/core_components.h"
#include "framework/runtime/runtime_components.h"
#include "framework/ui/ui_component.h"
#include "game/ads/ads_components.h"
#include "game/core/const.h"
#include "game/core/core_components.h"
#include "game/core/gf.h"
#include "game/core/utility_ext.h"
#include "game/level/entity_extension.h"
#include "game/level/handling_measure.h"
#include "game/level/level_components.h"
#include "game/level/vehicle_entity.h"
#include "platform/engine.h"
#include "platform/framework.h"
#include "platform/physics.h"
#include "platform/tween.h"

namespace {

using game::CarTable;
using game::VehicleEntity;
namespace hm = game::handling;

constexpr float kStep = engine::Time::fixed_delta_time;  // seconds of one physics step
constexpr float kMsToKmh = 3.6f;
constexpr float kGravity = 9.81f;     // m/s²
constexpr float kTurnSpeed = 8.f;     // km/h the turning circle is driven at
constexpr float kSlopeDegrees = 5.f;  // the slope the creep is measured on
constexpr float kCreepSeconds = 5.f;  // how long a car left alone is watched
constexpr float kStopFrom = 20.f;     // km/h the stops start from
constexpr float kPitchSettle = 0.5f;  // seconds the body's pitch is watched after a stop
constexpr engine::Vec3 kSlopeOrigin{1000, 0, 0};

// The framework node reduced to what a car reaches through GF: resources, data tables and
// entities (no UI: the car works without a joystick on screen).
constexpr const char* kFrameworkTemplate = R"({
  "name": "GameFramework",
  "components": [
    { "type": "EventComponent" },
    { "type": "ResourceComponent", "mode": "Package" },
    { "type": "DataTableComponent" },
    { "type": "LocalizationComponent" },
    { "type": "EntityComponent", "groups": ["Default", "Effect", "Cars", "Level", "UnRecycle"] },
    { "type": "UIComponent", "groups": ["UIForm"] },
    { "type": "GF" } ]
})";

engine::Vec2 Flat(const engine::Vec3& v) {
    return {v.x, v.z};
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One car's figures; negative times mean "never reached".
struct Figures {
    std::string name;
    float t10 = -1, t20 = -1, t30 = -1;  // seconds from rest at full stick
    float top = 0;                       // km/h, the most in 10 s of full stick
    float hold02 = 0, hold05 = 0;        // km/h after 6 s of stick 0.2 / 0.5
    float stopDist = 0, stopG = 0;       // stick released from 20 km/h: metres, mean g
    float stopPitch = 0;                 // the body's most nose-down degrees in that stop
    float revDist = 0, revG = 0;         // full reverse from 20 km/h: metres, mean g
    float turnSpeed = 0;                 // km/h, mean while the circle is recorded
    float circleCentre = 0, circleKerb = 0, circleWall = 0;  // diameters, metres
    float reverseAngle = 0;               // degrees the rear axle's travel is off the car's axis
    float reverseCentreAngle = 0;         // the same at the car's centre of mass
    float creepFlat = 0, creepSlope = 0;  // centimetres in kCreepSeconds, control taken away
    float creepRolling = 0;               // the same, control taken away rolling down a slope
    int stepsMove = -1, stepsTurn = -1;   // physics steps from input to response
};

// A headless world: the shipped assets, physics, the framework and the level components,
// a large flat ground and a 5° slope far from it.
class Bench {
  public:
    explicit Bench(const std::string& root)
        : assets(root), physics(std::make_unique<engine::PhysicsWorld>(world)) {
        world.set_assets(&assets);
        world.set_service<tween::TweenManager>(tweens.get());
        world.screen().resize(720, 1280);
        engine::ComponentRegistry& r = world.registry();
        engine::register_render_components(r);
        engine::register_ui_components(r);
        engine::register_physics_components(r);
        fw::register_core_components(r);
        fw::register_runtime_components(r);
        fw::register_ui_components(r);
        game::RegisterCoreComponents(r);
        game::register_ads_components(r);
        game::RegisterLevelComponents(r);
        std::string error;
        if (!engine::instantiate_template(world, kFrameworkTemplate, "framework.json", nullptr,
                                          &error))
            engine::log_error("handling: framework does not build: " + error);
        world.frame(kStep);  // GF collects the services
        entities = game::GF::Entity();
        if (entities) game::EntityExtension::RegisterEntityLogics(entities->logic_registry());
        if (auto* tables = game::GF::DataTable()) {
            cars = tables->CreateDataTable<CarTable>();
            const std::string text = ReadFile(root + "/MainGame/DataTable/CarTable.txt");
            if (!cars->parse_text(text, {}, error))
                engine::log_error("handling: car table: " + error);
        }
        game_test::AddGround(world, "Ground");
        game_test::AddGround(world, "Slope", kSlopeOrigin, kSlopeDegrees, {200, 1, 200});
    }
    ~Bench() {
        world.destroy_all();
        world.frame(0);
    }

    // The car of row `id` at `position`, settled on its wheels and under control; null when
    // it does not show.
    VehicleEntity* Show(int id, const engine::Vec3& position) {
        Hide();
        const CarTable* row = cars ? cars->get_row(id) : nullptr;
        if (!row || !entities) return nullptr;
        car = game_test::ShowTableCar(world, *entities, *row, position, 0, &carId);
        if (!car || !car->rbody) {
            engine::log_error("handling: car " + std::to_string(id) + " does not show");
            car = nullptr;
            return nullptr;
        }
        game_test::SettleAndControl(world, *car);
        return car;
    }
    void Hide() {
        if (car && entities) entities->hide_entity(carId);
        car = nullptr;
        world.frame(kStep);
    }

    // One physics step with the stick at (h, v): the axes are set, the car reads them.
    void Step(float h, float v) {
        engine::Input& input = world.input();
        const std::string name(game::Const::JOYSTICK);
        input.apply(engine::InputEvent::set_axis(name + ".Horizontal", h));
        input.apply(engine::InputEvent::set_axis(name + ".Vertical", v));
        if (car) car->UpdateController();
        world.frame(kStep);
    }
    void Run(float seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kStep)); i < n; ++i)
            world.frame(kStep);
    }
    // The stick held at (h, v) for `seconds`; `each` sees every step's result.
    void Hold(float h, float v, float seconds, const std::function<void()>& each = {}) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kStep)); i < n; ++i) {
            Step(h, v);
            if (each) each();
        }
    }
    float Speed() const { return glm::length(car->rbody->velocity()) * kMsToKmh; }
    float ForwardSpeed() const {
        return glm::dot(car->rbody->velocity(), car->node().forward()) * kMsToKmh;
    }

    fw::DataTable<CarTable>* cars = nullptr;
    VehicleEntity* car = nullptr;

  private:
    engine::FileAssetSource assets;
    engine::World world;
    std::unique_ptr<engine::UiSystem> uiSystem = std::make_unique<engine::UiSystem>(world);
    std::unique_ptr<tween::TweenManager> tweens = std::make_unique<tween::TweenManager>(world);
    std::unique_ptr<engine::PhysicsWorld> physics;
    fw::EntityComponent* entities = nullptr;
    int carId = 0;
};

// The outer corners of the car's body collider (the "Collider" child), in the ground plane.
std::vector<engine::Vec2> BodyCorners(const VehicleEntity& car) {
    std::vector<engine::Vec2> out;
    const engine::Node* node = car.node().find("Collider");
    const engine::BoxCollider* box = node ? node->get_component<engine::BoxCollider>() : nullptr;
    if (!box) return out;
    const engine::Vec3 c = box->center(), half = box->size() * 0.5f;
    for (float sx : {-1.f, 1.f})
        for (float sz : {-1.f, 1.f})
            out.push_back(
                Flat(node->transform_point(c + engine::Vec3(sx * half.x, 0, sz * half.z))));
    return out;
}

// The body's pitch now (degrees, + nose down); 0 for a car without a BodyPitch.
float Pitch(const VehicleEntity& car) {
    const auto* pitch = car.node().get_component<engine::BodyPitch>();
    return pitch ? pitch->pitch() : 0.f;
}

// Drives the stops from kStopFrom km/h with the stick at `v` (0 released, -1 reverse) until
// the car stands or rolls back: metres travelled, the mean deceleration in g and the body's
// most nose-down pitch, watched on to kPitchSettle seconds after the stop (the body lags).
void Stop(Bench& b, float v, float& metres, float& g, float& pitch) {
    for (int i = 0; i < 500 && b.Speed() < kStopFrom; ++i) b.Step(0, 1);
    const float from = b.ForwardSpeed() / kMsToKmh;
    engine::Vec3 last = b.car->node().position();
    float distance = 0;
    int steps = 0;
    pitch = 0;
    while (steps < 500 && b.ForwardSpeed() > 0.1f) {
        b.Step(0, v);
        ++steps;
        const engine::Vec3 p = b.car->node().position();
        distance += glm::length(Flat(p - last));
        last = p;
        pitch = std::max(pitch, Pitch(*b.car));
    }
    if (v == 0) b.Hold(0, 0, kPitchSettle, [&] { pitch = std::max(pitch, Pitch(*b.car)); });
    metres = distance;
    g = steps > 0 ? from / (steps * kStep) / kGravity : 0;
}

Figures Measure(Bench& b, const CarTable& row, int column) {
    Figures f;
    const std::string& template_ = row.PfbName();
    f.name = template_.substr(template_.find_last_of('/') + 1);
    const float x = -165.f + column * 30.f;
    int lane = 0;
    auto start = [&](const engine::Vec3& at) { return b.Show(row.Id(), at) != nullptr; };
    auto next = [&] { return engine::Vec3(x, 0.4f, -170.f + 40.f * lane++); };

    // From rest at full stick: times to speed and the top speed.
    if (!start(next())) return f;
    std::vector<float> curve;
    b.Hold(0, 1, 10.f, [&] { curve.push_back(b.Speed()); });
    f.t10 = hm::TimeToSpeed(curve, kStep, 10);
    f.t20 = hm::TimeToSpeed(curve, kStep, 20);
    f.t30 = hm::TimeToSpeed(curve, kStep, 30);
    f.top = *std::max_element(curve.begin(), curve.end());

    // Partial stick held.
    if (start(next())) {
        b.Hold(0, 0.2f, 6.f);
        f.hold02 = b.Speed();
    }
    if (start(next())) {
        b.Hold(0, 0.5f, 6.f);
        f.hold05 = b.Speed();
    }
    // Stops from 20 km/h.
    float revPitch = 0;
    if (start(next())) Stop(b, 0, f.stopDist, f.stopG, f.stopPitch);
    if (start(next())) Stop(b, -1, f.revDist, f.revG, revPitch);

    // Turning circle at full right lock near kTurnSpeed: full lock is full motor torque
    // (the stick's length), so the speed is held by releasing the stick (full brake) above it.
    if (start(next())) {
        auto drive = [&] { b.Step(1, b.Speed() < kTurnSpeed ? 0.05f : 0.f); };
        for (int i = 0; i < 250; ++i) drive();
        std::vector<engine::Vec2> centre, corners;
        std::vector<std::vector<engine::Vec2>> wheels(b.car->wheelCols.size());
        float speedSum = 0;
        const int n = 600;
        for (int i = 0; i < n; ++i) {
            drive();
            speedSum += b.Speed();
            centre.push_back(Flat(b.car->node().position()));
            for (size_t w = 0; w < wheels.size(); ++w)
                wheels[w].push_back(Flat(b.car->wheelCols[w]->world_position()));
            for (const engine::Vec2& c : BodyCorners(*b.car)) corners.push_back(c);
        }
        f.turnSpeed = speedSum / n;
        const hm::Circle path = hm::FitCircle(centre);
        if (path.valid) {
            f.circleCentre = 2 * path.radius;
            float kerb = 0;
            for (const auto& track : wheels)
                kerb = std::max(kerb, hm::MaxDistance(track, path.centre));
            f.circleKerb = 2 * kerb;
            f.circleWall = 2 * hm::MaxDistance(corners, path.centre);
        }
    }
    // Reverse from rest at full lock: the most the travel turns off the car's axis. At the
    // rear axle a car that grips travels along its axis (the front wheels steer), so any
    // angle there is a skid; at the centre the turn's geometry adds atan(tan(lock) / 2).
    if (start(next())) {
        b.Hold(1, -1, 3.f, [&] {
            if (b.Speed() < 1) return;
            const engine::Vec2 back = -Flat(b.car->node().forward());
            const std::vector<engine::WheelCollider*>& w = b.car->wheelCols;
            const engine::Vec3 rear = (w[2]->node().position() + w[3]->node().position()) * 0.5f;
            f.reverseAngle = std::max(
                f.reverseAngle, hm::AngleOffAxis(back, Flat(b.car->rbody->point_velocity(rear))));
            f.reverseCentreAngle = std::max(f.reverseCentreAngle,
                                            hm::AngleOffAxis(back, Flat(b.car->rbody->velocity())));
        });
    }
    // Creep: stopped with the stick released, then control taken away (as at a level's end).
    auto creep = [&](const engine::Vec3& at) {
        if (!start(at)) return 0.f;
        b.Hold(0, 0, 1.f);
        b.car->SetCanControl(false);
        const engine::Vec3 from = b.car->node().position();
        b.Run(kCreepSeconds);
        return glm::length(b.car->node().position() - from) * 100.f;
    };
    f.creepFlat = creep(next());
    f.creepSlope = creep(kSlopeOrigin + engine::Vec3(x / 5.f, 0.4f, 0));
    // Control taken away while rolling down the slope at half stick: watched from 2 s on.
    // The slope falls toward +Z, the way the car faces: it starts 60 m up the slope.
    const float up = 60.f * std::tan(glm::radians(kSlopeDegrees));
    if (start(kSlopeOrigin + engine::Vec3(x / 5.f, up + 0.4f, -60))) {
        b.Hold(0, 0.5f, 2.f);
        b.car->SetCanControl(false);
        b.Run(2.f);
        const engine::Vec3 from = b.car->node().position();
        b.Run(kCreepSeconds);
        f.creepRolling = glm::length(b.car->node().position() - from) * 100.f;
    }

    // Steps from the stick to a response: moving off from rest, and turning at speed.
    if (start(next())) {
        for (int i = 1; i <= 100 && f.stepsMove < 0; ++i) {
            b.Step(0, 1);
            if (b.Speed() >= 0.5f) f.stepsMove = i;
        }
        b.Hold(0, 1, 1.f);
        const float yaw0 = b.car->node().euler_angles().y;
        for (int i = 1; i <= 100 && f.stepsTurn < 0; ++i) {
            b.Step(1, 1);
            float d = std::abs(b.car->node().euler_angles().y - yaw0);
            if (d > 180) d = 360 - d;
            if (d >= 0.5f) f.stepsTurn = i;
        }
    }
    b.Hide();
    return f;
}

std::string Time(float seconds) {
    char s[16];
    if (seconds < 0) return "—";
    std::snprintf(s, sizeof s, "%.2f", seconds);
    return s;
}
std::string Num(float v, const char* format) {
    char s[24];
    std::snprintf(s, sizeof s, format, v);
    return s;
}

const std::vector<std::string> kHeader = {
    "car",       "t10 s",       "t20 s",      "t30 s",      "top km/h",  "0.2 km/h",
    "0.5 km/h",  "stop m",      "stop g",     "pitch°",     "rev m",     "rev g",
    "turn km/h", "centre m",    "kerb m",     "wall m",     "rev° axle", "rev° centre",
    "creep cm",  "5° creep cm", "5° roll cm", "move steps", "turn steps"};

std::vector<std::string> Cells(const Figures& f) {
    return {f.name,
            Time(f.t10),
            Time(f.t20),
            Time(f.t30),
            Num(f.top, "%.1f"),
            Num(f.hold02, "%.1f"),
            Num(f.hold05, "%.1f"),
            Num(f.stopDist, "%.2f"),
            Num(f.stopG, "%.2f"),
            Num(f.stopPitch, "%.1f"),
            Num(f.revDist, "%.2f"),
            Num(f.revG, "%.2f"),
            Num(f.turnSpeed, "%.1f"),
            Num(f.circleCentre, "%.1f"),
            Num(f.circleKerb, "%.1f"),
            Num(f.circleWall, "%.1f"),
            Num(f.reverseAngle, "%.0f"),
            Num(f.reverseCentreAngle, "%.0f"),
            Num(f.creepFlat, "%.1f"),
            Num(f.creepSlope, "%.1f"),
            Num(f.creepRolling, "%.1f"),
            std::to_string(f.stepsMove),
            std::to_string(f.stepsTurn)};
}

void PrintRow(const std::vector<std::string>& cells, bool markdown) {
    std::string line = markdown ? "|" : "";
    for (const std::string& c : cells) {
        if (markdown) {
            line += " " + c + " |";
        } else {
            char s[32];
            std::snprintf(s, sizeof s, "%-12s", c.c_str());
            line += s;
        }
    }
    std::puts(line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    int only = 0;
    bool markdown = false;
    std::string root = PP_SOURCE_DIR "/assets";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--car") == 0 && i + 1 < argc) {
            only = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--markdown") == 0) {
            markdown = true;
        } else if (std::strcmp(argv[i], "--assets") == 0 && i + 1 < argc) {
            root = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--car ID] [--markdown] [--assets DIR]\n", argv[0]);
            return 2;
        }
    }
    engine::set_log_threshold(engine::LogLevel::Warning);
    Bench bench(root);
    if (!bench.cars || bench.cars->count() == 0) {
        std::fprintf(stderr, "handling: no car table\n");
        return 1;
    }
    PrintRow(kHeader, markdown);
    if (markdown) PrintRow(std::vector<std::string>(kHeader.size(), "---"), true);
    int shown = 0;
    for (size_t i = 0; i < bench.cars->count(); ++i) {
        const CarTable& row = *bench.cars->row_at(i);
        if (only != 0 && row.Id() != only) continue;
        PrintRow(Cells(Measure(bench, row, static_cast<int>(i))), markdown);
        std::fflush(stdout);
        ++shown;
    }
    if (shown == 0) {
        std::fprintf(stderr, "handling: no car with id %d\n", only);
        return 1;
    }
    return 0;
}
