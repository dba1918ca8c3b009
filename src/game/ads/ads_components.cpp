/*
 * Makes the two component types of this module creatable from scene data by binding scene field
 * names to C++ members. Plain fields bind straight to a member of the component, while node paths
 * go through a small reader that stores the text in the nested references struct. Only text is
 * stored here; BuiltinViewComponent turns the paths into nodes in on_start, so the fields have to
 * be filled before that.
 */
#include "game/ads/ads_components.h"

#include "game/ads/ad_component.h"
#include "game/ads/builtin_view_component.h"

namespace game {

void register_ads_components(engine::ComponentRegistry& registry) {
    registry.add<ADComponent>("ADComponent").field("skipAd", &ADComponent::skipAd);
    using B = BuiltinViewComponent;
    // A member pointer of B cannot reach into its nested struct, hence this function, which passes
    // on read_json_value's result and error text.
    auto ref = [](std::string B::References::*member) {
        return std::function<bool(B&, const engine::Json&, std::string&)>(
            [member](B& b, const engine::Json& j, std::string& e) {
                return engine::read_json_value(j, b.references.*member, e);
            });
    };
    registry.add<B>("BuiltinViewComponent")
        .field("appLogoImg", ref(&B::References::appLogoImg))
        .field("appLogoSprites", &B::appLogoSpriteAssets)
        .field("rootNode", ref(&B::References::rootNode))
        .field("loadingNode", ref(&B::References::loadingNode))
        .field("tipsDialog", ref(&B::References::tipsDialog))
        .field("adLoadingMask", ref(&B::References::adLoadingMask))
        .field("joystick", ref(&B::References::joystick))
        .field("slider", ref(&B::References::slider))
        .field("sliderSpeed", &B::sliderSpeed)
        .field("progressText", ref(&B::References::progressText))
        .field("autoHideOnComplete", &B::autoHideOnComplete);
}

}  // namespace game
