/*
 * Fills two labels, found once at init, from the parameters of each open, and hides the form by
 * its serial id when OK is clicked.
 */
#include "game/ui/tips_dialog.h"

#include "game/ui/common_dialog.h"
#include "game/ui/ui_extension.h"

namespace game {

namespace {

// An empty path means the template names no such label and gives null silently. A path that leads
// to no node, or to a node without a Text, also gives null but logs a warning.
engine::Text* FindLabel(engine::Node& form, const std::string& path) {
    engine::Node* n = path.empty() ? nullptr : form.find(path);
    engine::Text* label = n ? n->get_component<engine::Text>() : nullptr;
    if (!label && !path.empty())
        engine::log_warning("TipsDialog: the template has no label '" + path + "'");
    return label;
}

}  // namespace

void TipsDialog::OnInit(const fw::UserData& userData) {
    UIFormBase::OnInit(userData);
    title = FindLabel(node(), titlePath);
    content = FindLabel(node(), contentPath);
}

void TipsDialog::OnOpen(const fw::UserData& userData) {
    UIFormBase::OnOpen(userData);
    // Either label may be null, in which case its text is skipped and the dialog still opens.
    if (title) title->set_text(DialogParmText(UIParms(), "title"));
    if (content) content->set_text(DialogParmText(UIParms(), "content"));
}

void TipsDialog::OnButtonClick(UIFormBase* sender, const std::string& btId) {
    UIFormBase::OnButtonClick(sender, btId);
    // The tap already played the click sound.
    if (btId == OkButton)
        if (fw::UIComponent* ui = UI()) UIExtension::HideUIForm(*ui, serial_id());
}

void RegisterTipsDialog(engine::ComponentRegistry& registry) {
    RegisterUIForm<TipsDialog>(registry, "TipsDialog")
        .field("title", &TipsDialog::titlePath)
        .field("content", &TipsDialog::contentPath);
}

}  // namespace game
