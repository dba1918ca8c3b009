#pragma once
// CommonDialog: a general message box (UIViews::CommonDialog) with a title, a rich-text
// content, a positive and an optional negative button, and a close button. Any caller that
// passes its parameters may open it; nothing in the game flow does.
//
// Parameters (UIParms): "Title" and "Content" (any value, shown as text; required),
// "PositiveAction" and "NegativeAction" (Action, optional; without a negative action the
// negative button is hidden), "ShowClose" (bool, default true: whether the close button is
// interactable).
//
// Template name "CommonDialog". Fields (node paths below the form's node): "title" (Text),
// "content" (Text, rich text), "closeBt" (Button), "buttons" (Buttons: [0] negative,
// [1] positive). These buttons carry no click id: the dialog binds them itself.
#include <any>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/ui_form_base.h"
#include "platform/rich_text.h"

namespace game {

// A parameter shown as text: texts as they are, numbers in their shortest form, flags as
// "True"/"False"; "" for a missing key, a null dictionary or a value of another type.
std::string DialogParmText(const fw::ParamDictPtr& parms, std::string_view key);
std::string AnyAsText(const std::any& value);

class CommonDialog : public UIFormBase {
  public:
    using Action = std::function<void()>;

    static constexpr std::string_view TitleKey = "Title";
    static constexpr std::string_view ContentKey = "Content";
    static constexpr std::string_view PositiveActionKey = "PositiveAction";
    static constexpr std::string_view NegativeActionKey = "NegativeAction";
    static constexpr std::string_view ShowCloseKey = "ShowClose";
    static constexpr int NegativeIndex = 0;
    static constexpr int PositiveIndex = 1;

    // Runs the action of button `index` (1 positive, 0 negative) when it is set, then closes
    // with the click sound. Other indices do nothing.
    void ClickButton(int index);

    // Template fields.
    std::string titlePath, contentPath, closeBtPath;
    std::vector<std::string> buttonPaths;

    // The resolved parts (null when the template lacks one).
    engine::Text* title = nullptr;
    RichText* content = nullptr;
    engine::Button* closeBt = nullptr;
    std::vector<engine::Button*> buttons;
    Action positiveAction;
    Action negativeAction;

  protected:
    void OnInit(const fw::UserData& userData) override;
    void OnOpen(const fw::UserData& userData) override;
};

// Registers "CommonDialog" with the base's and its own template fields.
void RegisterCommonDialog(engine::ComponentRegistry& registry);

}  // namespace game
