#pragma once
// The two kinds of ad and the one outcome an interstitial reports.
namespace game {

enum class ADType { InterAd = 0, VideoAd = 1 };  // interstitial, rewarded
enum class ADResult { Start = 0, Close = 1 };    // only Close is ever reported

}  // namespace game
