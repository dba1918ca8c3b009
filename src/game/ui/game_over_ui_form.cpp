/*
 * Runs the end-of-level screen with its stars, title, reward, buttons and car preview. OnOpen
 * fills it from the procedure in the parameters, and OnUIShowComplete lights the stars and then
 * wakes the buttons. A click goes through OnButtonClick to ClaimReward, which pays first and then
 * calls the completion that moves the procedure on. animDoing blocks clicks while something counts
 * or flies, isClaimed lets one payment through per opening, and serial_id() lets late callbacks
 * notice that their opening is over. Tweens are targeted at PartsTarget() or the bonus panel, so
 * that OnClose can kill them.
 */
#include "game/ui/game_over_ui_form.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "game/ads/ad_component.h"
#include "game/core/const.h"
#include "game/core/gf.h"
#include "game/core/sound_extension.h"
#include "game/core/user_data_component.h"
#include "game/core/utility_ext.h"
#include "game/data/car_table.h"
#include "game/flow/game_over_procedure.h"
#include "game/level/entity_extension.h"
#include "game/level/sample_entity.h"
#include "game/ui/form_parts.h"
#include "game/ui/preview_camera.h"
#include "game/ui/ui_extension.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace game {

namespace {

constexpr std::string_view kResultPlacementType = "过关结算";
constexpr std::string_view kResultPlacement = "过关结算_看广告领多倍";

void PlaySound(std::string_view name) {
    if (auto* sound = GF::Sound()) SoundExtension::PlayEffect(*sound, name);
}

// Leaves z out, so a difference in depth does not lengthen the move timed from this distance in
// ClaimReward.
float XyDistance(const engine::Vec3& a, const engine::Vec3& b) {
    return glm::length(engine::Vec2(a.x - b.x, a.y - b.y));
}

}  // namespace

tween::TweenManager* GameOverUIForm::Tweens() const {
    return world().service<tween::TweenManager>();
}

// Without a procedure the form counts as lost, with no stars and no reward, so it can still open.
bool GameOverUIForm::IsWin() const {
    return procedure && procedure->IsWin();
}
int GameOverUIForm::StarNum() const {
    return procedure ? procedure->StarNum() : 0;
}
int GameOverUIForm::RewardNum() const {
    return procedure ? procedure->RewardNum() : 0;
}

// any_cast needs the exact stored pointer type, so a parameter stored as ProcedureBase* is tried
// separately and narrowed by dynamic_cast. A missing dictionary or key, or a different kind of
// procedure, gives null.
GameOverProcedure* GameOverUIForm::ReadProcedure() const {
    const fw::ParamDictPtr& parms = UIParms();
    const std::any* value = parms ? parms->find(ProcedureKey) : nullptr;
    GameOverProcedure* found = nullptr;
    if (value) {
        if (auto* p = std::any_cast<GameOverProcedure*>(value))
            found = *p;
        else if (auto* base = std::any_cast<fw::ProcedureBase*>(value))
            found = dynamic_cast<GameOverProcedure*>(*base);
    }
    return found;
}

// Feeds both the "x{0}" label on the ad button and the payment in OnVideoReward, so the factor
// shown and the factor paid come from one place.
int GameOverUIForm::AdRewardMulti() const {
    const fw::ConfigComponent* config = GF::Config();
    return config && config->has_config("AD_REWARD_MULTI")
               ? config->get_int("AD_REWARD_MULTI", DefaultAdMulti)
               : DefaultAdMulti;
}

engine::Button* GameOverUIForm::ButtonAt(int index) const {
    return index >= 0 && index < static_cast<int>(buttons.size())
               ? buttons[static_cast<size_t>(index)]
               : nullptr;
}

void GameOverUIForm::SetButtonAlive(int index, bool interactable) {
    if (engine::Button* button = ButtonAt(index)) button->interactable = interactable;
}

engine::Text* GameOverUIForm::BonusLabel() const {
    return bonusPanel ? bonusPanel->get_component_in_children<engine::Text>(true) : nullptr;
}

// The car is looked up by id on each call and no pointer is kept, since SetPreviewCar can replace
// the entity. Id 0 stands for no car.
EntityBase* GameOverUIForm::CarEntity() const {
    fw::EntityComponent* entities = GF::Entity();
    fw::Entity* entity = entities && carEntityId ? entities->get_entity(carEntityId) : nullptr;
    return entity ? dynamic_cast<EntityBase*>(entity->logic()) : nullptr;
}

