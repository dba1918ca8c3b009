/*
 * Shows a short message that fades in and hides itself after a while. Opening reads the parameters
 * and starts a routine that waits for the end of the frame, limits the label's width and then
 * schedules the hide. The routine belongs to the form and is stopped on reopening, closing and
 * destruction. The scheduled hide is a tween on the real clock, linked to the form's node.
 */
#include "game/ui/toast_tips.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "game/core/gf.h"
#include "game/ui/common_dialog.h"
#include "game/ui/ui_extension.h"

namespace game {

namespace {

constexpr std::string_view kContentKey = "content";
constexpr std::string_view kDurationKey = "duration";

// Gives the number only if the whole trimmed text is one, else 0: " +2.5 " gives 2.5, while "2.5s"
// leaves a rest and gives 0.
float ParseFloatText(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return 0;
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    // std::from_chars accepts a minus sign but no leading plus.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    float value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

// std::any_cast matches the exact type and converts nothing, so each number type is tried in turn;
// an int 3 becomes 3.0. Any other type is read through its text form.
float ToastTips::ParseDuration(const std::any& value) {
    if (auto* f = std::any_cast<float>(&value)) return *f;
    if (auto* d = std::any_cast<double>(&value)) return static_cast<float>(*d);
    if (auto* i = std::any_cast<int>(&value)) return static_cast<float>(*i);
    if (auto* i = std::any_cast<int64_t>(&value)) return static_cast<float>(*i);
    return ParseFloatText(AnyAsText(value));
}

void ToastTips::OnInit(const fw::UserData& userData) {
    UIFormBase::OnInit(userData);
    toastText = node().get_component_in_children<engine::Text>(true);
    if (toastText)
        toastEle = &toastText->node().get_or_add_component<engine::LayoutElement>();
    else
        engine::log_warning("ToastTips: the template has no text label");
    duration = DefaultDuration;
}

void ToastTips::OnOpen(const fw::UserData& userData) {
    UIFormBase::OnOpen(userData);
    world().routines().stop_all(this);  // a pooled instance opened again
    // Real time rather than game time: a toast shown over a paused game must still appear.
    DoFadeAnim(0, 1, FadeInSeconds, nullptr);
    // Off while the label is measured, so a width set by an earlier open doesn't affect it;
    // LayoutRoutine turns it on again.
    if (toastEle) toastEle->set_enabled(false);
    const fw::ParamDictPtr& parms = UIParms();
    const std::any* content = parms ? parms->find(kContentKey) : nullptr;
    if (!content) {
        // With no content there is nothing to show, so the form closes itself and the return keeps
        // the routine from starting.
        if (fw::UIComponent* ui = UI()) ui->close_ui_form(serial_id());
        return;
    }
    if (const std::any* d = parms->find(kDurationKey)) duration = ParseDuration(*d);
    if (toastText) toastText->set_text(AnyAsText(*content));
    world().routines().start(this, LayoutRoutine());
}

void ToastTips::OnClose(bool isShutdown, const fw::UserData& userData) {
    // A routine still waiting for the end of the frame would otherwise go on to schedule a hide
    // for a closed form.
    world().routines().stop_all(this);
    UIFormBase::OnClose(isShutdown, userData);
}

void ToastTips::on_destroy() {
    world().routines().stop_all(this);
    UIFormBase::on_destroy();
}

engine::Routine ToastTips::LayoutRoutine() {
    co_await engine::end_of_frame();  // the label has taken the width of its text
    if (toastEle && toastText) {
        toastEle->set_enabled(true);
        const auto* rect = engine::rect_of(toastText->node());
        // The text's own width up to the limit: with a limit of 600, a 200 wide text keeps 200 and
        // a 900 wide one gets 600.
        toastEle->set_preferred_width(std::min(maxWidth, rect ? rect->size().x : maxWidth));
    }
    auto* tweens = world().service<tween::TweenManager>();
    if (!tweens) co_return;
    // The callback holds the id rather than the form and looks the UI component up again when it
    // runs, so it doesn't rely on this object.
    const int id = serial_id();
    // Not chained to the fade-in, so the duration counts from here and not from the end of the
    // fade.
    tweens->sequence()
        .append_interval(duration)
        .append_callback([id] {
            if (fw::UIComponent* ui = GF::UI()) UIExtension::HideUIForm(*ui, id);
        })
        .set_ease(tween::Ease::Linear)
        .set_clock(tween::Clock::Real)
        .set_target(TweenTarget())
        .set_link(node());
}

void RegisterToastTips(engine::ComponentRegistry& registry) {
    RegisterUIForm<ToastTips>(registry, "ToastTips");
}

}  // namespace game
