// The advert identifiers the game uses with the two advertising networks, the display
// names of those networks in the console lines, and the one switch of the simulated clients.
#pragma once

namespace mm::adSettings {

// First network: the ad interface selects it under this provider name.
inline constexpr const char* FIRST_NETWORK_NAME = "Daisy";
inline constexpr const char* PROVIDER_NAME = "daisy";
inline constexpr const char* INTERSTITIAL_AD_UNIT = "mm-daisy-interstitial-01";
inline constexpr const char* BANNER_AD_UNIT = "mm-daisy-banner-01";

// Second network: interstitials only, addressed by placement.
inline constexpr const char* SECOND_NETWORK_NAME = "Tulip";
inline constexpr const char* PLACEMENT = "mm-tulip-interstitial-01";

// The environment variable that makes the simulated second network fail its loads
// ("1", "true" or "yes"), so that the fallback to the first network can be played.
inline constexpr const char* LOAD_FAILS_VARIABLE = "MATHMEADOW_SECOND_AD_LOAD_FAILS";

// How the simulated clients answer. Start-up resets it from the environment; a test may
// change it at any time after start-up.
struct AdSimulation {
    bool secondNetworkLoadFails = false;
};
AdSimulation& adSimulation();

}  // namespace mm::adSettings