// Hooks
// --------------------------------------------------------------------------------

void GameOverUIForm::OnInit(const fw::UserData& userData) {
    UIFormBase::OnInit(userData);
    engine::Node& form = node();
    moneyText = FormParts::Get<engine::Text>(form, moneyTextPath);
    buttons = FormParts::GetAll<engine::Button>(form, buttonPaths);
    carPreview = FormParts::Get<engine::RawImage>(form, carPreviewPath);
    gameOverImgs = FormParts::GetAll<engine::Image>(form, gameOverImgPaths);
    bonusPanel = FormParts::Node(form, bonusPanelPath);
    starNodes.clear();
    for (const std::string& path : starNodePaths) starNodes.push_back(FormParts::Node(form, path));
    // The panel's place is recorded before any claim moves it. SetBonusText puts the panel back
    // there.
    if (bonusPanel)
        if (auto* rect = engine::rect_of(*bonusPanel)) bonusInitPos = rect->anchored_position();
    // Truncation turns a size below 1 into 0, so 0.5 would ask for an empty texture; each side is
    // kept at 1 or more.
    const int w = std::max(1, static_cast<int>(carRenderTexSize.x));
    const int h = std::max(1, static_cast<int>(carRenderTexSize.y));
    carRenderTex = std::make_shared<engine::Texture>(w, h);
    carRenderTex->set_name("carRenderTex");
    carRenderTex->set_render_target(true);
    if (carPreview) {
        // Added at init and not in OnOpen: a listener added at each opening would pile up and turn
        // the car several times for one drag.
        auto& listener = carPreview->node().get_or_add_component<engine::PointerListener>();
        listener.drag_listeners.push_back(
            [this](const engine::PointerEvent& e) { OnTouchMove(e.delta); });
    }
}

void GameOverUIForm::OnOpen(const fw::UserData& userData) {
    UIFormBase::OnOpen(userData);
    // The form is pooled, so a claim from the previous opening must be forgotten, or ClaimReward
    // would skip this payment.
    isClaimed = false;
    procedure = ReadProcedure();
    if (!procedure) engine::log_error("GameOverUIForm: opened without its \"Procedure\" parameter");
    const bool win = IsWin();

    // After a win, buttons 0 and 2 start dead and are woken by OnUIShowComplete once the stars are
    // lit and a pause has passed. After a loss there is nothing to wait for: button 0 is live at
    // once and the other two are hidden.
    if (win) {
        SetButtonAlive(0, false);
        SetButtonAlive(2, false);
        if (engine::Button* held = ButtonAt(2)) held->node().set_active(true);
        if (ADComponent* ad = GF::AD())
            ad->SendADEvent("ombrel_game_button_show", ADType::VideoAd, kResultPlacementType,
                            kResultPlacement);
    } else {
        SetButtonAlive(0, true);
        if (engine::Button* hidden = ButtonAt(2)) hidden->node().set_active(false);
    }
    if (engine::Button* adButton = ButtonAt(1)) {
        // OnVideoReward switches this button off, so each opening has to switch it on again.
        adButton->interactable = true;
        adButton->node().set_active(win);
        if (auto* label = adButton->node().get_component_in_children<engine::Text>(true))
            label->set_text(engine::format_message("x{0}", {std::to_string(AdRewardMulti())}));
    }
    InitStarParticlesLayer();

    if (gameOverImgs.size() > 1 && gameOverImgs[1] && gameOverViewBgs.size() > 1) {
        gameOverImgs[1]->sprite = nullptr;  // the asset below loads at the next draw
        gameOverImgs[1]->sprite_asset = gameOverViewBgs[win ? 1 : 0];
    }
    SetTitle(win);
    if (UserDataComponent* user = GF::UserData()) ShowMoney(user->MONEY());
    SetBonusText(RewardNum(), true, nullptr);
    InitPreview();
}

