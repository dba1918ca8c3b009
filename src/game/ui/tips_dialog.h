#pragma once
// TipsDialog: a plain notice (UIViews::TipsDialog) opened by UIExtension::ShowTips, with a
// title, a rich-text content and an "OK" button that closes it.
//
// Parameters: "title" and "content" (any value, shown as text).
//
// Template name "TipsDialog". Fields (node paths below the form's node): "title" and
// "content" (Text). A Button with the id "OK" closes the dialog.
#include <string>
#include <string_view>

#include "game/ui/ui_form_base.h"

namespace game {

class TipsDialog : public UIFormBase {
  public:
    static constexpr std::string_view OkButton = "OK";

    void OnButtonClick(UIFormBase* sender, const std::string& btId) override;

    // Template fields.
    std::string titlePath, contentPath;

    engine::Text* title = nullptr;
    engine::Text* content = nullptr;

  protected:
    void OnInit(const fw::UserData& userData) override;
    void OnOpen(const fw::UserData& userData) override;
};

// Registers "TipsDialog" with the base's and its own template fields.
void RegisterTipsDialog(engine::ComponentRegistry& registry);

}  // namespace game
