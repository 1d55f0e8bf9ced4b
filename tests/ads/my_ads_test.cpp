// The adverts: what each request asks of the networks, what it prints and when, the
// fallback from the second network to the first, and the simulator's placeholder.
#include "ads/my_ads.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "ads/ad_settings.h"
#include "app/globals.h"
#include "support/test_app.h"

using mmtest::countLine;
using mmtest::json;
using mmtest::TestApp;
namespace ads = mm::adSettings;

namespace {

// Held as std::string so that + joins the names and unit ids with literals when the expected lines
// and calls are built.
const std::string DAISY = ads::FIRST_NETWORK_NAME;
const std::string TULIP = ads::SECOND_NETWORK_NAME;
const std::string INTERSTITIAL_UNIT = ads::INTERSTITIAL_AD_UNIT;
const std::string BANNER_UNIT = ads::BANNER_AD_UNIT;
const std::string PLACEMENT = ads::PLACEMENT;
// The length of one engine frame. Tests that look just before and just after a due time step in
// multiples of it, since a timer is seen to fire on a frame, not between two.
const double FRAME = engine::Runtime::FRAME_MS;

// The lines of the adverts module itself, in order, from everything the game printed.
std::vector<std::string> adLines(const TestApp& app) {
    // A network's name counts only when a space follows it. Lines that begin with
    // SIMULATED_LINE_PREFIX are left out, so a list compared with this one holds what the module
    // printed and not what the simulated networks did.
    std::vector<std::string> out;
    for (auto& l : app.logLines())
        if (l.starts_with(DAISY + " ") || l.starts_with(TULIP + " ") || l.starts_with("[myAds]"))
            out.push_back(l);
    return out;
}

// Searches a copy of the scene tree taken at the moment of the call. A result kept across a wait
// or a tap still shows the old tree, so call it again to learn whether an advert has gone. Nodes
// without a name field read as "" and do not match.
std::vector<json> advertGroups(TestApp& app, const std::string& name = "advert") {
    return mmtest::findNodes(app.state()["tree"],
                             [&](const json& n) { return n["fields"].value("name", "") == name; });
}

std::vector<json> namedInAdvert(const json& advert, const std::string& name) {
    return mmtest::findNodes(advert, [&](const json& n) { return n["fields"].value("name", "") == name; });
}

// %g drops trailing zeros, so a position of 0.0 is written "0" and the recorded call reads "show
// interstitial 0 0 <unit>".
std::string num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

// Stands in for both networks and writes down every request the app makes of them.
struct Calls {
    // Both recorders append here, so the order of requests is kept across the two networks as well
    // as within one.
    std::vector<std::string> list;
    // The listener of the latest init, empty until one is made. A test calls it to play the
    // network's answer.
    mm::AdReportListener report;
    mm::AdEventListener events;
};
// Only writes down what it is asked. It never calls the listener itself, so no report arrives
// unless the test sends one.
struct RecordingFirst : mm::AdInterface {
    std::shared_ptr<Calls> c;
    explicit RecordingFirst(std::shared_ptr<Calls> calls) : c(std::move(calls)) {}
    void init(const std::string& provider, const std::string& unit, mm::AdReportListener l) override {
        c->list.push_back("init " + provider + " " + unit);
        c->report = std::move(l);
    }
    void setCurrentProvider(const std::string& provider) override {
        c->list.push_back("provider " + provider);
    }
    void show(const std::string& type, double x, double y, const std::string& unit) override {
        c->list.push_back("show " + type + " " + num(x) + " " + num(y) + " " + unit);
    }
};
// Like the first recorder it answers nothing: a recorded load is followed by no "loaded" or
// "failed" event, which lets a test look at one link of the chain by itself.
struct RecordingSecond : mm::SecondAdNetwork {
    std::shared_ptr<Calls> c;
    explicit RecordingSecond(std::shared_ptr<Calls> calls) : c(std::move(calls)) {}
    void init(mm::AdEventListener l) override {
        c->list.push_back("second init");
        c->events = std::move(l);
    }
    void load(const std::string& type, const std::string& placement) override {
        c->list.push_back("second load " + type + " " + placement);
    }
    void show(const std::string& type, const std::string& placement, const std::string& align) override {
        c->list.push_back("second show " + type + " " + placement + " " + align);
    }
};
// Puts both recorders in place of the clients in use and shares one Calls between them and the
// test, so the list stays valid whoever lets go of it first. Its callers make their TestApp first
// and call this before the first advert request.
std::shared_ptr<Calls> recordCalls() {
    auto calls = std::make_shared<Calls>();
    mm::useAdClients(std::make_shared<RecordingFirst>(calls), std::make_shared<RecordingSecond>(calls));
    return calls;
}

// What one interstitial asks of the first network, in order. It is built from the constants above
// it, which must stay above: objects at namespace scope in one file are initialised from top to
// bottom.
const std::vector<std::string> FIRST_STEP_CALLS = {
    "init " + std::string(ads::PROVIDER_NAME) + " " + INTERSTITIAL_UNIT,
    "provider " + std::string(ads::PROVIDER_NAME), "show interstitial 0 0 " + INTERSTITIAL_UNIT};
const std::vector<std::string> FIRST_STEP_LINES = {DAISY + " ads initialized", DAISY + " ads displayed"};

// The default size is 4:3. The tests that measure edges pass 1920 by 1080 instead, a wider shape.
mmtest::TestOptions options(const std::string& environment, int width = 1024, int height = 768) {
    mmtest::TestOptions o;
    o.environment = environment;
    o.width = width;
    o.height = height;
    return o;
}

// Repeats the whole sequence, not each entry: {a, b} twice gives a, b, a, b. Comparing with it
// therefore checks that one showing ends before the next begins. Zero times gives an empty list.
template <class T>
std::vector<T> repeat(const std::vector<T>& v, int times) {
    std::vector<T> out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), v.begin(), v.end());
    return out;
}

}  // namespace