void GameOverUIForm::OnUIShowComplete() {
    UIFormBase::OnUIShowComplete();
    // Without an open animation this runs inside the base open, before OnOpen
    // stored the procedure of this opening.
    procedure = ReadProcedure();
    animDoing = true;
    const bool win = IsWin();
    auto finish = [this, win] {
        animDoing = false;
        if (!win) return;
        // The pause is targeted at PartsTarget(), so closing the form kills it before it can wake
        // the buttons of a later opening. Without a tween manager the buttons wake at once, as
        // nothing else would enable them.
        auto wake = [this] {
            SetButtonAlive(0, true);
            SetButtonAlive(2, true);
        };
        if (tween::TweenManager* tweens = Tweens())
            tweens->sequence()
                .append_interval(Const::SHOW_CLOSE_INTERVAL)
                .append_callback(wake)
                .set_target(PartsTarget());
        else
            wake();
    };
    // Capped by the nodes the template has: 5 stars with 3 nodes light 3.
    const int stars = std::min(StarNum(), static_cast<int>(starNodes.size()));
    tween::TweenManager* tweens = Tweens();
    // With no stars to light or no tweens to time them, the end state is set directly, and finish
    // still has to run to release animDoing.
    if (stars <= 0 || !tweens) {
        for (int i = 0; i < stars; ++i)
            if (starNodes[static_cast<size_t>(i)])
                starNodes[static_cast<size_t>(i)]->set_active(true);
        finish();
        return;
    }
    tween::Sequence sequence = tweens->sequence();
    for (int i = 0; i < stars; ++i) {
        engine::Node* star = starNodes[static_cast<size_t>(i)];
        // Each star waits one interval first, so star i lights after (i + 1) intervals, the first
        // one included. The node pointer is captured by value because the callback outlives the
        // loop.
        sequence.append_interval(StarIntervalSeconds).append_callback([star] {
            if (star) star->set_active(true);
            PlaySound("star.wav");
        });
    }
    sequence.set_target(PartsTarget()).on_complete(finish);
}

void GameOverUIForm::OnClose(bool isShutdown, const fw::UserData& userData) {
    // Tweens go first, because their callbacks use the fields cleared below. The count in
    // SetBonusText has the panel as its target, so it needs a kill of its own.
    if (auto* tweens = Tweens()) {
        tweens->kill(PartsTarget());
        if (bonusPanel) tweens->kill(bonusPanel);
    }
    // On a shutdown the preview nodes and the car are not touched; only the form's references to
    // them are dropped.
    if (!isShutdown) {
        DestroyPreviewNodes();
        if (fw::EntityComponent* entities = GF::Entity())
            EntityExtension::HideEntitySafe(*entities, carEntityId);
    }
    renderCam.reset();
    previewFloor.reset();
    carEntityId = 0;
    procedure = nullptr;
    animDoing = false;
    UIFormBase::OnClose(isShutdown, userData);
}

// Stars and title
// ----------------------------------------------------------------------

void GameOverUIForm::InitStarParticlesLayer() {
    // Star particles sort one step above the form's own canvas, so a form at order 105 puts them
    // at 106.
    const int order = UICanvas() ? UICanvas()->sorting_order + 1 : 1;
    for (engine::Node* star : starNodes) {
        if (!star) continue;
        for (auto* particles : star->get_components_in_children<engine::ParticleSystem>(true))
            particles->sorting_order = order;
        // Stars start switched off so that OnUIShowComplete can light them one by one; a reused
        // form would otherwise still show its last result.
        star->set_active(false);
    }
}

void GameOverUIForm::SetTitle(bool win) {
    fw::UIComponent* ui = UI();
    const auto* localization = GF::Localization();
    if (!ui || gameOverImgs.empty() || !gameOverImgs[0]) return;
    const fw::Language language = localization ? localization->language() : fw::Language::English;
    const bool chinese =
        language == fw::Language::ChineseSimplified || language == fw::Language::ChineseTraditional;
    const std::string file =
        engine::format_message(chinese ? "gameover/cn/{0}.png" : "gameover/{0}.png",
                               {win ? "levelcomplete_bg" : "levelfailed_bg"});
    // The sprite may arrive late. while_alive covers a form that is gone, and the serial taken at
    // the request covers one opened again, so a win title cannot land on a later loss.
    UIExtension::LoadSprite(
        *ui, UtilityExt::Path::GetTexturePath(file),
        engine::while_alive(*this, [this, serial = serial_id()](engine::SpritePtr sprite) {
            if (!sprite || serial != serial_id() || gameOverImgs.empty() || !gameOverImgs[0])
                return;
            gameOverImgs[0]->set_sprite(std::move(sprite));
        }));
}

