#pragma once
// ShopUIForm: the car-skin shop (UIViews::ShopUIForm). Every car of the car table as an
// icon, in pages of 9 ordered by ShopOrder; a rotating 3D preview of the selected car drawn
// by its own camera (layer "Shop") into a render texture; the selected car's hit points and
// three stat bars (engine, brake, steering within the spread of all cars, see StatBarFill);
// the coins.
// The player selects an owned car (CAR_SKIN_ID), buys the next car in unlock order (never
// the icon looked at) with a glow that runs over the page's locked icons and stops on the
// new car, or watches a rewarded ad for AD2MONEY coins.
//
// Template name "ShopUIForm". Fields (node paths below the form's node):
// - "carPreview": the RawImage that shows the preview texture.
// - "listView": the ScrollRect whose content holds the 9 icon slots; a child "PageDots"
//   (a ToggleGroup) holds the page dots. A slot is a Button with the Images "Checkmark",
//   "Glow" and "Icon" below it; the form binds its clicks itself.
// - "bottomBts": [0] the buy Button (id "BUY", a child "PriceText"), [1] the ad Button
//   (id "AD", a Text below it).
// - "pageUpDownBts": [0] previous page, [1] next page.
// - "moneyNumText": the coin label. "hpNumNode": the parent of the hit-point icons.
// - "carSliders": three Sliders, [0] engine power, [1] brake power, [2] steering.
// - "pageDot", "hpIcon": JSON nodes of one page dot and one hit-point icon, made as needed.
// - "carRenderTexSize" (pixels), "carRotateSpeed" (degrees a second), "previewPos", and
//   the six stat-range fields ("maxEnginePower" ...), whose maxima the cars can only raise.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/ui_form_base.h"

namespace game {

class CarTable;
class EntityBase;

class ShopUIForm : public UIFormBase {
  public:
    static constexpr int PageSize = 9;
    static constexpr std::string_view BuyButton = "BUY";
    static constexpr std::string_view AdButton = "AD";
    static constexpr std::string_view BackButton = "BACK";
    static constexpr std::string_view FreeSkinParm = "FREE_SKIN";
    static constexpr float SelectedScale = 0.35f;
    static constexpr float NormalScale = 0.3f;
    static constexpr float GlowStepSeconds = 0.1f;  // each half of one icon's flash
    static constexpr float AdRewardDelay = 0.5f;
    static constexpr int AdRewardCoins = 30;  // coins of the fly
    // The fill of a stat bar for the car with the lowest value: every real car shows some
    // of its stat, and the spread of the cars takes the rest of the bar.
    static constexpr float StatBarFloor = 0.2f;

    // The fill (StatBarFloor..1) of a stat bar for `value` among cars spanning min..max:
    // the lowest car at the floor, the highest full, linear between; values outside the
    // span are held at its ends. A span without width (one car, or all alike) is full.
    static float StatBarFill(float value, float min, float max);

    void OnButtonClick(UIFormBase* sender, const std::string& btId) override;
    // Shows page curPageIdx + dir (the page buttons call it with -1 and +1).
    void ChangePage(int dir);
    // Shows page idx, then calls `onRefreshComplete` (may be empty); nothing at all for a
    // page outside 0..maxPageIdx or while busy.
    void RefreshPage(int idx, std::function<void()> onRefreshComplete = {});
    // Selects an owned car other than the selected one; else nothing.
    void OnItemClick(int carId);
    // Buys GetNextUnlockCarId(0): the toast when coins are short (unless `isFree`), else its
    // page comes on screen, the glow runs, the coins go and the new car is selected.
    void BuySkin(bool isFree);
    // The rewarded ad for AD2MONEY coins.
    void ClaimAd2Money();
    // The page (from 0) that holds the car; -1 for a car not in the shop.
    int GetCarInPage(int carId) const;

    int CurSelectId() const { return mCurSelectId; }
    void SetCurSelectId(int value);
    bool IsLoading() const { return isLoading; }
    EntityBase* CarEntity() const;
    engine::Node* RenderCamera() const { return renderCam.lock().get(); }

    // Template fields.
    std::string carPreviewPath, listViewPath, moneyNumTextPath, hpNumNodePath;
    std::vector<std::string> bottomBtPaths, pageUpDownBtPaths, carSliderPaths;
    engine::Json pageDot, hpIcon;
    engine::Vec2 carRenderTexSize{512, 512};
    float minEnginePower = 0, minBrakePower = 0, minSteerPower = 0;
    float maxEnginePower = 0, maxBrakePower = 0, maxSteerPower = 0;
    float carRotateSpeed = 10;
    engine::Vec3 previewPos{50, 0, 50};

    // The resolved parts (null where the template lacks one).
    engine::RawImage* carPreview = nullptr;
    engine::TexturePtr carRenderTex;
    engine::ScrollRect* listView = nullptr;
    engine::Node* pageDots = nullptr;
    std::vector<engine::Button*> bottomBts;
    std::vector<engine::Button*> pageUpDownBts;
    engine::Text* moneyNumText = nullptr;
    engine::Node* hpNumNode = nullptr;
    std::vector<engine::Slider*> carSliders;

    std::vector<const CarTable*> skinList;
    std::map<int, engine::Button*> skinItems;  // the icons of the page on screen
    int curPageIdx = 0;
    int maxPageIdx = 0;
    int carEntityId = 0;

  protected:
    void OnInit(const fw::UserData& userData) override;
    void OnOpen(const fw::UserData& userData) override;
    void OnClose(bool isShutdown, const fw::UserData& userData) override;
    void on_destroy() override;
    void OnUpdate(float elapseSeconds, float realElapseSeconds) override;

  private:
    void InitPreview();
    void RefreshButtonText();
    void SetMoneyText(int coins);
    void RefreshPageDots(int pageIdx);
    void SetItemData(engine::Node& slot, int id, const engine::SpritePtr& sprite, bool isUnlocked);
    void PlayItmeAnim(int id, bool selected);
    void SetPreviewCar(int carId);
    // Opens the preview camera's view for a car too long for it, so it shows whole.
    void FitPreviewCamera(const EntityBase& car);
    void RefreshCarInfo(const CarTable* row);
    void SetCarHp(int num);
    // The glow over the page's locked icons, then the new car becomes the selected one.
    void PurchaseRun(int next, int price, int pageIdx);
    void OnUserDataChanged(const fw::GameEventArgs& args);
    const CarTable* Row(int carId) const;
    std::string Local(std::string_view key) const;
    static engine::Image* SlotImage(engine::Button& slot, std::string_view name);
    // Tweens of icons, the glow and the ad reward; killed when the form closes.
    const void* PartsTarget() const { return &skinItems; }

    bool isLoading = false;
    bool claimFreeSkin = false;
    bool pendingSquarePreview = false;  // the preview's width follows its height next frame
    int mCurSelectId = 0;
    engine::NodeRef renderCam;
    fw::EventSubscription mUserDataSubscription;
};

// Registers "ShopUIForm" with the base's and its own template fields.
void RegisterShopUIForm(engine::ComponentRegistry& registry);

}  // namespace game