TEST(MyAdsFirstNetwork, ShowAdsShowsOneInterstitialPerRepetitionAtTheDelay) {
    struct Case {
        double delay;
        int repetitions;
    } cases[] = {{1000, 1}, {1000, 3}, {300, 2}};
    for (auto& c : cases) {
        TestApp app;
        auto calls = recordCalls();
        // Read before the timer is made, because the due times below are counted from here: with a
        // delay of 300 the two showings are due at start + 300 and start + 600.
        double start = app.rt().now();
        engine::TimerHandle timer = mm::myAds::showAds(c.delay, c.repetitions);
        ASSERT_TRUE(timer);
        for (int k = 1; k <= c.repetitions; ++k) {
            // Waits up to two frames before repetition k is due, then three frames more, which
            // ends about one frame after it. The wait is worked out from the current time on each
            // turn, so the extra frames of earlier turns do not add up.
            app.wait(start + k * c.delay - app.rt().now() - 2 * FRAME);
            EXPECT_EQ(countLine(app, DAISY + " ads displayed"), k - 1) << c.delay << "ms, repetition " << k;
            app.wait(3 * FRAME);
            EXPECT_EQ(countLine(app, DAISY + " ads displayed"), k) << c.delay << "ms, repetition " << k;
        }
        // Five more delays with no further showing prove that the loop ended at its count.
        app.wait(5 * c.delay);
        // Each showing is the whole step: initialised afresh, selected, then shown at (0, 0).
        EXPECT_EQ(adLines(app), repeat(FIRST_STEP_LINES, c.repetitions));
        EXPECT_EQ(calls->list, repeat(FIRST_STEP_CALLS, c.repetitions));
    }
}