// Bonus and payment
// --------------------------------------------------------------------

void GameOverUIForm::ShowMoney(int money) {
    if (moneyText) moneyText->set_text(UtilityExt::Valuer::ToCoins(money));
}

void GameOverUIForm::SetBonusText(int bonus, bool counting, std::function<void()> completion) {
    if (!bonusPanel) return;
    tween::TweenManager* tweens = Tweens();
    // Ends a count that is still running, so that two counts do not write to the same label.
    if (tweens) tweens->kill(bonusPanel);
    // This exit hides the panel and does not call the completion. OnVideoReward therefore sets
    // animDoing only for a positive amount, since its completion is what clears the flag.
    if (bonus <= 0) {
        bonusPanel->set_active(false);
        return;
    }
    bonusPanel->set_active(true);
    // Place and scale are restored because the tweens in ClaimReward leave the panel moved and
    // enlarged.
    if (auto* rect = engine::rect_of(*bonusPanel)) rect->set_anchored_position(bonusInitPos);
    bonusPanel->set_local_scale({1, 1, 1});
    engine::Text* label = BonusLabel();
    if (!counting || !tweens) {
        if (label) label->set_text(std::to_string(bonus));
        if (completion) completion();
        return;
    }
    if (label) label->set_text("0");
    // One hundredth of a second per coin within limits: 10 coins take 0.2 s instead of 0.1, 50
    // take 0.5 s and 500 take 1 s.
    const float seconds = std::clamp(static_cast<float>(bonus) * 0.01f, 0.2f, 1.0f);
    tweens
        ->value<int>(0, bonus, seconds,
                     [label](int v) {
                         if (label) label->set_text(std::to_string(v));
                     })
        .set_target(bonusPanel)
        .set_link(*bonusPanel)
        .on_complete([completion = std::move(completion)] {
            if (completion) completion();
        });
}

