/*
 * Decides when adverts are requested and what follows from the networks' events. Both clients sit
 * in one AdClients object, made on first use or by initAds, and each step fetches them afresh, so
 * a swapped client is picked up by timers already running. The first network is driven by init,
 * select and show in one go. The second is driven by events: a finished load leads to a show, a
 * failed one to the first network's interstitial.
 */
#include "ads/my_ads.h"

#include <cstdlib>
#include <string>

#include "ads/ad_settings.h"
#include "app/globals.h"

namespace mm {

namespace {

struct AdClients {
    std::shared_ptr<AdInterface> first;
    std::shared_ptr<SecondAdNetwork> second;
    // Guards the module's own timers: they outlive scenes, not the run that made them.
    engine::Lifetime life;
};

std::unique_ptr<AdClients>& clients() {
    static std::unique_ptr<AdClients> c;
    return c;
}

// The reference is good only until the next initAds, which destroys the object behind it.
AdClients& ensureClients() {
    if (!clients()) initAds();
    return *clients();
}

// The match is exact: an unset variable, "TRUE" or "on" all count as no.
bool envSaysYes(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return false;
    std::string s = v;
    return s == "1" || s == "true" || s == "yes";
}

const std::string FIRST = adSettings::FIRST_NETWORK_NAME;
const std::string SECOND = adSettings::SECOND_NETWORK_NAME;

}  // namespace

// Also runs through ensureClients on first use, and resets the switch from the environment. A test
// should therefore change the switch only once the clients exist.
void initAds() {
    adSettings::adSimulation() = {};
    adSettings::adSimulation().secondNetworkLoadFails = envSaysYes(adSettings::LOAD_FAILS_VARIABLE);
    auto c = std::make_unique<AdClients>();
    c->first = makeSimulatedAdInterface(adSettings::FIRST_NETWORK_NAME);
    c->second = makeSimulatedSecondNetwork(adSettings::SECOND_NETWORK_NAME);
    clients() = std::move(c);
}

AdInterface& adInterface() {
    return *ensureClients().first;
}
SecondAdNetwork& secondAdNetwork() {
    return *ensureClients().second;
}

// The Lifetime is left as it is, so pending timers survive the swap and use the new clients when
// they fire.
void useAdClients(std::shared_ptr<AdInterface> first, std::shared_ptr<SecondAdNetwork> second) {
    AdClients& c = ensureClients();
    if (first) c.first = std::move(first);
    if (second) c.second = std::move(second);
}

namespace myAds {

void showFirstNetworkInterstitial() {
    // Hold the client for the whole step, even if a listener swaps it meanwhile.
    std::shared_ptr<AdInterface> ads = ensureClients().first;
    // The order matters: a provider is unknown until init has named it, and show turns down an ad
    // unit that was not initialised. Reports are ignored here.
    ads->init(adSettings::PROVIDER_NAME, adSettings::INTERSTITIAL_AD_UNIT, [](const AdReport&) {});
    ads->setCurrentProvider(adSettings::PROVIDER_NAME);
    adLine(FIRST + " ads initialized");
    ads->show(AD_TYPE_INTERSTITIAL, 0, 0, adSettings::INTERSTITIAL_AD_UNIT);
    adLine(FIRST + " ads displayed");
}

engine::TimerHandle showAds(double delayMs, int repetitions) {
    // The engine reads a count below one as "without end"; an advert loop is never meant.
    if (repetitions < 1) return nullptr;
    // With a delay of 1000 and 3 repetitions the adverts are requested at about 1000, 2000 and
    // 3000 ms.
    return rt().timers().performWithDelay(
        delayMs, [](engine::TimerEvent&) { showFirstNetworkInterstitial(); }, repetitions,
        ensureClients().life.guard());
}

void tryToShowAdsNow() {
    if (mRandom(3) == 1) showFirstNetworkInterstitial();
}

void showBannerAds() {
    std::shared_ptr<AdInterface> ads = ensureClients().first;
    ads->init(adSettings::PROVIDER_NAME, adSettings::BANNER_AD_UNIT, [](const AdReport& r) {
        if (r.isError) adLine("[myAds] error, cannot display " + FIRST + " banner ads");
    });
    ads->setCurrentProvider(adSettings::PROVIDER_NAME);
    ads->show(AD_TYPE_BANNER, 0, 0, adSettings::BANNER_AD_UNIT);
    adLine(FIRST + " banner ads shown");
}

void showSecondNetworkAds() {
    std::shared_ptr<SecondAdNetwork> net = ensureClients().second;
    adLine(SECOND + " ADS called");
    // init must come first, as the simulated client ignores a load before it. That client answers
    // from timers, so the listener does not run inside this function.
    net->init(secondNetworkListener);
    net->load(AD_TYPE_INTERSTITIAL, adSettings::PLACEMENT);
}

void showSecondNetworkAdsWithDelay() {
    rt().timers().performWithDelay(
        SECOND_NETWORK_DELAY_MS, [](engine::TimerEvent&) { showSecondNetworkAds(); }, 1,
        ensureClients().life.guard());
}

void secondNetworkListener(const AdEvent& event) {
    const std::string& type = event.type;
    if (event.phase == "init") {
        // Initialising asks for one more interstitial: a call makes two load requests.
        std::shared_ptr<SecondAdNetwork> net = ensureClients().second;
        // Only loads and does not call init again, which would bring another "init" event and go
        // round without end.
        net->load(AD_TYPE_INTERSTITIAL, adSettings::PLACEMENT);
        adLine(SECOND + " event: initialization successful");
    } else if (event.phase == "loaded") {
        std::shared_ptr<SecondAdNetwork> net = ensureClients().second;
        // Uses the event's own type and placement, since loaded adverts are counted under that
        // pair.
        net->show(type, event.placement, "top");
        adLine(SECOND + " event: " + type + " ad loaded successfully");
    } else if (event.phase == "failed") {
        // The only fallback of the game: the first network, at once, and no further retry.
        showFirstNetworkInterstitial();
        adLine(SECOND + " event: " + type + " ad failed to load");
    } else if (event.phase == "clicked") {
        adLine(SECOND + " event: " + type + " ad clicked/tapped by user");
    } else if (event.phase == "closed") {
        adLine(SECOND + " event: " + type + " ad closed by user");
    }
}

}  // namespace myAds
}  // namespace mm