TEST(MyAdsFirstNetwork, ShowAdsSurvivesASceneChangeAndFiresAboutOneSecondLater) {
    TestApp app;
    double start = app.rt().now();
    mm::myAds::showAds(1000, 1);
    // A choice on the menu goes straight on to the chooser; the advert is not the menu's.
    ASSERT_TRUE(
        app.rt().scenes().gotoScene("scene_chooseLevel_addition", {engine::SceneOptions::Effect::Fade, -1}));
    // The search for the advert starts only after this, so the upper bound below also needs the
    // scene change to be over before the 1000 ms are. Otherwise the advert would be noticed late
    // and the test would fail.
    app.settle();
    ASSERT_EQ(app.scene(), "scene_chooseLevel_addition");
    std::optional<double> shownAt;
    // Looks after each single frame, so shownAt is exact to one frame.
    for (int i = 0; i < 90 && !shownAt; ++i) {
        app.wait(FRAME);
        if (countLine(app, DAISY + " ads displayed")) shownAt = app.rt().now();
    }
    ASSERT_TRUE(shownAt) << "no interstitial within 3 s";
    // The advert may come on the first frame at or after 1000 ms, hence the window of one frame.
    // The 1e-6 allows for rounding in the summed frame times.
    EXPECT_GE(*shownAt - start, 1000 - 1e-6);
    EXPECT_LE(*shownAt - start, 1000 + FRAME + 1e-6);
    app.wait(3000);
    EXPECT_EQ(adLines(app), FIRST_STEP_LINES);
    EXPECT_EQ(app.scene(), "scene_chooseLevel_addition");
}

TEST(MyAdsFirstNetwork, ACancelledTimerOrNoRepetitionShowsNothing) {
    TestApp app;
    // Cancelled before any time passes, so the first showing is still ahead when the timer goes.
    mm::cancelTimer(mm::myAds::showAds(1000, 1));
    // The engine would repeat a count below one without end; an advert loop is never wanted.
    EXPECT_FALSE(mm::myAds::showAds(1000, 0));
    EXPECT_FALSE(mm::myAds::showAds(1000, -1));
    app.wait(5000);
    EXPECT_TRUE(adLines(app).empty());
}

TEST(MyAdsFirstNetwork, TryToShowAdsNowShowsExactlyWhenItDrawsAOne) {
    TestApp app;
    // The same seeded source, copied: it says which calls must show.
    engine::Random replay = app.rt().random();
    // The copy and this count must both be taken before the first call. The replay stays in step
    // only while each call draws exactly once, a call that shows nothing included; one extra draw
    // would shift each later prediction.
    uint64_t drawsBefore = app.rt().random().draws();
    const int calls = 300;
    int expected = 0;
    for (int i = 0; i < calls; ++i) {
        // The comparison adds 1 when the copy draws a one, which is when the call after it has to
        // show an advert.
        expected += replay.uniform(1, 3) == 1;
        mm::myAds::tryToShowAdsNow();
    }
    app.wait(0);
    EXPECT_EQ(app.rt().random().draws() - drawsBefore, uint64_t(calls));
    EXPECT_EQ(countLine(app, DAISY + " ads displayed"), expected);
    EXPECT_EQ(countLine(app, DAISY + " ads initialized"), expected);
    // 300 calls should give about 100 showings, and 70 to 130 pass. The exact check is the one
    // against expected; this one guards the odds themselves, should the range of the draw change
    // in both places.
    EXPECT_NEAR(countLine(app, DAISY + " ads displayed"), calls / 3, 30);  // about once in three
}

TEST(MyAdsBanner, AsksForTheBannerUnitAndPrintsOnlyAnError) {
    struct Case {
        bool isError;
        std::vector<std::string> lines;
    } cases[] = {
        {false, {DAISY + " banner ads shown"}},
        {true, {DAISY + " banner ads shown", "[myAds] error, cannot display " + DAISY + " banner ads"}},
    };
    // The "shown" line stands in both cases because it is printed with the request, before the
    // network has answered. A report without an error adds nothing, and one with an error adds a
    // second line.
    for (auto& c : cases) {
        TestApp app;
        auto calls = recordCalls();
        mm::myAds::showBannerAds();
        EXPECT_EQ(calls->list,
                  (std::vector<std::string>{"init " + std::string(ads::PROVIDER_NAME) + " " + BANNER_UNIT,
                                            "provider " + std::string(ads::PROVIDER_NAME),
                                            "show banner 0 0 " + BANNER_UNIT}));
        // Stops the test here when no listener was handed over, instead of calling an empty one on
        // the next line.
        ASSERT_TRUE(calls->report);
        calls->report({c.isError, "test"});
        app.wait(0);
        EXPECT_EQ(adLines(app), c.lines) << "error " << c.isError;
    }
}