void GameOverUIForm::ClaimReward(int multiplier, std::function<void()> completion) {
    UserDataComponent* user = GF::UserData();
    // With nothing to pay, the completion still runs, so NEXT, REPLAY and BACK move on at once
    // after an ad has already paid.
    if (isClaimed || RewardNum() <= 0 || !user) {
        if (completion) completion();
        return;
    }
    animDoing = true;
    const int coins = user->GetMultiReward(RewardNum(), multiplier);
    const int oldMoney = user->MONEY();
    isClaimed = true;
    // Summed in 64 bits and then capped: 2147483600 plus 100 would overflow an int, and is stored
    // as 2147483647. The money is set and saved before any animation starts, so closing the form
    // midway does not lose the reward.
    const int64_t sum = static_cast<int64_t>(oldMoney) + coins;
    user->SetMONEY(static_cast<int>(std::min<int64_t>(sum, std::numeric_limits<int>::max())));
    user->SaveProgress();
    // Read back after the store, so the counter ends on the stored balance even when the sum was
    // capped.
    const int newMoney = user->MONEY();
    const float countSeconds = std::clamp(static_cast<float>(coins) * 0.01f, 0.5f, 1.0f);

    // Runs once: when the last coin arrives, or from the watchdog when the fly
    // cannot.
    auto done = std::make_shared<bool>(false);
    // Copies of this callback go to the coin effect and to the watchdog, so the flag sits behind a
    // shared pointer that both see. The serial check drops a call that belongs to an earlier
    // opening. Clicks stay blocked until the completion has run.
    auto arrive = [this, done, completion = std::move(completion), serial = serial_id()] {
        if (*done || serial != serial_id()) return;
        *done = true;
        if (completion) completion();
        animDoing = false;
    };
    auto flyCoins = [this, oldMoney, newMoney, countSeconds, arrive] {
        if (bonusPanel) bonusPanel->set_active(false);
        engine::Vec3 target{0, 0, 0};
        if (moneyText) {
            if (auto* rect = engine::rect_of(moneyText->node())) rect->apply_chain();
            target = moneyText->node().position();
        }
        if (fw::UIComponent* ui = UI())
            UIExtension::ShowRewardEffect(*ui, {0, 0, 0}, target, arrive, RewardCoins);
        tween::TweenManager* tweens = Tweens();
        // Without tweens there is no watchdog either, so the final balance is shown and arrive is
        // called directly. If the coin effect calls it as well, the shared flag makes the later
        // call do nothing.
        if (!tweens) {
            ShowMoney(newMoney);
            arrive();
            return;
        }
        tweens->value<int>(oldMoney, newMoney, countSeconds, [this](int v) { ShowMoney(v); })
            .set_ease(tween::Ease::Linear)
            .set_clock(tween::Clock::Real)
            .set_target(PartsTarget());
        // Also covers the case without a UI component, where no coin effect was started and
        // nothing else would call arrive.
        tweens->sequence()
            .append_interval(ClaimWatchdogSeconds)
            .append_callback(arrive)
            .set_clock(tween::Clock::Real)
            .set_target(PartsTarget());
    };

    tween::TweenManager* tweens = Tweens();
    if (!tweens || !bonusPanel) {
        flyCoins();
        return;
    }
    engine::Node& panel = *bonusPanel;
    if (auto* rect = engine::rect_of(panel)) rect->apply_chain();
    // One hundredth of a second per unit: a panel at (30, 40) is 50 units from the origin and
    // moves for 0.5 s. It grows to 1.5 during the move, then takes 0.2 s to shrink and 0.2 s to
    // swell, so the coins start after 0.9 s.
    const float moveSeconds = 0.01f * XyDistance(panel.position(), {0, 0, 0});
    tweens->sequence()
        .append(tweens->move(panel, {0, 0, 0}, moveSeconds).set_ease(tween::Ease::Linear))
        .join(tweens->scale(panel, 1.5f, moveSeconds).set_ease(tween::Ease::Linear))
        .append(tweens->scale(panel, 1.0f, 0.2f).set_ease(tween::Ease::Linear))
        .append(tweens->scale(panel, 2.0f, 0.2f).set_ease(tween::Ease::Linear))
        .append_callback(flyCoins)
        .set_clock(tween::Clock::Real)
        .set_target(PartsTarget());
}

// Buttons
// ------------------------------------------------------------------------------

void GameOverUIForm::OnButtonClick(UIFormBase* sender, const std::string& btId) {
    if (animDoing) return;
    UIFormBase::OnButtonClick(sender, btId);
    // The completions capture this copy and not the member, which OnClose sets to null.
    GameOverProcedure* p = procedure;
    // The three leaving buttons pay the plain reward first and call the procedure only when the
    // coins have arrived.
    if (btId == "NEXT") {
        ClaimReward(1, [p] {
            if (p) p->Next();
        });
    } else if (btId == "REPLAY") {
        ClaimReward(1, [p] {
            if (p) p->Replay();
        });
    } else if (btId == "BACK") {
        ClaimReward(1, [p] {
            if (p) p->BackHome();
        });
    } else if (btId == "AD") {
        ADComponent* ad = GF::AD();
        // Once the reward is claimed the ad has nothing left to multiply, so no ad is shown and no
        // click event is sent.
        if (isClaimed || !ad) return;
        ad->SendADEvent("ombrel_game_button_click", ADType::VideoAd, kResultPlacementType,
                        kResultPlacement);
        ad->SendEvent("RV_button_click_multiReward", "Multiply Reward by Ad");
        ad->ShowVideoAd(
            kResultPlacementType, kResultPlacement,
            engine::while_alive(*this, [this, serial = serial_id()] { OnVideoReward(serial); }));
    }
}

void GameOverUIForm::OnVideoReward(int serialId) {
    // The ad may end after this opening closed (the pooled form may even be open
    // again), or after another button paid.
    fw::UIComponent* ui = UI();
    UserDataComponent* user = GF::UserData();
    if (!ui || !user || serialId != serial_id() || !ui->is_valid_ui_form(ui_form()) || isClaimed)
        return;
    SetButtonAlive(1, false);
    const int multiplier = AdRewardMulti();
    const int coins = user->GetMultiReward(RewardNum(), multiplier);
    // No other button may pay the plain amount while the multiplied one counts
    // up.
    if (coins > 0) animDoing = true;
    // This count is only a display; ClaimReward works out the coins again from the same multiplier
    // and pays them. The flag is cleared just before, and ClaimReward raises it again for the
    // flight. With a null completion the procedure is not moved on, so the player leaves by
    // another button, which then finds isClaimed set.
    SetBonusText(coins, true, [this, multiplier] {
        animDoing = false;
        ClaimReward(multiplier, nullptr);
    });
}

