#pragma once
// UIExtension: the only way the game opens, closes and queries its forms, by UIViews id.
// The first argument is the framework's UI manager; the data tables, resources, sounds and
// entities it needs come from GF, the tweens from the manager's world.
//
// Parameter dictionaries: the keys of Const::UIParmKey hold EscapeClose as bool, SortOrder,
// OpenAnimType and CloseAnimType as int, and the callbacks as the types of ui_form_base.h
// (UIFormBase::ButtonClickAction, ShowAction, HideAction).
#include <functional>
#include <string>
#include <string_view>

#include "game/ui/sprite_atlas.h"
#include "game/ui/ui_views.h"
#include "platform/engine.h"
#include "platform/framework.h"

namespace game {
class UIFormBase;
}

namespace game::UIExtension {

// Opens the view's form; returns its serial id, or -1 when the UI table has no such row
// (error "UI表不存在id:{0}") or a form of the same template is still loading. Keys of
// EscapeClose, SortOrder, OpenAnimType and CloseAnimType that `parms` lacks are filled in
// from the table row; values the caller put in win. A null `parms` is a new dictionary.
int ShowUIForm(fw::UIComponent& ui, UIViews view, fw::ParamDictPtr parms = nullptr);
// The same (dialogs read their own keys from the dictionary).
int ShowDialog(fw::UIComponent& ui, UIViews view, fw::ParamDictPtr parms = nullptr);
// ToastTips with "content" (text) and "duration" (float seconds); nothing for empty content.
void ShowToast(fw::UIComponent& ui, std::string_view content, float duration);
// TipsDialog with "title" and "content".
void ShowTips(fw::UIComponent& ui, std::string_view title, std::string_view content);

// Starts the close animation of the open form with that serial id (UIFormBase::CloseUIAnim
// without a completion); a form whose logic is not a UIFormBase closes at once. Nothing for
// a serial id that is not open.
void HideUIForm(fw::UIComponent& ui, int serialId);
void HideUIForm(fw::UIComponent& ui, const UIFormBase* form);
// Closes every open form of the group at once, without animation.
void CloseUIForms(fw::UIComponent& ui, std::string_view groupName);
// Closes at once every open form of the view's template: in every group for an empty group
// name, in the named group when it exists, nowhere when it does not.
void CloseUIForms(fw::UIComponent& ui, UIViews view, std::string_view groupName);

// The view's template path, or "" (warning "GetUIFormAssetName is empty." when there is no
// UI table at all; silently for an id the table lacks).
std::string GetUIFormAssetName(fw::UIComponent& ui, UIViews view);
bool IsLoadingUIForm(fw::UIComponent& ui, UIViews view);
bool HasUIForm(fw::UIComponent& ui, UIViews view);
// The serial id of the top form of "Dialog", else of "UIForm", else -1. "Tips" never counts.
int GetTopUIFormId(fw::UIComponent& ui);

// Loads a picture (PNG) or a sprite asset (sprite_atlas.h) and calls back at a later
// framework update with the sprite: a picture becomes a sprite over the whole picture with
// its pivot at the centre; any other asset gives null. A missing asset logs the warning
// "UIExtension.SetSprite()失败, 资源不存在:{0}" and never calls back; nor does a failed load.
void LoadSprite(fw::UIComponent& ui, std::string_view spriteName,
                std::function<void(engine::SpritePtr)> callback);
// The same for a sprite atlas (null for an asset that is not one); a missing asset logs the
// warning "LoadSpriteAtlas失败, 资源不存在:{0}".
void LoadSpriteAtlas(fw::UIComponent& ui, std::string_view atlasName,
                     std::function<void(SpriteAtlasPtr)> callback);

// Destroys every child node of `parent`.
void RemoveAllChildren(engine::Node& parent);

// The coin-fly effect on game time: 0.5 s later "add_money.wav" plays; `count` coins
// ("Effect/Money" in the Effect group, on the "UI" layer, so that the UI camera draws them
// over the forms by their sorting order) appear at `centre`, each bursts to a random point
// within 3 m (x and y) and then flies to `target`, hiding on arrival. `onComplete` (may be
// empty) runs when the last coin arrives, so never for a count of 0.
void ShowRewardEffect(fw::UIComponent& ui, const engine::Vec3& centre, const engine::Vec3& target,
                      std::function<void()> onComplete, int count);

}  // namespace game::UIExtension