TEST(MyAdsFirstNetwork, TheInterstitialListenerIgnoresEveryReport) {
    TestApp app;
    auto calls = recordCalls();
    mm::myAds::showFirstNetworkInterstitial();
    ASSERT_TRUE(calls->report);
    // Unlike the banner's listener, this one prints nothing even for an error, so the lines stay
    // those of the request alone.
    calls->report({true, "no fill"});
    calls->report({false, "closed"});
    app.wait(0);
    EXPECT_EQ(adLines(app), FIRST_STEP_LINES);
}

TEST(MyAdsFirstNetwork, SimulatedClientReportsWhatItCannotShow) {
    TestApp app;
    struct Case {
        std::string initUnit, provider, showUnit;
        bool error;
    } cases[] = {
        {"unit-a", ads::PROVIDER_NAME, "unit-a", false},
        {"unit-a", ads::PROVIDER_NAME, "unit-b", true},  // never initialised
        {"unit-a", "someone-else", "unit-a", false},     // unknown provider: nobody to tell
    };
    for (auto& c : cases) {
        mm::initAds();
        // Must outlive the report, since the listener below holds it by reference. The wait of two
        // frames lets a report arrive while this turn of the loop still lasts.
        std::vector<mm::AdReport> reports;
        auto& first = mm::adInterface();
        first.init(ads::PROVIDER_NAME, c.initUnit, [&](const mm::AdReport& r) { reports.push_back(r); });
        first.setCurrentProvider(c.provider);
        first.show(mm::AD_TYPE_BANNER, 0, 0, c.showUnit);
        EXPECT_TRUE(reports.empty()) << "reports come later, not from inside the call";
        app.wait(2 * FRAME);
        // Checked with ASSERT because the error case goes on to read the first entry. The unknown
        // provider also ends with zero reports, although nothing can be shown for it.
        ASSERT_EQ(reports.size(), c.error ? 1u : 0u) << c.showUnit << " " << c.provider;
        if (c.error) {
            EXPECT_TRUE(reports[0].isError);
        }
    }
}

TEST(MyAdsSecondNetwork, ListenerActsOnEachPhaseAndOnlyPrintsForClickedAndClosed) {
    const std::string loadCall = "second load interstitial " + PLACEMENT;
    struct Case {
        std::string phase;
        std::vector<std::string> lines;
        std::vector<std::string> calls;
    } cases[] = {
        {"init", {TULIP + " event: initialization successful"}, {loadCall}},
        {"loaded",
         {TULIP + " event: interstitial ad loaded successfully"},
         {"second show interstitial " + PLACEMENT + " top"}},
        {"failed",
         {DAISY + " ads initialized", DAISY + " ads displayed",
          TULIP + " event: interstitial ad failed to load"},
         FIRST_STEP_CALLS},
        {"clicked", {TULIP + " event: interstitial ad clicked/tapped by user"}, {}},
        {"closed", {TULIP + " event: interstitial ad closed by user"}, {}},
        {"shown", {}, {}},
        {"", {}, {}},
    };
    for (auto& c : cases) {
        TestApp app;
        auto calls = recordCalls();
        // The listener is called directly, with no network behind it, so each phase is seen alone:
        // "init" records a load and stops there. In the "failed" case the first network's two
        // lines come before the event's own, so the fallback runs before the line is printed. A
        // phase the listener does not know, or an empty one, prints and asks for nothing.
        mm::myAds::secondNetworkListener({c.phase, mm::AD_TYPE_INTERSTITIAL, PLACEMENT, c.phase == "failed"});
        app.wait(0);
        EXPECT_EQ(adLines(app), c.lines) << c.phase;
        EXPECT_EQ(calls->list, c.calls) << c.phase;
        EXPECT_EQ(app.scene(), "scene_menu");
    }
}