// Car preview
// --------------------------------------------------------------------------

void GameOverUIForm::InitPreview() {
    // Clears an earlier preview first, so that two cameras do not draw into the same texture.
    DestroyPreviewNodes();
    // The ground the preview stands on: the parts of a lost car land around it instead of
    // falling out of the picture.
    engine::Node& floor = world().create_node("PreviewFloor");
    floor.set_position(previewPos);
    auto& ground = floor.add_component<engine::BoxCollider>();
    ground.set_size({FloorSize, 1, FloorSize});
    // The box is 1 high and centred half a unit down, so its top lies exactly at the height of
    // previewPos, where the car is placed.
    ground.set_center({0, -0.5f, 0});
    previewFloor = floor.ref();

    engine::Node& camNode = world().create_node("RenderCamera");
    camNode.set_position(previewPos + CameraOffset);
    camNode.set_euler_angles(CameraEuler);
    auto& camera = camNode.add_component<engine::Camera>();
    camera.orthographic = false;
    camera.field_of_view = PreviewFov;
    camera.clear = engine::CameraClear::SolidColor;
    camera.background_color = engine::Color(0, 0, 0, 0);  // only the car shows on the form
    // The camera draws a single layer, the one SetPreviewCar passes for the car. The two names
    // must stay the same or the picture is empty. A layer index of 4 would give the mask 16.
    camera.culling_mask = 1u << world().layers().index("Water");
    camera.target_texture = carRenderTex;
    renderCam = camNode.ref();
    if (carPreview) carPreview->texture = carRenderTex;
    if (UserDataComponent* user = GF::UserData()) SetPreviewCar(user->DrivenCarId());
}

void GameOverUIForm::DestroyPreviewNodes() {
    // lock() gives null for a reference that was never set or whose node is gone, so the first
    // opening passes through without effect.
    for (engine::NodeRef* ref : {&renderCam, &previewFloor})
        if (auto n = ref->lock()) n->destroy();
}

void GameOverUIForm::SetPreviewCar(int carId) {
    fw::EntityComponent* entities = GF::Entity();
    fw::DataTableComponent* tables = GF::DataTable();
    const auto* cars = tables ? tables->get_data_table<CarTable>() : nullptr;
    const CarTable* row = cars ? cars->get_row(carId) : nullptr;
    // Returns before the hide below, so a car already on show stays when the new id has no row.
    if (!entities || !row) {
        engine::log_warning("GameOverUIForm: no car row " + std::to_string(carId) + " to preview");
        return;
    }
    EntityBase* shown = CarEntity();
    // Read before the old car is hidden, so its replacement keeps the angle the player turned it
    // to. The first car starts at 45 degrees.
    const engine::Vec3 rotation = shown ? shown->node().euler_angles() : engine::Vec3(0, 45, 0);
    EntityExtension::HideEntitySafe(*entities, carEntityId);
    carEntityId = 0;

    auto parms = fw::make_params();
    parms->set(std::string(EntityParmKey::Layer), std::string("Water"));
    parms->set(std::string(EntityParmKey::Position), previewPos);
    parms->set(std::string(EntityParmKey::Rotation), rotation);
    // The id is known only after the show returns; the callback reads it from the
    // entity.
    parms->set(std::string(EntityParmKey::OnShow),
               EntityShowCallback([this](EntityBase& car) { OnPreviewShown(car, car.id()); }));
    carEntityId = EntityExtension::ShowEntity<SampleEntity>(
        *entities, UtilityExt::Path::GetEntityPath(row->PfbName()), Const::EntityGroup::UnRecycle,
        parms);
}

