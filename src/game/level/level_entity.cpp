#include "game/level/level_entity.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "game/core/gf.h"
#include "game/core/sound_extension.h"
#include "game/core/user_data_component.h"
#include "game/core/user_data_events.h"
#include "game/core/utility_ext.h"
#include "game/data/car_table.h"
#include "game/level/camera_follower.h"
#include "game/level/entity_extension.h"
#include "game/level/parking_lot.h"
#include "game/level/vehicle_entity.h"
#include "game/ui/game_ui_form.h"

namespace game {

namespace {

constexpr const char* kArrowLine = "ArrowLine";
constexpr const char* kPathMat = "PathMat";
constexpr int kLineSortingOrder = 10;
constexpr int kLineCornerVertices = 5;
constexpr size_t kLinePoints = 3;
// The guide line is bold enough to follow at a glance: a warm yellow band of chevrons,
// rimmed dark so that it shows on light and dark asphalt alike, fading in and out at its
// ends.
constexpr float kLineAlpha = 0.95f;
constexpr engine::Color kLineColor{1.f, 0.9f, 0.35f, 1.f};
constexpr const char* kLineTexture = "Assets/MainGame/Textures/Lot/guide_chevron.png";

engine::Gradient GuideLineGradient() {
    engine::Gradient g;
    g.color_keys = {{kLineColor, 0.f}, {kLineColor, 1.f}};
    g.alpha_keys = {{0.f, 0.f}, {kLineAlpha, 0.1f}, {kLineAlpha, 0.9f}, {0.f, 1.f}};
    return g;
}

engine::TexturePtr LoadTexture(engine::World& world, const std::string& asset) {
    engine::TexturePtr texture = engine::load_texture(world, asset, {.repeat = true});
    if (!texture) engine::log_warning("LevelEntity: the picture '" + asset + "' cannot be read");
    return texture;
}

engine::Vec3 OnLineHeight(const engine::Vec3& p) {
    return {p.x, LevelEntity::kLineHeight, p.z};
}

}  // namespace

// Creation ---------------------------------------------------------------------------------

void LevelEntity::OnInit(const fw::UserData&) {
    if (!ArrowLine()) CreateArrowLine();

    targetLotList.clear();
    if (engine::Node* lots = Child("Lots"))
        targetLotList = lots->get_components_in_children<ParkingLot>(true);
    else
        engine::log_error("LevelEntity '" + node().name() + "' has no child \"Lots\".");
    for (size_t i = 0; i < targetLotList.size(); ++i)
        targetLotList[i]->SetText(i + 1 == targetLotList.size());

    if (engine::Node* spawn = Child("SpawnPoint"))
        spawnCarNode = spawn->ref();
    else
        engine::log_error("LevelEntity '" + node().name() + "' has no child \"SpawnPoint\".");
}

void LevelEntity::CreateArrowLine() {
    engine::Node& lineNode = world().create_node(kArrowLine, &node());
    lineNode.set_local_position(engine::Vec3(0));
    mArrowLineNode = lineNode.ref();
    arrowLine = &lineNode.add_component<engine::LineRenderer>();
    // The guide line's own material: the line shader with the chevron picture, tinted by
    // the line's colours; without the picture the band is plain.
    auto material = std::make_shared<engine::Material>("Line", kPathMat);
    if (engine::TexturePtr chevron = LoadTexture(world(), kLineTexture))
        material->set_main_texture(std::move(chevron));
    arrowLine->set_shared_material(std::move(material));
    arrowLine->start_width = arrowLine->end_width = kLineWidth;
    arrowLine->sorting_order = kLineSortingOrder;
    arrowLine->color = GuideLineGradient();
    arrowLine->use_world_space = true;
    arrowLine->texture_mode = engine::LineTextureMode::Tile;
    arrowLine->corner_vertices = kLineCornerVertices;
    arrowLine->set_position_count(kLinePoints);
}

engine::LineRenderer* LevelEntity::ArrowLine() const {
    auto lineNode = mArrowLineNode.lock();
    return lineNode && !lineNode->is_destroyed() ? arrowLine : nullptr;
}

engine::Node* LevelEntity::Child(const char* name) const {
    return node().find_child(name);
}

void LevelEntity::on_destroy() {
    // Destroyed without a hide, nothing may reach the level any more.
    Detach();
    // The line is ours: it goes with the level, even if someone moved it elsewhere.
    if (ArrowLine()) arrowLine->node().destroy();
    arrowLine = nullptr;
}

void LevelEntity::Detach() {
    Unsubscribe();
    mNextMission.kill();
    ReleaseCar();
    mGameUiSerial = 0;
    onGameOverTrigger = nullptr;
}

// Show and hide -----------------------------------------------------------------------------

void LevelEntity::OnShow(const fw::UserData& userData) {
    EntityBase::OnShow(userData);
    Unsubscribe();
    if (fw::EventComponent* events = GF::Event()) {
        mShowSubscription = events->subscribe_scoped(
            fw::ShowEntitySuccessEventArgs::EventId,
            [this](fw::EventSender, const fw::GameEventArgs& a) { OnCarShown(a); });
        mUserDataSubscription = events->subscribe_scoped(
            UserDataChangedEventArgs::EventId,
            [this](fw::EventSender, const fw::GameEventArgs& a) { OnUserDataChanged(a); });
    }
    ShowArrowLine(false);

    mLvTable = nullptr;
    mGameUiSerial = 0;
    onGameOverTrigger = nullptr;
    const fw::ParamDictPtr& p = EntityParms();
    isPreview = p && p->get_or<bool>(EntityParmKey::IsPreview, false);
    if (!isPreview && p) {
        // The form handed in is open now; from here on it is found again by its serial id.
        if (GameUIForm* hud = p->get_or<GameUIForm*>(EntityParmKey::GameUI, nullptr))
            mGameUiSerial = hud->serial_id();
        mLvTable = p->get_or<const LevelTable*>(EntityParmKey::LevelTable, nullptr);
        onGameOverTrigger = p->get_or<GameOverCallback>(EntityParmKey::OnGameOver, nullptr);
    }
    if (!isPreview && !mLvTable) {
        // Without its row the level knows neither its hit points nor its number: show the
        // course and car as in preview rather than run a level that cannot be scored.
        engine::log_error("LevelEntity '" + node().name() +
                          "' was shown without its \"LevelTable\" row; no mission runs.");
        isPreview = true;
        mGameUiSerial = 0;
    }
    SetUpLevel();
}

void LevelEntity::OnHide(bool isShutdown, const fw::UserData& userData) {
    Detach();
    if (fw::EntityComponent* entities = GF::Entity()) {
        if (!isShutdown) EntityExtension::HideEntitySafe(*entities, curVehicleId);
        for (int id : coneIds)
            if (!isShutdown) EntityExtension::HideEntitySafe(*entities, id);
    }
    coneIds.clear();
    for (ParkingLot* lot : targetLotList) lot->SetIsTarget(false);
    curParkingLot = nullptr;
    mLvTable = nullptr;
    EntityBase::OnHide(isShutdown, userData);
}

void LevelEntity::Unsubscribe() {
    mShowSubscription.reset();
    mUserDataSubscription.reset();
}

GameUIForm* LevelEntity::GameUi() const {
    fw::UIComponent* ui = mGameUiSerial ? GF::UI() : nullptr;
    fw::UIForm* form = ui ? ui->get_ui_form(mGameUiSerial) : nullptr;
    return form ? dynamic_cast<GameUIForm*>(form->logic()) : nullptr;
}

// Level set-up --------------------------------------------------------------------------------

void LevelEntity::SetUpLevel() {
    gameOver = false;
    mSteerGuideShown = false;
    mStarNum = 3;
    mNextMission.kill();
    curParkingLot = nullptr;
    curMissionIdx = 0;
    for (ParkingLot* lot : targetLotList) lot->SetIsTarget(false);

    engine::Node* spawn = spawnCarNode.lock().get();
    if (CameraFollower* follower = CameraFollower::Instance()) {
        follower->SetTarget(nullptr, kPlayDistance, kPlayHeight, kPlayAngle);
        if (spawn) {
            engine::Node& cam = follower->node();
            cam.set_position(spawn->position() + engine::kUp * kStartCameraRise);
            cam.set_euler_angles({90.f, spawn->euler_angles().y, 0.f});
        }
    }

    if (!isPreview) {
        const glm::ivec3& limit = mLvTable->StarLimit();
        mCurHp = limit.z;
        if (GameUIForm* hud = GameUi()) {
            hud->InitHpSlider(limit);
            hud->SetHpSlider(mCurHp, 3, false);
            hud->InitMissionPoints(static_cast<int>(targetLotList.size()));
            hud->SetLevelNumText(mLvTable->Id());
            if (mLvTable->Id() == 1) {
                hud->ShowSteerGuide();
                mSteerGuideShown = true;
            }
        }
        if (!targetLotList.empty()) StartMission(0);
    }
    SpawnBorderCones();
    SpawnCar();
}

void LevelEntity::SpawnBorderCones() {
    engine::Node* outline = Child("MoveRectangle");
    fw::EntityComponent* entities = GF::Entity();
    if (!outline || outline->child_count() < 2 || !entities) return;
    std::vector<engine::Vec3> corners;
    for (engine::Node* c : outline->children()) corners.push_back(c->position());
    corners.push_back(corners.front());
    const std::string asset = UtilityExt::Path::GetEntityPath("Conus");
    for (size_t i = 0; i + 1 < corners.size(); ++i) {
        const engine::Vec3 a = corners[i], b = corners[i + 1];
        float d = glm::distance(a, b);
        if (d <= 0.f) continue;  // a repeated corner has no side
        const engine::Vec3 u = (b - a) / d;
        // From B back toward A, one cone every 2 units while more than 1 unit from A; a
        // short side still gets its cone at B.
        do {
            fw::ParamDictPtr p = fw::make_params();
            p->set(std::string(EntityParmKey::Position), engine::Vec3(a + u * d));
            coneIds.push_back(EntityExtension::ShowEntity<EntityBase>(
                *entities, asset, Const::EntityGroup::Default, p));
            d -= kConeSpacing;
        } while (d > 1.f);
    }
}

// The car ----------------------------------------------------------------------------------------

void LevelEntity::SpawnCar() {
    fw::EntityComponent* entities = GF::Entity();
    if (!entities) return;
    ReleaseCar();
    EntityExtension::HideEntitySafe(*entities, curVehicleId);

    UserDataComponent* user = GF::UserData();
    fw::DataTableComponent* tables = GF::DataTable();
    auto* cars = tables ? tables->get_data_table<CarTable>() : nullptr;
    const CarTable* row = user && cars ? cars->get_row(user->DrivenCarId()) : nullptr;
    engine::Node* spawn = spawnCarNode.lock().get();
    if (!row || !spawn) {
        engine::log_error("LevelEntity '" + node().name() +
                          "': no car row for the current skin or no spawn point; no car.");
        return;
    }
    fw::ParamDictPtr p = fw::make_params();
    p->set(std::string(EntityParmKey::Position),
           engine::Vec3(spawn->position() + engine::kUp * kSpawnLift));
    p->set(std::string(EntityParmKey::Rotation), spawn->euler_angles());
    p->set(std::string(EntityParmKey::CarData), row);
    curVehicleId =
        EntityExtension::ShowEntity(*entities, UtilityExt::Path::GetEntityPath(row->PfbName()),
                                    row->CtrlLogic(), Const::EntityGroup::Cars, p);
}

// Drops the hold on the current car: it reports to nobody any more.
void LevelEntity::ReleaseCar() {
    if (VehicleEntity* car = CurVehicle()) {
        car->OnDamgeTrigger = nullptr;
        car->OnParkedTrigger = nullptr;
        car->SetCanControl(false);
    }
    curVehicle = nullptr;
}

VehicleEntity* LevelEntity::CurVehicle() const {
    if (!curVehicle) return nullptr;
    fw::EntityComponent* entities = GF::Entity();
    fw::Entity* e = entities ? entities->get_entity(curVehicleId) : nullptr;
    // logic() is null once the car's node was destroyed, by anyone.
    return e && e->logic() == curVehicle ? curVehicle : nullptr;
}

void LevelEntity::OnCarShown(const fw::GameEventArgs& a) {
    const auto& args = static_cast<const fw::ShowEntitySuccessEventArgs&>(a);
    if (args.entity_id != curVehicleId || !args.entity) return;
    engine::Node* carNode = args.entity->node();
    CameraFollower* follower = CameraFollower::Instance();
    if (isPreview) {
        if (follower && carNode)
            follower->SetTarget(carNode, kPreviewDistance, kPreviewHeight, kPreviewAngle);
        return;
    }
    auto* car = dynamic_cast<VehicleEntity*>(args.entity->logic());
    if (!car) {
        engine::log_error("LevelEntity '" + node().name() + "': the car's logic is no vehicle.");
        return;
    }
    curVehicle = car;
    const int carId = curVehicleId;
    // The car may outlive the level (a level destroyed without its hide): its callbacks
    // then do nothing.
    car->OnDamgeTrigger =
        engine::while_alive(*this, [this, carId](int entityId, const engine::Vec3&) {
            if (entityId == carId) OnCarDamaged(entityId);
        });
    car->OnParkedTrigger = engine::while_alive(*this, [this] { OnMissionComplete(); });
    SetUpGuideLine();
    if (follower && carNode) follower->SetTarget(carNode, kPlayDistance, kPlayHeight, kPlayAngle);
    // A car shown after the end (a late load) stays parked.
    if (!gameOver) car->SetCanControl(true);
}

void LevelEntity::OnUserDataChanged(const fw::GameEventArgs& a) {
    const auto& args = static_cast<const UserDataChangedEventArgs&>(a);
    if (args.Type() == UserDataType::CAR_SKIN_ID && !gameOver) SpawnCar();
}

// Missions ---------------------------------------------------------------------------------------

void LevelEntity::StartMission(int index) {
    if (index < 0 || index >= static_cast<int>(targetLotList.size())) return;
    curMissionIdx = index;
    if (GameUIForm* hud = GameUi()) {
        hud->SetMissionItemState(index, GameUIForm::MissionCurrent);
        if (targetLotList.size() > 1) hud->ShowMissionTip(index + 1);
    }
    curParkingLot = targetLotList[static_cast<size_t>(index)];
    curParkingLot->SetIsTarget(true);
    if (VehicleEntity* car = CurVehicle()) car->SetCanControl(true);
}

void LevelEntity::OnMissionComplete() {
    // The car reports every physics step while it stands in a full lot; only the first
    // report of the current mission counts.
    if (gameOver || !curParkingLot || !curParkingLot->IsTarget()) return;
    if (VehicleEntity* car = CurVehicle()) car->SetCanControl(false);
    ParkingLot* lot = curParkingLot;
    lot->SetIsTarget(false);
    if (GameUIForm* hud = GameUi())
        hud->SetMissionItemState(curMissionIdx, GameUIForm::MissionDone);
    lot->PlayEffect();
    if (fw::SoundComponent* sound = GF::Sound()) {
        SoundExtension::PlayEffect(*sound, "car_goal.wav");
        SoundExtension::PlayVibrate(*sound, false);
    }
    if (curMissionIdx + 1 >= static_cast<int>(targetLotList.size())) {
        EndLevel();
        return;
    }
    auto* tweens = world().service<tween::TweenManager>();
    const int next = curMissionIdx + 1;
    if (!tweens) {
        StartMission(next);
        return;
    }
    mNextMission.kill();
    tween::Sequence s = tweens->sequence();
    s.append_interval(kMissionGapSeconds)
        .append_callback([this, next] {
            if (!gameOver) StartMission(next);
        })
        .set_target(this)
        .set_link(node());
    mNextMission = s;
}

void LevelEntity::EndLevel() {
    if (gameOver) return;
    HideSteerGuide();
    ShowArrowLine(false);  // nowhere left to drive
    gameOver = true;
    mNextMission.kill();
    // A copy: the callback may hide the level, which drops the stored one.
    if (GameOverCallback report = onGameOverTrigger) report(mStarNum);
    if (VehicleEntity* car = CurVehicle()) car->SetCanControl(false);
}

// Hit points -----------------------------------------------------------------------------------

void LevelEntity::SetCurHp(int hp) {
    const glm::ivec3 limit = mLvTable ? mLvTable->StarLimit() : glm::ivec3(0);
    mCurHp = std::clamp(hp, 0, std::max(limit.z, 0));
    const int lost = limit.z - mCurHp;
    mStarNum = lost < limit.x ? 3 : lost < limit.y ? 2 : lost < limit.z ? 1 : 0;
    if (GameUIForm* hud = GameUi()) hud->SetHpSlider(mCurHp, mStarNum, true);
    if (VehicleEntity* car = CurVehicle()) car->SetImpactLevel(mStarNum);
}

void LevelEntity::OnCarDamaged(int entityId) {
    // After the end nothing more is counted: a loss is reported once, a win keeps its stars.
    if (entityId != curVehicleId || gameOver) return;
    SetCurHp(mCurHp - 1);
    if (mCurHp <= 0) EndLevel();
}

// Guide line -------------------------------------------------------------------------------------

void LevelEntity::ShowArrowLine(bool shown) {
    if (engine::LineRenderer* line = ArrowLine()) line->node().set_active(shown);
}

void LevelEntity::SetUpGuideLine() {
    if (!ArrowLine()) return;
    if (!curParkingLot || !curParkingLot->IsEndTarget()) {
        arrowLine->set_position_count(kLinePoints);
        ShowArrowLine(true);
        return;
    }
    engine::Node* path = Child("PathPoints");
    if (!path || path->child_count() == 0) {
        ShowArrowLine(false);
        return;
    }
    arrowLine->set_position_count(path->child_count());
    for (size_t i = 0; i < path->child_count(); ++i)
        arrowLine->set_position(i, path->child(i)->position());
    ShowArrowLine(true);
}

void LevelEntity::UpdateGuideLine() {
    if (!ArrowLine() || !arrowLine->node().active_self() || !curParkingLot ||
        curParkingLot->IsEndTarget() || arrowLine->position_count() < kLinePoints)
        return;
    VehicleEntity* car = CurVehicle();
    if (!car) return;
    const engine::Vec3 from = OnLineHeight(car->node().position());
    const engine::Vec3 to = OnLineHeight(curParkingLot->node().position());
    arrowLine->set_position(0, from);
    arrowLine->set_position(1, (from + to) * 0.5f);
    arrowLine->set_position(2, to);
}

void LevelEntity::ScrollGuideLine(float seconds) {
    if (!ArrowLine() || !arrowLine->node().active_self()) return;
    // The chevrons run toward the lot: one tile (a metre) every 1 / kLineScrollSpeed s.
    mLineScroll = std::fmod(mLineScroll + seconds * kLineScrollSpeed, 1.f);
    arrowLine->material().set_color("_MainTex_ST", engine::Color(1, 1, -mLineScroll, 0));
}

void LevelEntity::on_fixed_update() {
    // The car reads the stick once per physics step, so that the same recorded stick gives
    // the same drive whatever the frame rate.
    if (!available() || gameOver) return;
    VehicleEntity* car = CurVehicle();
    if (!car) return;
    car->UpdateController();
    // The steering hint has done its job once the player drives.
    if (car->CanControl() && car->steerDir != engine::Vec2(0)) HideSteerGuide();
}

void LevelEntity::HideSteerGuide() {
    if (!mSteerGuideShown) return;
    mSteerGuideShown = false;
    if (GameUIForm* hud = GameUi()) hud->HideSteerGuide();
}

void LevelEntity::OnUpdate(float elapsedSeconds, float) {
    if (gameOver || !CurVehicle()) return;
    UpdateGuideLine();
    ScrollGuideLine(elapsedSeconds);
}

LevelEntity* LevelEntity::PlayedLevel() {
    fw::EntityComponent* entities = GF::Entity();
    fw::EntityGroup* group =
        entities ? entities->get_entity_group(std::string(Const::Name(Const::EntityGroup::Level)))
                 : nullptr;
    if (!group) return nullptr;
    for (fw::Entity* e : group->entities()) {
        auto* level = dynamic_cast<LevelEntity*>(e->logic());
        if (level && level->available() && !level->isPreview) return level;
    }
    return nullptr;
}

}  // namespace game