TEST(MyAdsSecondNetwork, ACallInitialisesThenLoadsTwiceWithEventsOnLaterFrames) {
    TestApp app;
    mm::myAds::showSecondNetworkAds();
    app.wait(0);
    EXPECT_EQ(adLines(app), std::vector<std::string>{TULIP + " ADS called"});
    app.wait(FRAME);
    EXPECT_EQ(adLines(app).size(), 1u) << "events never arrive on the frame of the call";
    // Time enough for the whole chain. The "init" event asks for one load and the call itself for
    // the other, so "loaded" comes twice.
    app.wait(2000);
    EXPECT_EQ(adLines(app),
              (std::vector<std::string>{TULIP + " ADS called", TULIP + " event: initialization successful",
                                        TULIP + " event: interstitial ad loaded successfully",
                                        TULIP + " event: interstitial ad loaded successfully"}));
    // Each load that succeeded was shown.
    EXPECT_TRUE(app.logged(std::string(mm::SIMULATED_LINE_PREFIX) + TULIP +
                           ": interstitial shown for placement " + PLACEMENT + ", aligned top"));
    // The loaded lines only say that the loads succeeded. This count of the simulated network's
    // own lines shows that each was followed by a showing.
    int shown = 0;
    for (auto& l : app.logLines()) shown += l.find(": interstitial shown for placement") != std::string::npos;
    EXPECT_EQ(shown, 2);
}

TEST(MyAdsSecondNetwork, AFailedLoadFallsBackToTheFirstNetworkOnceAndPrintsAfterIt) {
    TestApp app;
    // Set after the app is made, because each start sets this switch anew from the environment.
    ads::adSimulation().secondNetworkLoadFails = true;
    mm::myAds::showSecondNetworkAds();
    app.wait(2000);
    std::vector<std::string> fallback = FIRST_STEP_LINES;
    fallback.push_back(TULIP + " event: interstitial ad failed to load");
    std::vector<std::string> expected = {TULIP + " ADS called", TULIP + " event: initialization successful"};
    // Both loads fail and each falls back by itself, so the three lines come twice: with the two
    // opening lines, eight in all. The first fallback is finished before the second begins.
    for (auto& l : repeat(fallback, 2)) expected.push_back(l);
    EXPECT_EQ(adLines(app), expected);
    // No retry and no way back to the second network.
    app.wait(20000);
    EXPECT_EQ(adLines(app), expected);
    EXPECT_EQ(app.scene(), "scene_menu");
}

TEST(MyAdsSecondNetwork, WithDelayCallsOnceFiveSecondsLaterWhateverTheScene) {
    TestApp app;
    double start = app.rt().now();
    mm::myAds::showSecondNetworkAdsWithDelay();
    ASSERT_TRUE(
        app.rt().scenes().gotoScene("scene_chooseLevel_count", {engine::SceneOptions::Effect::Fade, -1}));
    app.settle();
    // The same window as for the first network's timer: nothing two frames before the five seconds
    // are up, one call about a frame after.
    app.wait(start + 5000 - app.rt().now() - 2 * FRAME);
    EXPECT_EQ(countLine(app, TULIP + " ADS called"), 0);
    app.wait(3 * FRAME);
    EXPECT_EQ(countLine(app, TULIP + " ADS called"), 1);
    app.wait(10000);
    EXPECT_EQ(countLine(app, TULIP + " ADS called"), 1);
    // Two loaded events are the yield of a single call, so they do not mean that the delayed call
    // ran twice.
    EXPECT_EQ(countLine(app, TULIP + " event: interstitial ad loaded successfully"), 2);
}

TEST(MyAdsSettings, LoadFailureComesFromTheEnvironmentAndResetsOnEachStart) {
    struct Case {
        std::optional<std::string> value;
        bool fails;
    } cases[] = {{std::nullopt, false}, {"1", true},  {"yes", true},
                 {"true", true},        {"0", false}, {"no", false}};
    for (auto& c : cases) {
        if (c.value)
            setenv(ads::LOAD_FAILS_VARIABLE, c.value->c_str(), 1);
        else
            unsetenv(ads::LOAD_FAILS_VARIABLE);
        {
            // Made after the variable is set, since the start is when it is read, and destroyed at
            // the end of this block, before the next case changes the variable.
            TestApp app;
            EXPECT_EQ(ads::adSimulation().secondNetworkLoadFails, c.fails) << c.value.value_or("unset");
            ads::adSimulation().secondNetworkLoadFails = !c.fails;  // a test's change stays in its run
        }
    }
    // Leaves the environment unset for the tests that follow in this process. The last case, "no",
    // left the switch turned to true, so the check below also proves that a new start puts it
    // back.
    unsetenv(ads::LOAD_FAILS_VARIABLE);
    TestApp fresh;
    EXPECT_FALSE(ads::adSimulation().secondNetworkLoadFails);
}