void GameOverUIForm::OnPreviewShown(EntityBase& car, int entityId) {
    if (entityId != carEntityId) return;  // an older preview, replaced meanwhile
    // The preview stands still: its body is only moved by hand.
    if (auto* body = car.node().get_component<engine::Rigidbody>()) body->set_kinematic(true);
    // A long car shows whole however it is turned.
    if (engine::Node* camNode = renderCam.lock().get())
        if (auto* camera = camNode->get_component<engine::Camera>())
            FitPreviewCamera(*camera, car.node(), PreviewFov, PreviewMaxFov);
    // Comes last, so the camera is fitted to the whole car and not to parts that are already
    // flying off.
    if (!IsWin()) BreakApart(car.node());
}

void GameOverUIForm::BreakApart(engine::Node& car) {
    PlaySound("car_crash.wav");
    // Triggers no longer push other bodies, so the car's own colliders do not hold its parts in
    // place.
    for (auto* collider : car.get_components<engine::Collider>()) collider->set_trigger(true);
    // The body's colliders may sit on child nodes, which the loop over the car's own node does not
    // reach. The loop walks a copy of the list, so a change to the original would not disturb it.
    if (auto* body = car.get_component<engine::Rigidbody>())
        for (engine::Collider* collider : std::vector<engine::Collider*>(body->colliders()))
            collider->set_trigger(true);
    // The soft shadow on the ground under the car goes with the car, not among its parts.
    if (engine::Node* shadow = car.find("Graphics/ContactShadow")) shadow->set_active(false);
    const engine::Vec3 centre = car.position();
    for (auto* renderer : car.get_components_in_children<engine::MeshRenderer>(false)) {
        engine::Node& part = renderer->node();
        auto* box = part.get_component<engine::BoxCollider>();
        if (!box) {
            box = &part.add_component<engine::BoxCollider>();
            if (renderer->mesh && !renderer->mesh->bounds.empty()) {
                // Flat meshes get some thickness: bounds of 1.2 by 0.8 by 0 become a box of 1.2 by
                // 0.8 by 0.05.
                box->set_size(glm::max(renderer->mesh->bounds.size(), engine::Vec3(0.05f)));
                box->set_center(renderer->mesh->bounds.center());
            }
        }
        auto& body = part.get_or_add_component<engine::Rigidbody>();
        // Neighbouring boxes may overlap at the start, and the solver would throw them apart; the
        // limit caps that push, so PartSpeed sets the pace.
        body.set_max_depenetration_velocity(PartDepenetration);
        engine::Vec3 away = part.position() - centre;
        // A part at the car's centre has no direction, and normalizing a zero vector divides by
        // zero, so it goes straight up. An offset of (0, 3, 4) becomes (0, 0.6, 0.8).
        away = glm::length(away) > 1e-4f ? glm::normalize(away) : engine::Vec3(0, 1, 0);
        body.set_velocity(body.velocity() + away * PartSpeed);
    }
}

void GameOverUIForm::OnTouchMove(const engine::Vec2& delta) {
    EntityBase* car = CarEntity();
    if (!car) return;
    engine::Vec3 angles = car->node().euler_angles();
    // Only sideways movement turns the car, around its vertical axis. A delta of 20 in a frame of
    // 0.02 s adds 0.4 times DragDegrees.
    angles.y += delta.x * world().time().delta_time * DragDegrees;
    car->node().set_euler_angles(angles);
}

void RegisterGameOverUIForm(engine::ComponentRegistry& registry) {
    // The names are the keys a template uses, so renaming one here breaks the templates that set
    // it. Paths and carRenderTexSize take effect in OnInit, while previewPos and gameOverViewBgs
    // are read at each opening.
    RegisterUIForm<GameOverUIForm>(registry, "GameOverUIForm")
        .field("moneyText", &GameOverUIForm::moneyTextPath)
        .field("buttons", &GameOverUIForm::buttonPaths)
        .field("carPreview", &GameOverUIForm::carPreviewPath)
        .field("gameOverImgs", &GameOverUIForm::gameOverImgPaths)
        .field("gameOverViewBgs", &GameOverUIForm::gameOverViewBgs)
        .field("bonusPanel", &GameOverUIForm::bonusPanelPath)
        .field("starNodes", &GameOverUIForm::starNodePaths)
        .field("carRenderTexSize", &GameOverUIForm::carRenderTexSize)
        .field("previewPos", &GameOverUIForm::previewPos);
}

}  // namespace game
