/*
 * Builds an ad card as a tree of UI nodes and drives its countdown until it is closed.
 * CreateAdCard lays out the nodes, attaches the AdCard component to the root and writes the first
 * text; after that on_update takes the frame's time off `remaining` and has the label rewritten.
 * The ad's owner hears back through two callbacks, both moved out before they are called. The
 * label is looked up by its path, so the node names in CreateAdCard and Refresh must agree.
 */
#include "sdk/ad_card.h"

#include <cmath>

#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace sdk {

namespace {

constexpr const char* kCameraPath = "UICamera";
constexpr const char* kUiLayer = "UI";

engine::Node& RectChild(engine::World& world, engine::Node& parent, const char* name,
                        engine::Vec2 size, engine::Vec2 pos) {
    engine::Node& n = world.create_node(name, &parent);
    auto& rt = n.add_component<engine::RectTransform>();
    rt.set_size_delta(size);
    rt.set_anchored_position(pos);
    return n;
}

engine::Text& Label(engine::World& world, engine::Node& parent, const char* name, engine::Vec2 size,
                    engine::Vec2 pos, float fontSize) {
    auto& text = RectChild(world, parent, name, size, pos).add_component<engine::Text>();
    text.font_size = fontSize;
    // The label of the close button lies over the button's image, so it must leave touches to it.
    text.raycast_target = false;
    return text;
}

}  // namespace

// The callback is moved to a local first, because destroying the node takes this component and its
// members with it. A second call finds closed_ set and does nothing.
void AdCard::Close() {
    if (closed_) return;
    closed_ = true;
    auto done = std::move(onClose);
    node().destroy();
    if (done) done();
}

void AdCard::on_update() {
    if (closed_ || ended_) return;
    remaining -= world().time().unscaled_delta_time;
    if (remaining <= 0) {
        remaining = 0;
        ended_ = true;
        if (auto end = std::move(onCountdownEnd)) end();
    }
    Refresh();
}

void AdCard::Refresh() {
    engine::Node* label = node().find("Panel/Countdown");
    auto* text = label ? label->get_component<engine::Text>() : nullptr;
    if (!text) return;
    // Rounds up, so 4.2 seconds left reads as 5 s and 0.1 still as 1 s.
    const int seconds = static_cast<int>(std::ceil(remaining));
    if (!ended_)
        text->set_text((rewarded ? "Reward in " : "Ad ends in ") + std::to_string(seconds) + " s");
    else
        text->set_text(rewarded ? "Reward earned" : "");
}

AdCard& CreateAdCard(engine::World& world, const std::string& title, bool rewarded,
                     double seconds) {
    engine::Node& root = world.create_node(AdCard::kNodeName);
    root.add_component<engine::RectTransform>();
    auto& canvas = root.add_component<engine::Canvas>();
    canvas.camera_path = kCameraPath;
    canvas.sorting_order = AdCard::kSortingOrder;
    root.add_component<engine::GraphicRaycaster>();

    // The backdrop fills the screen and takes every touch meant for what lies below.
    engine::Node& backdrop = RectChild(world, root, "Backdrop", {0, 0}, {0, 0});
    backdrop.get_component<engine::RectTransform>()->stretch();
    backdrop.add_component<engine::Image>().color = {0.05f, 0.05f, 0.08f, 0.94f};

    engine::Node& panel = RectChild(world, root, "Panel", {600, 900}, {0, 0});
    auto& panelImage = panel.add_component<engine::Image>();
    panelImage.color = {0.18f, 0.42f, 0.78f, 1};
    panelImage.corner_radius = 32;
    Label(world, panel, "Title", {540, 160}, {0, 250}, 56).set_text(title);
    Label(world, panel, "Countdown", {540, 100}, {0, -80}, 40);

    engine::Node& close = RectChild(world, panel, "Close", {96, 96}, {240, 390});
    auto& closeImage = close.add_component<engine::Image>();
    closeImage.color = {0, 0, 0, 0.6f};
    // Half of the 96 side, which makes the button a circle.
    closeImage.corner_radius = 48;
    Label(world, close, "Label", {96, 96}, {0, 0}, 48).set_text("X");

    auto& card = root.add_component<AdCard>();
    card.remaining = seconds;
    card.rewarded = rewarded;
    engine::NodeRef cardNode = root.ref();
    close.add_component<engine::Button>().add_listener([cardNode] {
        // The listener holds a node reference, not the card, so a press after the card is gone
        // does nothing.
        auto n = cardNode.lock();
        if (n && !n->is_destroyed())
            if (auto* c = n->get_component<AdCard>()) c->Close();
    });

    const int layer = world.layers().index(kUiLayer);
    // Comes after the last child is created so that the whole tree gets the layer; a negative
    // index leaves the layers unchanged.
    if (layer >= 0) root.set_layer_recursive(layer);
    card.Refresh();
    return card;
}

}  // namespace sdk
