// Our own small interface to the two advertising networks, and the simulated clients that
// stand in for them. The simulated clients send nothing anywhere and read no device
// identifier: on the desktop simulator they draw a placeholder advert above every scene,
// elsewhere they only log what a real network would have been asked to do.
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace mm {

// Ad types as the networks name them.
inline constexpr const char* AD_TYPE_INTERSTITIAL = "interstitial";
inline constexpr const char* AD_TYPE_BANNER = "banner";

// What the first network reports back to the listener given to init.
struct AdReport {
    bool isError = false;
    std::string response;  // a short text saying what happened
};
using AdReportListener = std::function<void(const AdReport&)>;

// The first network, reached through an ad interface in which it is the current provider.
class AdInterface {
  public:
    virtual ~AdInterface() = default;
    virtual void init(const std::string& providerName, const std::string& adUnit,
                      AdReportListener listener) = 0;
    virtual void setCurrentProvider(const std::string& providerName) = 0;
    virtual void show(const std::string& adType, double x, double y, const std::string& adUnit) = 0;
};

// What the second network tells the app's listener, always later, on the game's thread.
struct AdEvent {
    std::string phase;  // "init", "loaded", "failed", "clicked", "closed"
    std::string type;   // the ad type the event is about (empty for "init")
    std::string placement;
    bool isError = false;
};
using AdEventListener = std::function<void(const AdEvent&)>;

class SecondAdNetwork {
  public:
    virtual ~SecondAdNetwork() = default;
    virtual void init(AdEventListener listener) = 0;
    virtual void load(const std::string& adType, const std::string& placement) = 0;
    virtual void show(const std::string& adType, const std::string& placement, const std::string& yAlign) = 0;
};

// How long the simulated second network takes to answer, in ms of the game's clock.
inline constexpr double SIMULATED_INIT_MS = 200;
inline constexpr double SIMULATED_LOAD_MS = 500;
// A placeholder interstitial closes itself after this long.
inline constexpr double PLACEHOLDER_CLOSE_MS = 5000;
// Lines of the simulated clients begin with this, so they stand apart from the game's own.
inline constexpr const char* SIMULATED_LINE_PREFIX = "[ad sim] ";

// Every console line of the advert layer goes through here. It reaches the terminal only in
// the simulator or under the control mode (whose `log` carries it); on a child's device
// there is nothing to see, and lines about adverts would only worry a parent reading along.
// Elsewhere the line is kept in the run's history unprinted.
void adLine(const std::string& line);

// `displayName` is only used in the simulated clients' own lines and placeholders.
std::shared_ptr<AdInterface> makeSimulatedAdInterface(const std::string& displayName);
std::shared_ptr<SecondAdNetwork> makeSimulatedSecondNetwork(const std::string& displayName);

}  // namespace mm
