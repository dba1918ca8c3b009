#pragma once
// The ads SDK: rewarded and interstitial ads of the local ad network. Listeners run on the
// network's worker thread.
#include "sdk/ad_network.h"
#include "sdk/open_address.h"
