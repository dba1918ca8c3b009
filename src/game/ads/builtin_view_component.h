#pragma once
// BuiltinViewComponent: the launch scene's own pieces of screen, which exist before any UI
// form or data table is loaded and stay for the whole run:
// - the progress view (logo, bar, percentage text) shown while the preload phase loads,
//   completing 0.5 s after the bar is full;
// - the tips dialog (title, rich-text content, up to two buttons) and the loading
//   indicator;
// - the ad-loading mask (raised while a rewarded ad is awaited);
// - the steering joystick, shown with the current car's steering picture.
//
// The scene sets the object references as node paths (absolute from the world's roots, or
// relative to this node with "./" and "../"; see engine::resolve_node_path), resolved when
// the component starts. Missing objects are logged then and the operations that need them
// do nothing.
//
// Bar moves and fades are tweens on scaled game time. Needs the world services
// tween::TweenManager (moves, fades, the completion delay) and engine::UiSystem (logo
// pictures), and GF's Localization (the language) and UI (the steering picture's load).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/framework.h"
#include "platform/joystick.h"
#include "platform/rich_text.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace game {

class BuiltinViewComponent : public engine::Component {
  public:
    using Callback = std::function<void()>;

    // Node paths of the scene objects (see above).
    struct References {
        std::string appLogoImg;     // the logo's Image
        std::string rootNode;       // the progress view's root
        std::string loadingNode;    // the loading indicator
        std::string tipsDialog;     // the tips dialog's root
        std::string adLoadingMask;  // the full-screen ad-loading mask
        std::string joystick;       // the node with the steering Joystick
        std::string slider;         // the progress bar's Slider (range 0..1)
        std::string progressText;   // the percentage Text
    };
    References references;
    // Logo pictures by asset name, read into appLogoSprites when a language first shows
    // one (null until then): [0] the default, [1] the one for Chinese.
    std::vector<std::string> appLogoSpriteAssets;
    std::vector<engine::SpritePtr> appLogoSprites;
    float sliderSpeed = 1;  // bar units per second of a smooth move
    Callback onProgressComplete;
    bool autoHideOnComplete = false;
    static constexpr float maxAdCd = 5.0f;  // longest wait for a rewarded ad, seconds
    float adLoadCd = 0;                     // seconds waited so far for the rewarded ad

    // Progress view ------------------------------------------------------------------
    // Fades the view in over 0.5 s, resets the bar to 0 ("0%"), shows the root, keeps the
    // callback and the auto-hide flag and picks the logo for the current language.
    void ShowProgressView(bool autoHide, Callback onComplete);
    // Moves the bar to `value` (smooth: at sliderSpeed units per second, linear; else at
    // once, stopping a smooth move). Warns "请先调用Show()" while the view is not shown.
    void SetProgress(float value, bool smooth);
    // Alpha 0 at once and the root hidden.
    void HideProgressView();
    // The logo picture: [1] for Simplified and Traditional Chinese, else [0], at its
    // native size.
    void SetAppLogo(fw::Language language);
    // Fades the progress view's alpha to `alpha` over `duration` seconds (at once below
    // 0.001 s).
    void SliderFadeAnim(float alpha, float duration);
    // The slider's value-changed listener: the text "{0:N0}%" of value x 100, and the
    // completion 0.5 s after the value reached the maximum.
    void OnSliderValueChanged(float value);
    // The bar's value (0 without a bar).
    float Progress() const;

    // Tips dialog and loading indicator -------------------------------------------------
    // Shows the dialog: title (in upper case) and rich-text content under "DialogBG"; of
    // its two buttons (scene order: no, then yes) each is shown only with its callback and
    // calls it and then HideTips. With no callback at all the yes button just closes.
    void ShowTips(std::string_view title, std::string_view content, std::string_view yes_btn_title,
                  std::string_view no_btn_title, Callback yes_cb, Callback no_cb);
    void HideTips();
    void ShowLoading();
    void HideLoading();

    // Ad-loading mask -----------------------------------------------------------------
    // Raises the mask and waits for GF::AD()'s rewarded ad: `onAdReady` runs as soon as it
    // is ready (already inside this call when it is), testing every 0.2 s of game time;
    // once adLoadCd reaches maxAdCd the toast "Loading failed! Please try again later."
    // shows instead. The mask is lowered either way. A new call ends an earlier wait
    // without its callback and without a toast.
    void WaitAndShowVideoAd(Callback onAdReady);
    bool IsAdLoading() const;

    // Steering joystick ---------------------------------------------------------------
    // Lays the joystick out again, loads the steering picture `steerTex` (a texture file
    // name) into the image on the first child of its first direction highlight, and enables
    // it at once; the picture shows when it arrives (never for a missing texture).
    void ShowJoystick(std::string_view steerTex);
    // Disables the joystick: both axes read 0 from now on.
    void HideJoystick();
    // World position of the joystick's base (this node's position without a joystick).
    engine::Vec3 GetJoystickPos() const;

    // The resolved objects (nullptr when missing or gone).
    engine::Node* RootNode() const { return rootNode_.lock().get(); }
    engine::Node* LoadingNode() const { return loadingNode_.lock().get(); }
    engine::Node* TipsDialog() const { return tipsDialog_.lock().get(); }
    engine::Node* AdLoadingMask() const { return adLoadingMask_.lock().get(); }
    engine::Joystick* Joystick() const;
    engine::Slider* Slider() const;
    engine::Text* ProgressText() const;
    engine::Image* AppLogoImg() const;
    engine::CanvasGroup* CanvasGp() const;

  protected:
    void on_start() override;
    void on_update() override;
    void on_destroy() override;

  private:
    engine::NodeRef resolve(const std::string& path, const char* field) const;
    tween::TweenManager* tweens() const;
    void KillFades();
    void SetText(engine::Text* label, std::string text);
    static engine::Routine AdWait(BuiltinViewComponent* self, Callback onAdReady);

    engine::NodeRef appLogoImg_, rootNode_, loadingNode_, tipsDialog_, adLoadingMask_, joystick_,
        slider_, progressText_, canvasGp_;
    tween::Tween completion_;  // the pending completion delay (inert when none)
    int steer_load_ = 0;       // serial of the newest steering picture load
};

}  // namespace game
