/*
 * Turns the parameters of an opening into a filled-in message box. OnInit resolves the template's
 * node paths and binds the listeners, while OnOpen reads the texts, both actions and the close
 * flag afresh. The listeners hold only a button index, so a click finds the actions of the current
 * opening in ClickButton, which runs the chosen one and then closes.
 */
#include "game/ui/common_dialog.h"

#include <charconv>
#include <cstdint>

#include "game/ui/form_parts.h"

namespace game {

namespace {

template <class T>
std::string ShortestNumber(T value) {
    // Without a precision, to_chars writes the fewest digits that read back to the same value, so
    // 0.1f gives "0.1" where std::to_string gives "0.100000". 64 characters hold that form of any
    // float or double.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

}  // namespace

std::string AnyAsText(const std::any& value) {
    if (auto* s = std::any_cast<std::string>(&value)) return *s;
    // any_cast matches the exact stored type, so a string literal put into the any arrives as
    // const char* and needs its own case.
    if (auto* s = std::any_cast<const char*>(&value)) return *s ? *s : "";
    if (auto* s = std::any_cast<std::string_view>(&value)) return std::string(*s);
    if (auto* b = std::any_cast<bool>(&value)) return *b ? "True" : "False";
    if (auto* i = std::any_cast<int>(&value)) return std::to_string(*i);
    if (auto* i = std::any_cast<int64_t>(&value)) return std::to_string(*i);
    if (auto* i = std::any_cast<unsigned>(&value)) return std::to_string(*i);
    if (auto* f = std::any_cast<float>(&value)) return ShortestNumber(*f);
    if (auto* d = std::any_cast<double>(&value)) return ShortestNumber(*d);
    return {};
}

std::string DialogParmText(const fw::ParamDictPtr& parms, std::string_view key) {
    const std::any* value = parms ? parms->find(key) : nullptr;
    return value ? AnyAsText(*value) : std::string();
}

void CommonDialog::OnInit(const fw::UserData& userData) {
    UIFormBase::OnInit(userData);
    engine::Node& form = node();
    title = FormParts::Get<engine::Text>(form, titlePath);
    content = FormParts::Get<RichText>(form, contentPath);
    closeBt = FormParts::Get<engine::Button>(form, closeBtPath);
    buttons.clear();
    for (const std::string& path : buttonPaths)
        buttons.push_back(FormParts::Get<engine::Button>(form, path));
    for (size_t i = 0; i < buttons.size(); ++i) {
        // A missing button keeps its null slot, so index 0 stays the negative button and 1 the
        // positive one.
        if (!buttons[i]) continue;
        buttons[i]->remove_all_listeners();
        buttons[i]->add_listener([this, i] { ClickButton(static_cast<int>(i)); });
    }
    if (closeBt) {
        closeBt->remove_all_listeners();
        closeBt->add_listener([this] { OnClickClose(); });
    }
}

void CommonDialog::OnOpen(const fw::UserData& userData) {
    UIFormBase::OnOpen(userData);
    const fw::ParamDictPtr& parms = UIParms();
    auto action = [&parms](std::string_view key) {
        return parms ? parms->get_or(key, Action()) : Action();
    };
    // A missing action becomes an empty one, which clears whatever the previous opening left here.
    positiveAction = action(PositiveActionKey);
    negativeAction = action(NegativeActionKey);
    if (closeBt) closeBt->interactable = parms ? parms->get_or(ShowCloseKey, true) : true;
    if (title) title->set_text(DialogParmText(parms, TitleKey));
    if (content) content->set_text(DialogParmText(parms, ContentKey));
    if (!buttons.empty() && buttons[NegativeIndex])
        buttons[NegativeIndex]->node().set_active(static_cast<bool>(negativeAction));
}

void CommonDialog::ClickButton(int index) {
    if (index != NegativeIndex && index != PositiveIndex) return;
    // Copied first: the action may open another dialog that reuses this instance.
    const Action run = index == PositiveIndex ? positiveAction : negativeAction;
    if (run) run();
    OnClickClose();
}

void RegisterCommonDialog(engine::ComponentRegistry& registry) {
    RegisterUIForm<CommonDialog>(registry, "CommonDialog")
        .field("title", &CommonDialog::titlePath)
        .field("content", &CommonDialog::contentPath)
        .field("closeBt", &CommonDialog::closeBtPath)
        .field("buttons", &CommonDialog::buttonPaths);
}

}  // namespace game
