/*
 * Sells cars page by page and shows the selected one turning in front of a camera that renders
 * into a texture on the form. RefreshPage loads the icon atlas, fills the slots and hands over to
 * SetCurSelectId, which drives the preview, the icon animations and the stat bars. A purchase runs
 * from BuySkin through RefreshPage to PurchaseRun, because the glow needs the slots of the page
 * that holds the car. The flag isLoading is the shared gate: page loads, preview loads, the glow
 * and the ad reward raise it, and clicks and page turns are ignored meanwhile. OnClose kills the
 * tweens and drops the preview, so OnOpen builds it anew.
 */
#include "game/ui/shop_ui_form.h"

#include <algorithm>
#include <cmath>

#include "game/ads/ad_component.h"
#include "game/core/gf.h"
#include "game/core/localization_extension.h"
#include "game/core/user_data_component.h"
#include "game/core/user_data_events.h"
#include "game/core/utility_ext.h"
#include "game/data/car_table.h"
#include "game/level/entity_base.h"
#include "game/level/entity_extension.h"
#include "game/level/sample_entity.h"
#include "game/ui/form_parts.h"
#include "game/ui/preview_camera.h"
#include "game/ui/ui_extension.h"
#include "platform/physics.h"

namespace game {

namespace {

constexpr std::string_view kAtlasName = "carpreview.spriteatlas";
constexpr std::string_view kShopPageDotsName = "PageDots";
constexpr std::string_view kShopPlacementType = "商店";
constexpr std::string_view kShopPlacement = "商店_看广告得金币";
// The key is itself readable English with its placeholder, so Local can return it unchanged when
// there is no localization component.
constexpr std::string_view kCoinsShortKey = "You need {0} coins more to unlock the next one.";
constexpr std::string_view kPreviewLayer = "Shop";
// The camera stands 5 units in front of the car and 2.15 above its origin, turned by 180 degrees
// to look back at it and tilted down by 15. At the car's distance the middle of the view is
// therefore about 2.15 - 5 x tan(15) = 0.81 above the origin.
const engine::Vec3 kCameraOffset{0, 2.15f, 5};
const engine::Vec3 kCameraEuler{15, 180, 0};
const engine::Vec3 kPreviewEuler{0, 45, 0};
constexpr float kPreviewFov = 60;      // degrees: the preview camera's view of a usual car
constexpr float kPreviewMaxFov = 110;  // degrees: the widest it opens for a long one

bool Owns(const std::vector<int>& owned, int carId) {
    return std::find(owned.begin(), owned.end(), carId) != owned.end();
}

// A template field holding one node's JSON, from which the form makes copies.
std::function<bool(ShopUIForm&, const engine::Json&, std::string&)> NodeField(
    engine::Json ShopUIForm::*member) {
    // The reader checks only that the value is an object and then copies it; on failure it sets
    // the error text and leaves the field as it was. SetCarHp tests hpIcon with the same is_object
    // check before making icons from it.
    return [member](ShopUIForm& form, const engine::Json& j, std::string& error) {
        if (!j.is_object()) {
            error = "must be a node object";
            return false;
        }
        form.*member = j;
        return true;
    };
}

}  // namespace

// A linear search through the sorted list; null means the id is not sold here, and callers must
// handle that, for example when the store names a car the table lacks.
const CarTable* ShopUIForm::Row(int carId) const {
    for (const CarTable* row : skinList)
        if (row->Id() == carId) return row;
    return nullptr;
}

std::string ShopUIForm::Local(std::string_view key) const {
    const auto* localization = GF::Localization();
    return localization ? LocalizationExtension::GetLocalString(*localization, key)
                        : std::string(key);
}

// Null while the id is 0, while the entity component has no entity of that id, or when its logic
// is not an EntityBase. OnUpdate and SetCurSelectId rely on this to tell whether a preview car is
// there.
EntityBase* ShopUIForm::CarEntity() const {
    fw::EntityComponent* entities = GF::Entity();
    fw::Entity* entity = entities && carEntityId ? entities->get_entity(carEntityId) : nullptr;
    return entity ? dynamic_cast<EntityBase*>(entity->logic()) : nullptr;
}

engine::Image* ShopUIForm::SlotImage(engine::Button& slot, std::string_view name) {
    // Below the slot at any depth: a template may hold the icon in a frame of its own.
    for (engine::Image* image : slot.node().get_components_in_children<engine::Image>(true))
        if (image->node().name() == name) return image;
    return nullptr;
}

// Hooks --------------------------------------------------------------------------------

void ShopUIForm::OnInit(const fw::UserData& userData) {
    UIFormBase::OnInit(userData);
    engine::Node& form = node();
    carPreview = FormParts::Get<engine::RawImage>(form, carPreviewPath);
    listView = FormParts::Get<engine::ScrollRect>(form, listViewPath);
    pageDots = listView ? listView->node().find_child(kShopPageDotsName) : nullptr;
    bottomBts = FormParts::GetAll<engine::Button>(form, bottomBtPaths);
    pageUpDownBts = FormParts::GetAll<engine::Button>(form, pageUpDownBtPaths);
    moneyNumText = FormParts::Get<engine::Text>(form, moneyNumTextPath);
    hpNumNode = FormParts::Node(form, hpNumNodePath);
    carSliders = FormParts::GetAll<engine::Slider>(form, carSliderPaths);
    // Only a warning: the form still opens, since the later uses of these lists check their size
    // and each entry for null.
    if (bottomBts.size() != 2 || pageUpDownBts.size() != 2 || carSliders.size() != 3)
        engine::log_warning("ShopUIForm: the template names " + std::to_string(bottomBts.size()) +
                            " bottom buttons, " + std::to_string(pageUpDownBts.size()) +
                            " page buttons and " + std::to_string(carSliders.size()) +
                            " stat bars, not 2, 2 and 3");
    for (size_t i = 0; i < pageUpDownBts.size() && i < 2; ++i) {
        if (!pageUpDownBts[i]) continue;
        pageUpDownBts[i]->remove_all_listeners();
        // The direction is fixed at binding time: button 0 goes one page back, button 1 one page
        // forward.
        pageUpDownBts[i]->add_listener([this, dir = i == 0 ? -1 : 1] { ChangePage(dir); });
    }
    // The size comes from the template. Fractions are cut off, and the lower bound of 1 keeps a
    // zero or negative size from reaching the texture.
    const int w = std::max(1, static_cast<int>(carRenderTexSize.x));
    const int h = std::max(1, static_cast<int>(carRenderTexSize.y));
    carRenderTex = std::make_shared<engine::Texture>(w, h);
    carRenderTex->set_name("carRenderTex");
    carRenderTex->set_render_target(true);

    skinList.clear();
    fw::DataTableComponent* tables = GF::DataTable();
    if (!tables) tables = GF::DataTable();
    if (auto* cars = tables ? tables->get_data_table<CarTable>() : nullptr)
        skinList = cars->get_all_rows();
    else
        engine::log_warning("ShopUIForm: no car table is loaded; the shop is empty");
    // A stable sort, so cars with the same shop order keep the table's order. Pages, GetCarInPage
    // and the glow all index this one order, so it must not change after OnInit.
    std::stable_sort(skinList.begin(), skinList.end(), [](const CarTable* a, const CarTable* b) {
        return a->ShopOrder() < b->ShopOrder();
    });
    const int count = static_cast<int>(skinList.size());
    // Rounds the page count up and subtracts one for the last index. With 4 cars to a page, 9 cars
    // give (9 + 3) / 4 - 1 = 2, so pages 0 to 2. An empty list gives -1, and RefreshPage then
    // refuses even page 0.
    maxPageIdx = (count + PageSize - 1) / PageSize - 1;
    skinItems.clear();
    if (!skinList.empty()) {
        // The minima start at the first car, so the template's minima count only when the list is
        // empty. The maxima start at the field's present value, so a larger maximum from the
        // template stays as the top of the scale.
        minEnginePower = skinList.front()->MotorPower();
        minBrakePower = skinList.front()->BrakePower();
        minSteerPower = skinList.front()->MaxSteerAngle();
    }
    for (const CarTable* row : skinList) {
        maxEnginePower = std::max(maxEnginePower, row->MotorPower());
        maxBrakePower = std::max(maxBrakePower, row->BrakePower());
        maxSteerPower = std::max(maxSteerPower, row->MaxSteerAngle());
        minEnginePower = std::min(minEnginePower, row->MotorPower());
        minBrakePower = std::min(minBrakePower, row->BrakePower());
        minSteerPower = std::min(minSteerPower, row->MaxSteerAngle());
    }
}

void ShopUIForm::OnOpen(const fw::UserData& userData) {
    UIFormBase::OnOpen(userData);
    // Must come before RefreshPage below, which refuses to run while the flag is set. A load from
    // an earlier opening that was cut off could have left it raised.
    isLoading = false;
    if (auto* events = GF::Event())
        mUserDataSubscription = events->subscribe_scoped(
            UserDataChangedEventArgs::EventId,
            [this](fw::EventSender, const fw::GameEventArgs& args) { OnUserDataChanged(args); });
    // The camera has to exist before the first page loads, because the page selects a car and the
    // loaded car is then fitted to this camera.
    InitPreview();
    RefreshButtonText();
    UserDataComponent* user = GF::UserData();
    // Sets the first value only; later changes of the coins reach the label through
    // OnUserDataChanged.
    SetMoneyText(user ? user->MONEY() : 0);
    const fw::ParamDictPtr& parms = UIParms();
    claimFreeSkin = parms && parms->get<bool>(std::string(FreeSkinParm)).value_or(false);
    // The auto-buy of a free claim waits in OnUpdate for the first page and the preview.
    RefreshPage(0);
    if (ADComponent* ad = GF::AD())
        ad->SendADEvent("ombrel_game_button_show", ADType::VideoAd, kShopPlacementType,
                        kShopPlacement);
}

void ShopUIForm::on_destroy() {
    // Destroyed without a close: the handler goes now.
    mUserDataSubscription.reset();
    UIFormBase::on_destroy();
}

void ShopUIForm::OnClose(bool isShutdown, const fw::UserData& userData) {
    mUserDataSubscription.reset();
    if (auto* tweens = world().service<tween::TweenManager>()) {
        // Tweens hang on two kinds of target: the glow and reward sequences on PartsTarget, the
        // icon animations on the button of their slot. Hence the walk over the slots as well; the
        // callbacks hold plain pointers to the form and its images and must not run on after the
        // close.
        tweens->kill(PartsTarget());
        for (engine::Node* slot : listView && listView->content()
                                      ? listView->content()->node().children()
                                      : std::vector<engine::Node*>{})
            if (auto* button = slot->get_component<engine::Button>()) tweens->kill(button);
    }
    // On shutdown the camera node and the car entity are left alone, and only the form's
    // references to them are dropped below.
    if (!isShutdown) {
        if (auto cam = renderCam.lock()) cam->destroy();
        if (fw::EntityComponent* entities = GF::Entity())
            EntityExtension::HideEntitySafe(*entities, carEntityId);
    }
    renderCam = {};
    carEntityId = 0;
    claimFreeSkin = false;
    pendingSquarePreview = false;
    isLoading = false;
    UIFormBase::OnClose(isShutdown, userData);
}

void ShopUIForm::OnUpdate(float elapseSeconds, float realElapseSeconds) {
    UIFormBase::OnUpdate(elapseSeconds, realElapseSeconds);
    if (pendingSquarePreview && carPreview) {
        // One frame after the opening, once the layout has given the picture its height.
        pendingSquarePreview = false;
        const auto* rect = engine::rect_of(carPreview->node());
        auto& element = carPreview->node().get_or_add_component<engine::LayoutElement>();
        // The width takes over the height the layout arrived at, which makes the picture square: a
        // height of 420 asks for a width of 420.
        if (rect) element.set_preferred_width(rect->size().y);
    }
    EntityBase* car = CarEntity();
    if (car) {
        engine::Node& n = car->node();
        // Multiplied on the right, the turn is about the car's own up axis. Scaling by the elapsed
        // time keeps the speed independent of the frame rate: at 30 degrees per second, a frame of
        // 0.02 s turns the car by 0.6 degrees.
        n.set_rotation(n.rotation() *
                       engine::quat_from_euler({0, carRotateSpeed * elapseSeconds, 0}));
    }
    // Waits until nothing loads, as BuySkin has to reload a page and RefreshPage would refuse. The
    // flag is cleared before the call, so one opening makes one attempt, whatever comes of it.
    if (claimFreeSkin && !isLoading && car) {
        claimFreeSkin = false;
        BuySkin(true);
    }
}

// Preview ------------------------------------------------------------------------------

void ShopUIForm::InitPreview() {
    // A camera from an earlier opening that is still alive goes first, so that two cameras do not
    // draw into the same texture.
    if (auto old = renderCam.lock()) old->destroy();
    engine::Node& camNode = world().create_node("RenderCamera");
    camNode.set_position(previewPos + kCameraOffset);
    camNode.set_euler_angles(kCameraEuler);
    auto& camera = camNode.add_component<engine::Camera>();
    camera.orthographic = false;
    camera.field_of_view = kPreviewFov;
    camera.clear = engine::CameraClear::SolidColor;
    camera.background_color = engine::Color(0, 0, 0, 0);  // only the car shows on the form
    // The mask has one bit set, the one of the preview layer: layer index 8 gives 256.
    // SetPreviewCar puts the car on the layer of the same name; if the two differ, the picture
    // stays empty.
    camera.culling_mask = 1u << world().layers().index(kPreviewLayer);
    camera.target_texture = carRenderTex;
    renderCam = camNode.ref();
    if (carPreview) carPreview->texture = carRenderTex;
    pendingSquarePreview = true;
}

// Replaces the preview. The old car is hidden and its id cleared before the checks, so an unknown
// id leaves an empty picture and not the previous car. While the new one loads, isLoading stays up
// until the show callback lowers it.
void ShopUIForm::SetPreviewCar(int carId) {
    fw::EntityComponent* entities = GF::Entity();
    if (entities) EntityExtension::HideEntitySafe(*entities, carEntityId);
    carEntityId = 0;
    const CarTable* row = Row(carId);
    if (!entities || !row) {
        engine::log_warning("ShopUIForm: no car " + std::to_string(carId) + " to preview");
        return;
    }
    isLoading = true;
    auto parms = fw::make_params();
    parms->set(std::string(EntityParmKey::Layer), std::string(kPreviewLayer));
    parms->set(std::string(EntityParmKey::Position), previewPos);
    parms->set(std::string(EntityParmKey::Rotation), kPreviewEuler);
    // The entity keeps the callback: bound to the form's lifetime.
    parms->set(std::string(EntityParmKey::OnShow),
               EntityShowCallback(engine::while_alive(*this, [this](EntityBase& car) {
                   // The id is stored once ShowEntity has returned, so the callback has to come
                   // after that to match. If another car was asked for meanwhile, this one returns
                   // early and leaves isLoading to the newer load.
                   if (car.id() != carEntityId) return;  // an older preview, replaced meanwhile
                   // The preview turns in place: its body only moves by hand.
                   if (auto* body = car.node().get_component<engine::Rigidbody>())
                       body->set_kinematic(true);
                   // Fitted for each car, starting from 60 degrees and opening to 110 at most, so
                   // the angle a long car needed does not stay for the next one.
                   FitPreviewCamera(car);
                   isLoading = false;
               })));
    carEntityId = EntityExtension::ShowEntity<SampleEntity>(
        *entities, UtilityExt::Path::GetEntityPath(row->PfbName()), Const::EntityGroup::UnRecycle,
        parms);
}

void ShopUIForm::FitPreviewCamera(const EntityBase& car) {
    engine::Node* camNode = renderCam.lock().get();
    if (auto* camera = camNode ? camNode->get_component<engine::Camera>() : nullptr)
        game::FitPreviewCamera(*camera, car.node(), kPreviewFov, kPreviewMaxFov);
}

// Labels -------------------------------------------------------------------------------

void ShopUIForm::RefreshButtonText() {
    UserDataComponent* user = GF::UserData();
    if (!user) return;
    const int next = user->GetNextUnlockCarId(0);
    const CarTable* row = Row(next);
    engine::Button* buy = bottomBts.size() > 0 ? bottomBts[0] : nullptr;
    if (buy) {
        buy->interactable = !Owns(user->GetOwnCars(), next);
        if (engine::Node* price = buy->node().find("PriceText"))
            if (auto* text = price->get_component<engine::Text>())
                text->set_text(std::to_string(row ? row->PriceNum() : 0));
    }
    engine::Button* ad = bottomBts.size() > 1 ? bottomBts[1] : nullptr;
    if (auto* text = ad ? ad->node().get_component_in_children<engine::Text>(true) : nullptr)
        text->set_text(engine::format_message("+{0}", {std::to_string(user->AD2MONEY())}));
}

void ShopUIForm::SetMoneyText(int coins) {
    if (moneyNumText) moneyNumText->set_text(UtilityExt::Valuer::ToCoins(coins));
}

void ShopUIForm::OnUserDataChanged(const fw::GameEventArgs& args) {
    // The cast holds because the handler is subscribed to this event id alone.
    const auto& changed = static_cast<const UserDataChangedEventArgs&>(args);
    switch (changed.Type()) {
        case UserDataType::MONEY:
            // The pointer form of any_cast gives null for a value of another type, so an
            // unexpected payload leaves the label as it is and throws nothing.
            if (const int* coins = std::any_cast<int>(&changed.Value())) SetMoneyText(*coins);
            break;
        case UserDataType::AD2MONEY_LV:
        case UserDataType::OWN_CARS:
            RefreshButtonText();
            break;
        default:
            break;
    }
}

// Pages --------------------------------------------------------------------------------

void ShopUIForm::ChangePage(int dir) {
    RefreshPage(curPageIdx + dir);
}

// Shows page idx once the atlas has arrived, then runs the optional callback. An index out of
// range or a load in progress drops the request together with its callback; nothing is queued.
// That is also why ChangePage can pass -1 or one page too many without a check of its own.
void ShopUIForm::RefreshPage(int idx, std::function<void()> onRefreshComplete) {
    fw::UIComponent* ui = UI();
    if (idx < 0 || idx > maxPageIdx || isLoading || !ui) return;
    isLoading = true;
    // The loader keeps the callback: bound to the form's lifetime, and to this opening.
    UIExtension::LoadSpriteAtlas(
        *ui, UtilityExt::Path::GetTexturePath(kAtlasName),
        engine::while_alive(*this, [this, idx, serial = serial_id(),
                                    done = std::move(onRefreshComplete)](SpriteAtlasPtr atlas) {
            fw::UIComponent* ui = UI();
            // The form may have been closed, or closed and opened again, while the atlas loaded.
            // Such a late result is dropped without touching isLoading, which by then belongs to
            // the newer opening.
            if (!ui || serial != serial_id() || !ui->is_valid_ui_form(ui_form())) return;
            curPageIdx = idx;
            if (pageUpDownBts.size() > 0 && pageUpDownBts[0])
                pageUpDownBts[0]->interactable = curPageIdx > 0;
            if (pageUpDownBts.size() > 1 && pageUpDownBts[1])
                pageUpDownBts[1]->interactable = curPageIdx < maxPageIdx;
            RefreshPageDots(curPageIdx);

            // The slots are reused for other cars, so the map holds the shown page only.
            // PlayItmeAnim finds no entry for a car on another page and leaves it alone.
            skinItems.clear();
            UserDataComponent* user = GF::UserData();
            const std::vector<int> owned = user ? user->GetOwnCars() : std::vector<int>();
            // With 6 cars to a page and 15 cars, page 2 covers positions 12 to 14: end is min(18,
            // 15) = 15, so slots 0 to 2 are filled and slots 3 to 5 are hidden.
            const size_t first = static_cast<size_t>(curPageIdx) * PageSize;
            const size_t end = std::min(first + PageSize, skinList.size());
            if (engine::RectTransform* content = listView ? listView->content() : nullptr) {
                engine::Node& slots = content->node();
                for (size_t i = 0; i < slots.child_count(); ++i) {
                    engine::Node* slot = slots.child(i);
                    const bool active = first + i < end;
                    slot->set_active(active);
                    if (!active) continue;
                    const CarTable* row = skinList[first + i];
                    engine::SpritePtr sprite =
                        atlas ? atlas->GetSprite(row->PreviewImg()) : nullptr;
                    if (!sprite)
                        engine::log_warning("ShopUIForm: the icon atlas has no sprite '" +
                                            row->PreviewImg() + "'");
                    SetItemData(*slot, row->Id(), sprite, Owns(owned, row->Id()));
                }
            }
            // Lowered before the selection, not after: SetCurSelectId restores a missing preview
            // only while nothing loads, and it may raise the flag again for the new car.
            isLoading = false;
            SetCurSelectId(user ? user->CAR_SKIN_ID() : mCurSelectId);
            if (done) done();
        }));
}

void ShopUIForm::RefreshPageDots(int pageIdx) {
    if (!pageDots) return;
    // The index of the last page plus one is the number of dots. The cast cannot wrap here,
    // because RefreshPage lets no page through while maxPageIdx is -1.
    FormParts::ShowPageDot(world(), *pageDots, pageDot, static_cast<size_t>(maxPageIdx) + 1,
                           pageIdx, "ShopUIForm");
}

// Dresses a reused slot for another car, so whatever the previous car left behind is set again:
// check mark and glow to transparent, scale, tint and listener. Called before the selection is
// updated, it scales by the old choice, and PlayItmeAnim then moves the icon on from there.
void ShopUIForm::SetItemData(engine::Node& slot, int id, const engine::SpritePtr& sprite,
                             bool isUnlocked) {
    auto* button = slot.get_component<engine::Button>();
    if (!button) {
        engine::log_warning("ShopUIForm: icon slot '" + slot.name() + "' is not a button");
        return;
    }
    for (std::string_view name : {"Checkmark", "Glow"})
        if (engine::Image* image = SlotImage(*button, name)) image->color.a = 0;
    button->interactable = isUnlocked;
    if (engine::Image* icon = SlotImage(*button, "Icon")) {
        icon->set_sprite(sprite);
        // Without a sprite the icon keeps its size, as there is no picture to take one from.
        if (sprite) icon->set_native_size();
        const float scale = id == mCurSelectId ? SelectedScale : NormalScale;
        icon->node().set_local_scale({scale, scale, scale});
        icon->node().get_or_add_component<engine::UIEffect>().effect_factor = isUnlocked ? 0 : 1;
        // A locked car shows as a black shape at 40 percent opacity; an owned one gets its plain
        // colours back.
        icon->color = isUnlocked ? engine::Color::white() : engine::Color(0, 0, 0, 0.4f);
    }
    skinItems[id] = button;
    button->remove_all_listeners();
    button->add_listener([this, id] { OnItemClick(id); });
}

// Selection ----------------------------------------------------------------------------

void ShopUIForm::OnItemClick(int carId) {
    UserDataComponent* user = GF::UserData();
    // Ownership is read from the store at the moment of the click, not from the look of the slot,
    // which dates from the last page refresh.
    if (isLoading || carId == mCurSelectId || !user || !Owns(user->GetOwnCars(), carId)) return;
    user->SetCAR_SKIN_ID(carId);
    SetCurSelectId(carId);
}

// Must compare before it stores the new value, since the old id is needed to turn the old icon
// back. The same value comes in when the shop opens again with an unchanged choice; the car went
// at the close, so the second branch brings it back unless a load is already on its way.
void ShopUIForm::SetCurSelectId(int value) {
    if (value != mCurSelectId) {
        PlayItmeAnim(mCurSelectId, false);
        SetPreviewCar(value);
    } else if (!CarEntity() && !isLoading) {
        SetPreviewCar(value);
    }
    mCurSelectId = value;
    PlayItmeAnim(value, true);
    RefreshCarInfo(Row(value));
}

// Grows and checks the chosen icon, or does the reverse. Both lengths depend on the distance still
// to go, so an interrupted animation goes on from where it stands and takes less time.
void ShopUIForm::PlayItmeAnim(int id, bool selected) {
    auto found = skinItems.find(id);
    auto* tweens = world().service<tween::TweenManager>();
    if (found == skinItems.end() || !tweens) return;
    engine::Button& slot = *found->second;
    // A quick second choice turns the icon back before its first animation ended: the
    // newer one alone runs on, else the older one would still bring its check mark in.
    tweens->kill(&slot);
    if (engine::Image* icon = SlotImage(slot, "Icon")) {
        const float target = selected ? SelectedScale : NormalScale;
        // Half a second for each unit of scale: from 1.0 to 1.2 takes 0.1 s.
        const float seconds = std::abs(target - icon->node().local_scale().x) * 0.5f;
        tweens->scale(icon->node(), target, seconds).set_target(&slot);
    }
    if (engine::Image* check = SlotImage(slot, "Checkmark")) {
        // 0.4 s for the whole fade; a check mark at alpha 0.25 needs 0.75 x 0.4 = 0.3 s to come in
        // fully.
        const float seconds = (selected ? 1 - check->color.a : check->color.a) * 0.4f;
        tweens
            ->fade([check] { return check->color.a; }, [check](float a) { check->color.a = a; },
                   selected ? 1.0f : 0.0f, seconds)
            .set_link(check->node())
            .set_target(&slot);
    }
}

void ShopUIForm::RefreshCarInfo(const CarTable* row) {
    if (!row) return;
    SetCarHp(row->Hp());
    const struct {
        float min, max, value;
    } bars[] = {{minEnginePower, maxEnginePower, row->MotorPower()},
                {minBrakePower, maxBrakePower, row->BrakePower()},
                {minSteerPower, maxSteerPower, row->MaxSteerAngle()}};
    for (size_t i = 0; i < carSliders.size() && i < 3; ++i) {
        if (!carSliders[i]) continue;
        carSliders[i]->set_range(0, 1);
        // Each bar runs from 0 to 1 and gets a share of the range over all cars, so the three bars
        // compare although their units differ.
        carSliders[i]->set_value(StatBarFill(bars[i].value, bars[i].min, bars[i].max), false);
    }
}

// Maps a stat to StatBarFloor..1, so the weakest car still shows some bar. With a floor of 0.2, a
// value of 15 between 10 and 20 gives 0.2 + 0.8 x 0.5 = 0.6.
float ShopUIForm::StatBarFill(float value, float min, float max) {
    if (!std::isfinite(value) || !std::isfinite(min) || !std::isfinite(max)) return StatBarFloor;
    // Tested before the minimum: when all cars share one value, min equals max, the bar is full
    // and the division below is not reached.
    if (value >= max) return 1;
    if (value <= min) return StatBarFloor;
    return StatBarFloor + (1 - StatBarFloor) * (value - min) / (max - min);
}

// Icons are added when needed and afterwards only hidden, not removed. With 3 icons, num 5 makes
// two more; a later num 2 keeps all five and shows the first two. Zero hides them all.
void ShopUIForm::SetCarHp(int num) {
    if (!hpNumNode) return;
    while (static_cast<int>(hpNumNode->child_count()) < num) {
        if (!hpIcon.is_object()) {
            engine::log_warning("ShopUIForm: no hit-point icon template to make more icons from");
            break;
        }
        // The new icon becomes a child of hpNumNode, which raises the child count and so ends the
        // loop. A failed load must leave the loop, or it would try for ever.
        if (!engine::instantiate_template_json(world(), hpIcon, "ShopUIForm.hpIcon", hpNumNode))
            break;  // the load logged its error
    }
    for (size_t i = 0; i < hpNumNode->child_count(); ++i)
        hpNumNode->child(i)->set_active(static_cast<int>(i) < num);
}

// Buying -------------------------------------------------------------------------------

int ShopUIForm::GetCarInPage(int carId) const {
    // The position in the sorted list divided by the page size: position 7 with 6 cars to a page
    // is page 1. An id not in the list gives -1, which RefreshPage refuses.
    for (size_t p = 0; p < skinList.size(); ++p)
        if (skinList[p]->Id() == carId) return static_cast<int>(p) / PageSize;
    return -1;
}

void ShopUIForm::BuySkin(bool isFree) {
    UserDataComponent* user = GF::UserData();
    if (!user) return;
    const int next = user->GetNextUnlockCarId(0);
    const CarTable* row = Row(next);
    // Every car owned: the store names an owned one, which is never sold twice.
    if (!row || Owns(user->GetOwnCars(), next)) return;
    const int price = row->PriceNum();
    if (!isFree && user->MONEY() < price) {
        // The toast names the gap, not the price: at a price of 500 with 320 coins it says 180.
        const std::string missing = std::to_string(price - user->MONEY());
        if (ADComponent* ad = GF::AD())
            ad->ShowToast(Local(kCoinsShortKey), {missing});
        else if (fw::UIComponent* ui = UI())
            UIExtension::ShowToast(*ui, engine::format_message(Local(kCoinsShortKey), {missing}),
                                   2);
        return;
    }
    const int pageIdx = GetCarInPage(next);
    // The purchase itself waits for the page, since skinItems must hold the slots of the car's
    // page when the glow looks them up. If RefreshPage refuses or its load is dropped, nothing is
    // bought.
    RefreshPage(pageIdx, [this, next, price, pageIdx] { PurchaseRun(next, price, pageIdx); });
}

void ShopUIForm::PurchaseRun(int next, int price, int pageIdx) {
    UserDataComponent* user = GF::UserData();
    auto* tweens = world().service<tween::TweenManager>();
    if (!user || !tweens) return;
    isLoading = true;
    // The owned cars are read before the new one is added below. Read later, the bought car would
    // be missing from the candidates and the glow could not end on it.
    const std::vector<int> owned = user->GetOwnCars();
    const size_t first = static_cast<size_t>(curPageIdx) * PageSize;
    const size_t end = std::min(first + PageSize, skinList.size());
    std::vector<int> candidates;
    for (size_t p = first; p < end; ++p)
        if (!Owns(owned, skinList[p]->Id())) candidates.push_back(skinList[p]->Id());
    const auto at = std::find(candidates.begin(), candidates.end(), next);
    const int a = static_cast<int>(at - candidates.begin());
    const int n = static_cast<int>(candidates.size());

    user->SetMONEY(user->MONEY() - price);
    user->AddOwnCar(next);

    // Coins and ownership are already changed when the glow starts, so a close that kills the
    // sequence does not undo the purchase; only the switch to the new car in the final callback is
    // lost.
    tween::Sequence glow = tweens->sequence();
    // The light runs twice through all candidates and then on to the bought car. With 3 candidates
    // and the car at position 1, k goes from 0 to 7, and the last step lands on 7 % 3 = 1.
    for (int k = 0; n > 0 && k <= a + 2 * n; ++k) {
        auto slot = skinItems.find(candidates[static_cast<size_t>(k % n)]);
        engine::Image* image = slot == skinItems.end() ? nullptr : SlotImage(*slot->second, "Glow");
        if (!image) {
            // A slot without a glow image still takes its turn, one step for fading in and one for
            // fading out, so the rhythm stays even.
            glow.append_interval(2 * GlowStepSeconds);
            continue;
        }
        auto get = [image] { return image->color.a; };
        auto set = [image](float v) { image->color.a = v; };
        glow.append(tweens->fade(get, set, 1, GlowStepSeconds));
        glow.append(tweens->fade(get, set, 0, GlowStepSeconds));
    }
    // The order matters: the flag must be down or RefreshPage would refuse, and the new car must
    // be stored first because the refreshed page takes its selection from CAR_SKIN_ID.
    glow.append_callback([this, next, pageIdx] {
            isLoading = false;
            if (UserDataComponent* u = GF::UserData()) u->SetCAR_SKIN_ID(next);
            RefreshPage(pageIdx);
            if (ADComponent* ad = GF::AD())
                ad->SendEvent("Purchase_Skins", "How many skins player bought.");
        })
        .set_target(PartsTarget());
}

// Plays a rewarded ad and pays out after a short delay that leaves the flying coins time to
// arrive. Both events go out before the ad is requested, so they count clicks, not finished ads.
void ShopUIForm::ClaimAd2Money() {
    ADComponent* ad = GF::AD();
    if (!ad) {
        engine::log_warning("ShopUIForm: no ads component for the coin ad");
        return;
    }
    ad->SendADEvent("ombrel_game_button_click", ADType::VideoAd, kShopPlacementType,
                    kShopPlacement);
    ad->SendEvent("RV_button_click_Shop", "How many ShopAdBt player clicked");
    ad->ShowVideoAd(
        kShopPlacementType, kShopPlacement,
        engine::while_alive(*this, [this, serial = serial_id()] {
            // The ad may end after this opening closed (the pooled form may even be open again),
            // or after the form was destroyed: the ads component keeps the callback.
            fw::UIComponent* ui = UI();
            UserDataComponent* user = GF::UserData();
            auto* tweens = world().service<tween::TweenManager>();
            if (!ui || serial != serial_id() || !ui->is_valid_ui_form(ui_form()) || !user ||
                !tweens)
                return;
            // Keeps purchases, page turns and the back button off until the coins are booked in
            // the callback below.
            isLoading = true;
            // Taken before the callback raises the ad level, so the payout is the amount of the
            // level at which the ad was watched.
            const int reward = user->AD2MONEY();
            if (moneyNumText) {
                const engine::Vec3 target =
                    moneyNumText->node().position() - engine::kRight * 0.25f;
                UIExtension::ShowRewardEffect(*ui, {0, 0, 0}, target, {}, AdRewardCoins);
            }
            tweens->sequence()
                .append_interval(AdRewardDelay)
                .append_callback([this, reward] {
                    if (UserDataComponent* u = GF::UserData()) {
                        // Adds to the balance as it stands when the delay ends, not to a value
                        // captured earlier. Raising the level afterwards lets the change event
                        // renew the amount on the ad button.
                        u->SetMONEY(u->MONEY() + reward);
                        u->SetAD2MONEY_LV(u->AD2MONEY_LV() + 1);
                        u->SaveProgress();
                    }
                    isLoading = false;
                })
                .set_target(PartsTarget());
        }));
}

void ShopUIForm::OnButtonClick(UIFormBase* sender, const std::string& btId) {
    UIFormBase::OnButtonClick(sender, btId);
    // The base has already handled the click at this point; the gate holds back only the shop's
    // own actions, closing by the back button included.
    if (btId.empty() || isLoading) return;
    if (btId == BuyButton)
        BuySkin(false);
    else if (btId == AdButton)
        ClaimAd2Money();
    else if (btId == BackButton)
        if (fw::UIComponent* ui = UI()) UIExtension::HideUIForm(*ui, this);
}

void RegisterShopUIForm(engine::ComponentRegistry& registry) {
    // The quoted names are the keys of the template data, so renaming one here means changing the
    // templates too. Path fields hold text that OnInit resolves to parts; pageDot and hpIcon keep
    // raw node data for making copies; carRenderTexSize takes effect only when OnInit creates the
    // texture.
    RegisterUIForm<ShopUIForm>(registry, "ShopUIForm")
        .field("carPreview", &ShopUIForm::carPreviewPath)
        .field("listView", &ShopUIForm::listViewPath)
        .field("bottomBts", &ShopUIForm::bottomBtPaths)
        .field("pageUpDownBts", &ShopUIForm::pageUpDownBtPaths)
        .field("moneyNumText", &ShopUIForm::moneyNumTextPath)
        .field("hpNumNode", &ShopUIForm::hpNumNodePath)
        .field("carSliders", &ShopUIForm::carSliderPaths)
        .field("pageDot", NodeField(&ShopUIForm::pageDot))
        .field("hpIcon", NodeField(&ShopUIForm::hpIcon))
        .field("carRenderTexSize", &ShopUIForm::carRenderTexSize)
        .field("minEnginePower", &ShopUIForm::minEnginePower)
        .field("minBrakePower", &ShopUIForm::minBrakePower)
        .field("minSteerPower", &ShopUIForm::minSteerPower)
        .field("maxEnginePower", &ShopUIForm::maxEnginePower)
        .field("maxBrakePower", &ShopUIForm::maxBrakePower)
        .field("maxSteerPower", &ShopUIForm::maxSteerPower)
        .field("carRotateSpeed", &ShopUIForm::carRotateSpeed)
        .field("previewPos", &ShopUIForm::previewPos);
}

}  // namespace game
