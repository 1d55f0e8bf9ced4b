// The adverts: interstitials from either of two networks and a banner from the first.
// Every request is fire-and-forget; no advert outcome changes a scene, a score or a record.
#pragma once
#include <memory>

#include "ads/ad_network.h"
#include "engine/anim/timers.h"

namespace mm {

// Makes the first network's ad interface (and the second network's client) available;
// start-up calls it first. A fresh start replaces the clients and ends their timers.
void initAds();

// The clients in use: the simulated ones unless a test put its own in their place.
AdInterface& adInterface();
SecondAdNetwork& secondAdNetwork();
// Either may be null to keep the one in use.
void useAdClients(std::shared_ptr<AdInterface> first, std::shared_ptr<SecondAdNetwork> second);

namespace myAds {

inline constexpr double SECOND_NETWORK_DELAY_MS = 5000;

// The first network's interstitial, `repetitions` times, every `delayMs`. The timer belongs
// to no scene, so a scene change does not cancel it; the caller may. Fewer than one
// repetition shows nothing and gives no timer.
engine::TimerHandle showAds(double delayMs, int repetitions);
// The first network's interstitial at once, with a chance of 1 in 3.
void tryToShowAdsNow();
void showBannerAds();
// Initialises the second network and asks it for an interstitial.
void showSecondNetworkAds();
// showSecondNetworkAds, once, SECOND_NETWORK_DELAY_MS later.
void showSecondNetworkAdsWithDelay();

// The step every interstitial of the first network takes: init, select, show.
void showFirstNetworkInterstitial();
// What the app does with the second network's events.
void secondNetworkListener(const AdEvent& event);

}  // namespace myAds
}  // namespace mm
