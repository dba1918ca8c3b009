/*
 * Lets the player pick a number of stars and acts on it when the rate button is clicked. Init
 * resolves the template's paths to buttons and ties each one to its number, and each open starts
 * again from the full rating. Taps and opening both go through SetStar, which keeps the number and
 * the check marks in step; the rate click then reads that number.
 */
#include "game/ui/star_rating_dialog.h"

#include "game/ads/ad_component.h"
#include "game/core/gf.h"
#include "game/core/localization_extension.h"
#include "game/core/user_data_component.h"

#ifndef PP_PRODUCT_NAME
#define PP_PRODUCT_NAME "ParkPilot"
#endif

namespace game {

void StarRatingDialog::OnInit(const fw::UserData& userData) {
    UIFormBase::OnInit(userData);
    engine::Node& form = node();
    star_bts.clear();
    for (const std::string& path : starBtPaths) {
        engine::Node* n = path.empty() ? nullptr : form.find(path);
        engine::Button* button = n ? n->get_component<engine::Button>() : nullptr;
        if (!button)
            engine::log_warning("StarRatingDialog: the template has no star button '" + path + "'");
        // A missing button is kept as a null entry so the positions still match the stars: if the
        // second is missing, the third still gives 3.
        star_bts.push_back(button);
    }
    for (size_t i = 0; i < star_bts.size(); ++i) {
        if (!star_bts[i]) continue;
        star_bts[i]->remove_all_listeners();
        // The index is captured by value, as the loop variable is gone when the click comes. Index
        // 0 gives 1 star, index 4 gives 5.
        star_bts[i]->add_listener([this, i] { SetStar(static_cast<int>(i) + 1); });
    }
    engine::Node* tip = tipTextPath.empty() ? nullptr : form.find(tipTextPath);
    tipText = tip ? tip->get_component<engine::Text>() : nullptr;
    if (!tipText) {
        if (!tipTextPath.empty())
            engine::log_warning("StarRatingDialog: the template has no label '" + tipTextPath +
                                "'");
        return;
    }
    const auto* localization = GF::Localization();
    // Without a localization component the key itself serves as the pattern.
    const std::string pattern = localization
                                    ? LocalizationExtension::GetLocalString(*localization, TipKey)
                                    : std::string(TipKey);
    tipText->set_text(engine::format_message(pattern, {PP_PRODUCT_NAME}));
}

void StarRatingDialog::OnOpen(const fw::UserData& userData) {
    UIFormBase::OnOpen(userData);
    SetStar(MaxStars);
}

void StarRatingDialog::SetStar(int n) {
    mStar = n;
    for (size_t i = 0; i < star_bts.size(); ++i) {
        if (!star_bts[i]) continue;
        // With n = 3 the marks at indices 0 to 2 are shown and those at 3 and 4 hidden.
        if (engine::Node* mark = star_bts[i]->node().find("Checkmark"))
            mark->set_active(n >= static_cast<int>(i) + 1);
    }
}

void StarRatingDialog::OnButtonClick(UIFormBase* sender, const std::string& btId) {
    UIFormBase::OnButtonClick(sender, btId);
    if (btId != RateButton) return;
    if (auto* setting = GF::Setting())
        setting->set_bool(std::string(UserDataComponent::RATED_FIVE), true);
    if (Star() > 4)
        if (ADComponent* ad = GF::AD()) ad->OpenAppstore();
    OnClickClose();
}

void RegisterStarRatingDialog(engine::ComponentRegistry& registry) {
    // The template names fill the path strings; the pointers called star_bts and tipText are set
    // from them in OnInit.
    RegisterUIForm<StarRatingDialog>(registry, "StarRatingDialog")
        .field("star_bts", &StarRatingDialog::starBtPaths)
        .field("tipText", &StarRatingDialog::tipTextPath);
}

}  // namespace game
