#pragma once
// StarRatingDialog: asks the player to rate the game with one to five stars
// (UIViews::StarRateDialog). It opens at five stars; "RATE" stores "RATED_FIVE" whatever the
// rating, so the prompt never comes back, and only five stars lead to the store page.
// UserDataComponent::CheckAndShowRating opens it.
//
// Template name "StarRatingDialog". Fields (node paths below the form's node): "star_bts"
// (the star Buttons from the first star; each has a child "Checkmark", shown while the
// rating reaches it; they carry no click id), "tipText" (Text). A Button with the id "RATE"
// sends the rating.
#include <string>
#include <string_view>
#include <vector>

#include "game/core/localization_keys.h"
#include "game/ui/ui_form_base.h"

namespace game {

class StarRatingDialog : public UIFormBase {
  public:
    static constexpr std::string_view RateButton = "RATE";
    static constexpr int MaxStars = 5;
    // Looked up in the current language; {0} is the product name.
    static constexpr std::string_view TipKey = LocalizationKeys::ENJOYING_N;

    int Star() const { return mStar; }
    // Stores the rating and shows the check marks of the first n stars.
    void SetStar(int n);

    void OnButtonClick(UIFormBase* sender, const std::string& btId) override;

    // Template fields.
    std::vector<std::string> starBtPaths;
    std::string tipTextPath;

    // The resolved parts (null entries where the template lacks one).
    std::vector<engine::Button*> star_bts;
    engine::Text* tipText = nullptr;

  protected:
    void OnInit(const fw::UserData& userData) override;
    void OnOpen(const fw::UserData& userData) override;

  private:
    int mStar = MaxStars;
};

// Registers "StarRatingDialog" with the base's and its own template fields.
void RegisterStarRatingDialog(engine::ComponentRegistry& registry);

}  // namespace game