TEST(MyAdsPlaceholder, DrawnOnlyInTheSimulatorAboveTheSceneCoveringTheScreen) {
    for (std::string env : {"simulator", "device"}) {
        TestApp app(options(env, 1920, 1080));
        mm::myAds::showAds(1000, 1);
        ASSERT_TRUE(app.rt().scenes().gotoScene("scene_chooseLevel_addition",
                                                {engine::SceneOptions::Effect::Fade, -1}));
        // 100 ms past the due time, so the advert is up, and far from the moment it would close by
        // itself.
        app.wait(1100);
        EXPECT_EQ(adLines(app), FIRST_STEP_LINES) << env;
        EXPECT_EQ(app.scene(), "scene_chooseLevel_addition");
        auto found = advertGroups(app);
        if (env == "device") {
            // On a device the request prints the same lines, but nothing is drawn and the overlay
            // stays empty.
            EXPECT_TRUE(found.empty());
            EXPECT_EQ(app.rt().overlayLayer().numChildren(), 0);
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(mmtest::nodesWithText(found[0], "Advert").size(), 1u);
        EXPECT_EQ(namedInAdvert(found[0], "close").size(), 1u);
        // The dim layer covers the visible screen, bands included.
        auto b = found[0]["bounds"];
        // The bounds are read in the order left, top, right, bottom.
        EXPECT_NEAR(b[0].get<double>(), mm::screenLeft, 0.01);
        EXPECT_NEAR(b[1].get<double>(), mm::screenTop, 0.01);
        EXPECT_NEAR(b[2].get<double>(), mm::screenRight, 0.01);
        EXPECT_NEAR(b[3].get<double>(), mm::screenBottom, 0.01);
        // Above every scene: in the overlay, which is drawn after the scenes.
        EXPECT_EQ(app.rt().overlayLayer().numChildren(), 1);
    }
}

TEST(MyAdsPlaceholder, HoldsTheScreenAndItsCloseButtonWorksAtOnceWithoutTapThrough) {
    TestApp app(options("simulator"));
    app.settle();
    mm::myAds::showFirstNetworkInterstitial();
    auto advert = advertGroups(app);
    ASSERT_EQ(advert.size(), 1u);
    auto [closeX, closeY] = mmtest::centreOf(namedInAdvert(advert[0], "close").at(0));

    // Counts what reaches the scene: one fixture far from the panel, one under the close button.
    struct Probe {
        // Touches and taps are counted apart, because a touch that reaches the scene is a leak
        // even when no tap comes of it. The listeners share ownership of the counts, so these
        // remain valid as long as either side needs them.
        int touches = 0, taps = 0;
    };
    auto probe = [&](double x, double y) {
        auto counts = std::make_shared<Probe>();
        auto r = engine::newRect(&app.rt().scenes().current()->view(), x, y, 80, 80);
        r->addTouchListener([counts](engine::TouchEvent&) {
            ++counts->touches;
            return true;
        });
        r->addTapListener([counts](engine::TapEvent&) {
            ++counts->taps;
            return true;
        });
        return counts;
    };
    // The probes are added while the advert is already up, so it has to hold back objects newer
    // than itself too.
    auto corner = probe(60, 700);
    auto under = probe(closeX, closeY);

    app.tap(60, 700);
    EXPECT_EQ(corner->touches + corner->taps, 0) << "the advert let a touch through";
    EXPECT_EQ(advertGroups(app).size(), 1u);

    app.tap(closeX, closeY);
    EXPECT_EQ(under->touches + under->taps, 0) << "the closing tap fell through to the scene";
    app.wait(FRAME);
    EXPECT_TRUE(advertGroups(app).empty());
    EXPECT_EQ(app.rt().overlayLayer().numChildren(), 0);

    // The scene has its screen back.
    app.tap(closeX, closeY);
    app.tap(60, 700);
    // Also shows that the probes work: without a counted tap here, the zeros above could mean that
    // the taps missed them. Exactly one means that the tap which closed the advert was not
    // delivered late.
    EXPECT_EQ(under->taps, 1);
    EXPECT_EQ(corner->taps, 1);
}

TEST(MyAdsPlaceholder, ClosesItselfAfterFiveSeconds) {
    TestApp app(options("simulator"));
    mm::myAds::showFirstNetworkInterstitial();
    // Still up two frames before the five seconds end and gone about one frame after them. The
    // advert goes up within the call, so the time runs from there.
    app.wait(5000 - 2 * FRAME);
    EXPECT_EQ(advertGroups(app).size(), 1u);
    app.wait(3 * FRAME);
    EXPECT_TRUE(advertGroups(app).empty());
    // Later adverts are drawn again.
    mm::myAds::showFirstNetworkInterstitial();
    EXPECT_EQ(advertGroups(app).size(), 1u);
}

TEST(MyAdsPlaceholder, SecondNetworkShowsOneAdvertAndReportsClicksAndClosing) {
    struct Case {
        bool closeByHand;
    } cases[] = {{true}, {false}};
    for (auto& c : cases) {
        TestApp app(options("simulator"));
        mm::myAds::showSecondNetworkAds();
        // Long enough for both loads to succeed and short of the advert's own closing time, so it
        // is still up to be tapped.
        app.wait(2000);
        // Two loads succeeded, but a child is never given a pile of adverts to close.
        auto advert = advertGroups(app);
        ASSERT_EQ(advert.size(), 1u);
        EXPECT_EQ(countLine(app, TULIP + " event: interstitial ad loaded successfully"), 2);
        // Counts from here on are compared with this one, so the click must add exactly one line
        // and the closing one more.
        size_t before = adLines(app).size();
        size_t soundsBefore = app.sounds().size();

        auto [px, py] = mmtest::centreOf(namedInAdvert(advert[0], "advertPanel").at(0));
        // A point on the panel away from its centre, where a tap counts as a click and not as
        // closing.
        app.tap(px, py + 120);
        app.wait(0);
        auto lines = adLines(app);
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.back(), TULIP + " event: interstitial ad clicked/tapped by user");
        EXPECT_EQ(advertGroups(app).size(), 1u) << "a click does not close the advert";

        if (c.closeByHand) {
            // The position comes from the tree read before the click, which holds because the
            // click leaves the advert in place.
            auto [cx, cy] = mmtest::centreOf(namedInAdvert(advert[0], "close").at(0));
            app.tap(cx, cy);
        } else {
            // A full period from now is more than enough, as the advert has already been up for
            // part of one. Both ways of closing must print the same single line.
            app.wait(mm::PLACEHOLDER_CLOSE_MS);
        }
        app.wait(FRAME);
        lines = adLines(app);
        ASSERT_EQ(lines.size(), before + 2) << "by hand " << c.closeByHand;
        EXPECT_EQ(lines.back(), TULIP + " event: interstitial ad closed by user");
        EXPECT_TRUE(advertGroups(app).empty());
        EXPECT_EQ(app.scene(), "scene_menu");
        EXPECT_EQ(app.sounds().size(), soundsBefore) << "an advert outcome plays nothing";
    }
}

TEST(MyAdsPlaceholder, BannerOnlyInTheSimulatorAcrossTheTop) {
    for (std::string env : {"simulator", "device"}) {
        TestApp app(options(env, 1920, 1080));
        mm::myAds::showBannerAds();
        mm::myAds::showBannerAds();
        app.wait(FRAME);
        // Each request prints its line, though the second only replaces what the first drew, so
        // lines and banners on screen differ in number.
        EXPECT_EQ(adLines(app), repeat(std::vector<std::string>{DAISY + " banner ads shown"}, 2));
        auto banners = advertGroups(app, "banner");
        if (env == "device") {
            EXPECT_TRUE(banners.empty());
            continue;
        }
        ASSERT_EQ(banners.size(), 1u) << "a new banner takes the place of the old";
        auto b = banners[0]["bounds"];
        EXPECT_NEAR(b[0].get<double>(), mm::screenLeft, 0.01);
        EXPECT_NEAR(b[1].get<double>(), mm::screenTop, 0.01);
        EXPECT_NEAR(b[2].get<double>(), mm::screenRight, 0.01);
    }
}
