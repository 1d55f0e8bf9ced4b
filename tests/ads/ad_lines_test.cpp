// Where the advert layer's lines go: to the terminal only in the simulator or under the
// control mode; on a device run they are kept in the history and printed nowhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ads/ad_network.h"
#include "ads/ad_settings.h"
#include "ads/my_ads.h"
#include "game/app.h"
#include "tests/support/fixtures.h"

namespace {

bool isAdLine(const std::string& l) {
    return l.starts_with(mm::SIMULATED_LINE_PREFIX) || l.starts_with(mm::adSettings::FIRST_NETWORK_NAME) ||
           l.starts_with(mm::adSettings::SECOND_NETWORK_NAME) || l.starts_with("[myAds]");
}

std::vector<std::string> adLinesIn(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (isAdLine(line)) out.push_back(line);
        start = end + 1;
    }
    return out;
}

struct Printed {
    std::string out, err;
    std::vector<std::string> history, captured;
};

// A whole game, started as main starts it, asked for every kind of advert and run for a while.
Printed playAdverts(const std::string& environment, bool control, bool echoLog) {
    mmtest::TempDir data;
    mm::AppOptions o;
    o.headless = true;
    o.control = control;
    o.echoLog = echoLog;
    o.seed = 7;
    o.environment = environment;
    o.dataDir = data.path();
    Printed r;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        mm::App app(o);
        app.runtime().frame();
        mm::myAds::showFirstNetworkInterstitial();
        mm::myAds::showBannerAds();
        mm::myAds::showSecondNetworkAds();
        for (int i = 0; i < 90; ++i) app.runtime().frame();
        r.history = app.runtime().log().history();
        r.captured = app.runtime().log().drain();
    }
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

std::vector<std::string> adLinesOf(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (isAdLine(l)) out.push_back(l);
    return out;
}

TEST(AdLines, ReachTheTerminalOnlyInTheSimulatorOrUnderTheControlMode) {
    struct Case {
        const char* name;
        std::string environment;
        bool control, echoLog;
        bool onStdout, onStderr, inControlLog;
    };
    const Case cases[] = {
        {"a device run", "device", false, false, false, false, false},
        {"the simulator", "simulator", false, false, true, false, false},
        {"the control mode", "device", true, false, false, false, true},
        {"the control mode echoing its log", "device", true, true, false, true, true},
        {"a device run echoing its trace", "device", false, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Printed r = playAdverts(c.environment, c.control, c.echoLog);
        // Whatever the terminal shows, the adverts were asked for and answered.
        const std::vector<std::string> ads = adLinesOf(r.history);
        ASSERT_FALSE(ads.empty());
        EXPECT_TRUE(std::any_of(ads.begin(), ads.end(), [](const std::string& l) {
            return l.starts_with(mm::SIMULATED_LINE_PREFIX);
        }));
        EXPECT_EQ(adLinesIn(r.out), c.onStdout ? ads : std::vector<std::string>{});
        EXPECT_EQ(adLinesIn(r.err), c.onStderr ? ads : std::vector<std::string>{});
        EXPECT_EQ(adLinesOf(r.captured), c.inControlLog ? ads : std::vector<std::string>{});
        // The game's own trace is not silenced with them: kept in the log, and on the terminal
        // of a run without the control mode when asked for.
        EXPECT_TRUE(std::any_of(r.history.begin(), r.history.end(),
                                [](const std::string& l) { return l.ends_with("scene_menu : create()"); }));
        if (!c.control) {
            EXPECT_EQ(r.out.find("scene_menu : create()") != std::string::npos, c.echoLog) << r.out;
        }
    }
}

}  // namespace
