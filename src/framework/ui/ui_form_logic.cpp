/*
 * Implements the queries and empty default hooks of form logic. Before a form is attached, the
 * queries answer 0, an empty name or null.
 */
#include "framework/ui/ui_form_logic.h"

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "framework/ui/ui_form.h"
#include "framework/ui/ui_group_helper.h"

namespace fw {

int UIFormLogic::serial_id() const {
    return form_ ? form_->serial_id() : 0;
}

const std::string& UIFormLogic::asset_name() const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string kNone;
    return form_ ? form_->asset_name() : kNone;
}

UIGroup* UIFormLogic::group() const {
    return form_ ? &form_->group() : nullptr;
}

// Outside the open period both the flag and the node stay as they were. Otherwise they change
// together, so visible() matches the last state set here.
void UIFormLogic::set_visible(bool visible) {
    if (!available_) {
        engine::log_warning("UI form '" + std::to_string(serial_id()) +
                            "' is not available and cannot change its visibility");
        return;
    }
    visible_ = visible;
    node().set_active(visible);
}

void UIFormLogic::OnInit(const UserData&) {}
void UIFormLogic::OnOpen(const UserData&) {}
void UIFormLogic::OnUpdate(float, float) {}
void UIFormLogic::OnClose(bool, const UserData&) {}
void UIFormLogic::OnPause() {}
void UIFormLogic::OnResume() {}
void UIFormLogic::OnCover() {}
void UIFormLogic::OnReveal() {}
void UIFormLogic::OnRefocus(const UserData&) {}
void UIFormLogic::OnDepthChanged(int, int) {}

void UIGroupHelper::SetDepth(int) {}

}  // namespace fw
