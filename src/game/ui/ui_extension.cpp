/*
 * Turns a UIViews id into a row of the UI table, and that row's template into the asset path by
 * which the UI manager knows a form. Opening runs through ShowUIForm, which completes the
 * parameter dictionary that UIFormBase::OnOpen reads later. HideUIForm hands the closing back to
 * the form so that it can animate, while the CloseUIForms overloads go straight to the manager.
 * The sprite and atlas loaders share one byte load and deliver through a callback; the coin effect
 * ties entities and tweens together with a shared counter. Nothing is kept between calls, and the
 * managers from GF are looked up and null-checked at each use.
 */
#include "game/ui/ui_extension.h"

#include <cmath>
#include <random>

#include "game/core/const.h"
#include "game/core/gf.h"
#include "game/core/sound_extension.h"
#include "game/core/utility_ext.h"
#include "game/data/ui_table.h"
#include "game/level/entity_extension.h"
#include "game/level/sample_entity.h"
#include "game/ui/ui_form_base.h"

namespace game::UIExtension {

namespace {

// Null stands for three cases alike: no table manager, no UI table, or no row with this id.
// ShowUIForm therefore logs the same error for all three.
const UITable* FindRow(UIViews view) {
    auto* tables = GF::DataTable();
    auto* table = tables ? tables->get_data_table<UITable>() : nullptr;
    return table ? table->get_row(static_cast<int>(view)) : nullptr;
}

// T is deduced from the argument, so the type a row getter returns is the type stored. It has to
// match what UIFormBase::OnOpen asks for: int for the order and animation keys, bool for
// EscapeClose.
template <class T>
void AddMissing(fw::ParamDict& parms, std::string_view key, T value) {
    if (!parms.has(key)) parms.set(std::string(key), value);
}

// A picture named inside a sprite or atlas asset: through the UI system's cache when there
// is one, else read and decoded here.
engine::TexturePtr ReadTexture(engine::World& world, const std::string& assetName) {
    // With a UI system its answer is final, even a null one; the direct read below serves only a
    // world without that service.
    if (auto* system = world.service<engine::UiSystem>()) return system->load_texture(assetName);
    auto* resources = GF::Resource();
    auto bytes = resources ? resources->read(assetName) : std::nullopt;
    return bytes ? engine::Texture::decode(*bytes, assetName) : nullptr;
}

// Starts a byte load of an existing asset; false (after the warning) when it is missing.
bool LoadExisting(std::string_view name, const std::string& warning,
                  std::function<void(const fw::LoadedAsset&)> done) {
    auto* resources = GF::Resource();
    // A missing resource manager counts as a missing asset and logs the same warning; `done` is
    // then dropped without being called.
    if (!resources || !resources->has_asset(name)) {
        engine::log_warning(engine::format_message(warning, {std::string(name)}));
        return false;
    }
    fw::LoadAssetCallbacks callbacks;
    callbacks.success = [done = std::move(done)](const fw::LoadedAsset& asset, float,
                                                 const fw::UserData&) { done(asset); };
    resources->load_bytes(std::string(name), std::move(callbacks));
    return true;
}

}  // namespace

int ShowUIForm(fw::UIComponent& ui, UIViews view, fw::ParamDictPtr parms) {
    const int id = static_cast<int>(view);
    const UITable* row = FindRow(view);
    if (!row) {
        engine::log_error(engine::format_message("UI表不存在id:{0}", {std::to_string(id)}));
        return -1;
    }
    const std::string asset = UtilityExt::Path::GetUIFormPath(row->UITemplate());
    // Only a pending load of the template refuses the call here. A form of it that is already open
    // does not, so one view can have several instances, told apart by serial id.
    if (ui.is_loading_ui_form(asset)) return -1;
    if (!parms) parms = fw::make_params();
    // The defaults go into the caller's own dictionary, not a copy. If it is passed again for
    // another view, the first row's values are already present and win over the second row's.
    AddMissing(*parms, Const::UIParmKey::EscapeClose, row->EscapeClose());
    AddMissing(*parms, Const::UIParmKey::SortOrder, row->SortOrder());
    AddMissing(*parms, Const::UIParmKey::OpenAnimType, row->OpenAnimType());
    AddMissing(*parms, Const::UIParmKey::CloseAnimType, row->CloseAnimType());
    return ui.open_ui_form(asset, row->UIGroup(), 0, row->PauseCoveredUI(), parms);
}

int ShowDialog(fw::UIComponent& ui, UIViews view, fw::ParamDictPtr parms) {
    return ShowUIForm(ui, view, parms ? std::move(parms) : fw::make_params());
}

void ShowToast(fw::UIComponent& ui, std::string_view content, float duration) {
    if (content.empty()) return;
    auto parms = fw::make_params();
    parms->set("content", std::string(content));
    parms->set("duration", duration);
    ShowDialog(ui, UIViews::ToastTips, parms);
}

void ShowTips(fw::UIComponent& ui, std::string_view title, std::string_view content) {
    auto parms = fw::make_params();
    parms->set("title", std::string(title));
    parms->set("content", std::string(content));
    ShowDialog(ui, UIViews::TipsDialog, parms);
}

void HideUIForm(fw::UIComponent& ui, int serialId) {
    fw::UIForm* form = ui.get_ui_form(serialId);
    if (!form) return;
    // The cast also gives null for a form without logic, which then closes directly. With a fade
    // configured, the form stays open in the manager until the fade ends, so HasUIForm can still
    // be true right after this call.
    if (auto* base = dynamic_cast<UIFormBase*>(form->logic()))
        base->CloseUIAnim(nullptr);
    else
        ui.close_ui_form(serialId);
}

void HideUIForm(fw::UIComponent& ui, const UIFormBase* form) {
    // The serial id is read from the form itself, so the pointer must still refer to a living
    // form; code that holds on to forms for longer should keep the id and use the other overload.
    if (form) HideUIForm(ui, form->serial_id());
}

void CloseUIForms(fw::UIComponent& ui, std::string_view groupName) {
    fw::UIGroup* group = ui.get_ui_group(groupName);
    if (!group) return;
    for (fw::UIForm* form : group->get_all_ui_forms()) ui.close_ui_form(form->serial_id());
}

void CloseUIForms(fw::UIComponent& ui, UIViews view, std::string_view groupName) {
    const std::string asset = GetUIFormAssetName(ui, view);
    if (asset.empty()) return;
    std::vector<fw::UIForm*> forms;
    if (groupName.empty()) {
        forms = ui.get_ui_forms(asset);
    } else if (fw::UIGroup* group = ui.get_ui_group(groupName)) {
        forms = group->get_ui_forms(asset);
    }
    // By serial id: a form's close hooks may close others of the list first.
    std::vector<int> ids;
    for (fw::UIForm* f : forms) ids.push_back(f->serial_id());
    for (int id : ids)
        if (ui.has_ui_form(id)) ui.close_ui_form(id);
}

// Looks up the table itself instead of using FindRow, whose null does not tell a missing table
// (warned about here) from a missing row (silent).
std::string GetUIFormAssetName(fw::UIComponent& /*ui*/, UIViews view) {
    auto* tables = GF::DataTable();
    auto* table = tables ? tables->get_data_table<UITable>() : nullptr;
    if (!table) {
        engine::log_warning("GetUIFormAssetName is empty.");
        return {};
    }
    const UITable* row = table->get_row(static_cast<int>(view));
    return row ? UtilityExt::Path::GetUIFormPath(row->UITemplate()) : std::string();
}

bool IsLoadingUIForm(fw::UIComponent& ui, UIViews view) {
    return ui.is_loading_ui_form(GetUIFormAssetName(ui, view));
}

bool HasUIForm(fw::UIComponent& ui, UIViews view) {
    const std::string asset = GetUIFormAssetName(ui, view);
    return !asset.empty() && ui.has_ui_form(asset);
}

int GetTopUIFormId(fw::UIComponent& ui) {
    // The order of this list is the priority: with form 5 on top of "UIForm" and form 8 on top of
    // "Dialog" the result is 8. UIFormBase::OnUpdate relies on it for the back key, so an open
    // dialog keeps the key from the forms under it, even when the dialog itself does not close on
    // escape.
    for (Const::UIGroup g : {Const::UIGroup::Dialog, Const::UIGroup::UIForm}) {
        fw::UIGroup* group = ui.get_ui_group(Const::Name(g));
        if (fw::UIForm* top = group ? group->current_ui_form() : nullptr) return top->serial_id();
    }
    return -1;
}

void LoadSprite(fw::UIComponent& ui, std::string_view spriteName,
                std::function<void(engine::SpritePtr)> callback) {
    LoadExisting(
        spriteName, "UIExtension.SetSprite()失败, 资源不存在:{0}",
        [world = &ui.world(), callback = std::move(callback)](const fw::LoadedAsset& asset) {
            engine::SpritePtr sprite;
            // One texture per picture, however many images show it.
            auto* system = world->service<engine::UiSystem>();
            // The bytes are tried as a picture first, and only when that gives no texture are they
            // parsed as a sprite asset. The order decides the kind; the file name is not looked
            // at.
            engine::TexturePtr texture = system
                                             ? system->texture_from_bytes(asset.name, asset.text())
                                             : engine::Texture::decode(asset.text(), asset.name);
            if (texture) {
                sprite = std::make_shared<engine::Sprite>();
                sprite->name = asset.name;
                sprite->texture = texture;
                // The rect is in pixels of the texture: a 64 by 32 picture gives {0, 0, 64, 32}.
                sprite->rect = {0, 0, static_cast<float>(texture->width()),
                                static_cast<float>(texture->height())};
                sprite->pivot = {0.5f, 0.5f};
            } else {
                sprite = SpriteAtlas::ParseSprite(
                    asset.text(), [world](const std::string& n) { return ReadTexture(*world, n); });
            }
            if (callback) callback(sprite);
        });
}

void LoadSpriteAtlas(fw::UIComponent& ui, std::string_view atlasName,
                     std::function<void(SpriteAtlasPtr)> callback) {
    LoadExisting(
        atlasName, "LoadSpriteAtlas失败, 资源不存在:{0}",
        [world = &ui.world(), callback = std::move(callback)](const fw::LoadedAsset& asset) {
            SpriteAtlasPtr atlas = SpriteAtlas::Parse(
                asset.text(), [world](const std::string& n) { return ReadTexture(*world, n); });
            if (callback) callback(atlas);
        });
}

void RemoveAllChildren(engine::Node& parent) {
    for (engine::Node* child : parent.children()) child->destroy();
}

void ShowRewardEffect(fw::UIComponent& ui, const engine::Vec3& centre, const engine::Vec3& target,
                      std::function<void()> onComplete, int count) {
    engine::World* world = &ui.world();
    auto* tweens = world->service<tween::TweenManager>();
    auto* entities = GF::Entity();
    // Without either service the effect is skipped whole: no sound, no coins and no `onComplete`,
    // so a caller must not make vital steps depend on that callback.
    if (!tweens || !entities) {
        engine::log_warning("ShowRewardEffect needs the tweening engine and the entity manager");
        return;
    }
    // A sequence of its own, started once per call and not per coin; it plays for a count of 0
    // too.
    tweens->sequence().append_interval(0.5f).append_callback([] {
        if (auto* sound = GF::Sound()) SoundExtension::PlayEffect(*sound, "add_money.wav");
    });

    // Shared by the callbacks of all coins, which finish after this function has returned. With 3
    // coins it goes 2, 1, 0, and the arrival that reaches 0 runs `onComplete`.
    auto flying = std::make_shared<int>(count);
    auto xyDistance = [](const engine::Vec3& a, const engine::Vec3& b) {
        return glm::length(engine::Vec2(a.x - b.x, a.y - b.y));
    };
    for (int i = 0; i < count; ++i) {
        auto parms = fw::make_params();
        parms->set(std::string(EntityParmKey::Position), centre);
        parms->set(std::string(EntityParmKey::Rotation), engine::Vec3(0, 0, 0));
        parms->set(std::string(EntityParmKey::LocalScale), engine::Vec3(1, 1, 1));
        // The coins fly in the UI camera's world, over the forms (their sorting order).
        parms->set(std::string(EntityParmKey::Layer), std::string("UI"));
        parms->set(
            std::string(EntityParmKey::OnShow),
            EntityShowCallback([world, centre, target, onComplete, flying,
                                xyDistance](EntityBase& coin) {
                auto* tw = world->service<tween::TweenManager>();
                if (!tw) return;
                // A point inside the unit circle, spread by 3 m around the centre.
                std::uniform_real_distribution<float> unit(0.f, 1.f);
                const float angle = unit(tw->random()) * 2.f * glm::pi<float>();
                // The square root spreads the points evenly over the disc; without it they would
                // crowd at the centre. A random 0.25 gives sqrt(0.25) * 3 = 1.5 m, so a quarter of
                // the coins lands within half the radius.
                const float radius = std::sqrt(unit(tw->random())) * 3.f;
                const engine::Vec3 scatter{centre.x + std::cos(angle) * radius,
                                           centre.y + std::sin(angle) * radius, centre.z};
                engine::Node& node = coin.node();
                const int id = coin.id();
                // Durations are 0.1 s per metre in x and y, so coins keep one average speed: a 2 m
                // burst takes 0.2 s, then comes the 0.25 s pause, and 15 m to the target take 1.5
                // s. Both are fixed now, the second measured from `scatter`, where the coin will
                // be by then.
                tw->sequence()
                    .append(tw->move(node, scatter, 0.1f * xyDistance(node.position(), scatter)))
                    .append_interval(0.25f)
                    .append(tw->move(node, target, 0.1f * xyDistance(scatter, target))
                                .set_ease(tween::Ease::Linear))
                    .set_target(&node)
                    .set_link(node)
                    .on_complete([id, onComplete, flying] {
                        // The coin is hidden by id before the count drops, so the hide request for
                        // the last coin precedes `onComplete`.
                        if (auto* e = GF::Entity()) EntityExtension::HideEntitySafe(*e, id);
                        if (--*flying <= 0 && onComplete) onComplete();
                    });
            }));
        EntityExtension::ShowEntity<SampleEntity>(*entities,
                                                  UtilityExt::Path::GetEntityPath("Effect/Money"),
                                                  Const::EntityGroup::Effect, parms);
    }
}

}  // namespace game::UIExtension
