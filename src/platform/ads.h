#pragma once
// The ads SDK: rewarded and interstitial ads of the local ad network. Listeners run on the
// network's worker thread. The ad card is what a shown ad draws over the game.
#include "sdk/ad_card.h"
#include "sdk/ad_network.h"
#include "sdk/open_address.h"
