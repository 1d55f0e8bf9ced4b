/*
 * Simulates two advertising networks behind AdInterface and SecondAdNetwork. A show call passes
 * its checks, draws a placeholder in the overlay layer when the environment is the simulator, and
 * writes a console line; answers go back to the app's listener from timers. The first client needs
 * init, then a choice of provider, then show, while the second counts finished loads and lets each
 * show use one up. Both draw into one shared interstitial slot, so either can find the screen
 * taken by the other. Timers are guarded by the Lifetime of the object that started them.
 */
#include "ads/ad_network.h"

#include <cstdio>
#include <map>
#include <set>

#include "ads/ad_settings.h"
#include "app/globals.h"

namespace mm {

namespace adSettings {
// One switch for the whole process, handed out by reference so that start-up or a test can set it.
// The second network reads it on each load call, so a change affects later loads and not one
// already under way.
AdSimulation& adSimulation() {
    static AdSimulation s;
    return s;
}
}  // namespace adSettings

namespace {

bool inSimulator() {
    return rt().environment() == "simulator";
}

void simLine(const std::string& network, const std::string& what) {
    adLine(std::string(SIMULATED_LINE_PREFIX) + network + ": " + what);
}

// %g keeps six significant digits and drops trailing zeros, so 0 gives "0" and 12.5 gives "12.5".
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// A drawn placeholder advert. The listeners of its display objects hold it, so it lives
// exactly as long as they do; its timers are guarded by its own lifetime.
struct Placeholder {
    // Both handles are weak. The listeners on the display objects own this struct, so owning the
    // objects in return would make a cycle that is never freed.
    engine::Handle<engine::Group> group;
    engine::Handle<engine::Rect> shield;
    std::function<void()> onClicked, onClosed;
    engine::Lifetime life;
    // Set once and not cleared again. It makes a second close do nothing and stops the buttons
    // from acting after the first.
    bool closed = false;
};

// At most one interstitial placeholder at a time: a child should not have to close a pile.
std::weak_ptr<Placeholder>& shownInterstitial() {
    static std::weak_ptr<Placeholder> p;
    return p;
}
// Weak like the interstitial's slot: it finds the old banner for replacement without keeping it
// alive.
std::weak_ptr<Placeholder>& shownBanner() {
    static std::weak_ptr<Placeholder> p;
    return p;
}

// A closed placeholder counts as gone at once, although its shield stays in the overlay a little
// longer. A new interstitial can therefore be drawn from inside an onClosed callback.
bool interstitialOnScreen() {
    auto p = shownInterstitial().lock();
    return p && !p->closed && p->group;
}

// Reached from the close button and from the timeout. Whichever comes first sets the flag and the
// other returns at once, so onClosed runs at most once.
void closePlaceholder(const std::shared_ptr<Placeholder>& p) {
    if (p->closed) return;
    p->closed = true;
    auto g = p->group.lock();
    if (g) {
        // The touch that closed it may come with a tap in the same batch of input: an invisible
        // shield stays for the rest of this frame so that tap does not fall through to the scene.
        auto shield = p->shield.lock();
        // Works on a copy of the child list, because removeSelf changes the group's own list
        // during the loop.
        std::vector<engine::ObjPtr> kids = g->children();
        for (auto& c : kids)
            if (c != shield) c->removeSelf();
        if (shield) {
            // The shield is now fully transparent, so it has to be marked hit-testable to go on
            // catching input.
            shield->alpha = 0;
            shield->isHitTestable = true;
        }
        // Weak, since the group may already have been removed by the time the timer fires. The
        // timer can rely on the placeholder's guard because the shield left in the group still has
        // listeners that hold the placeholder.
        engine::Handle<engine::Group> weakGroup = g;
        rt().timers().performWithDelay(
            0,
            [weakGroup](engine::TimerEvent&) {
                if (auto grp = weakGroup.lock()) grp->removeSelf();
            },
            1, p->life.guard());
    }
    // Called last, when the flag is set and the panel is gone, so the callback sees a finished
    // close.
    auto onClosed = p->onClosed;
    if (onClosed) onClosed();
}

// Runs `action` when a touch ends on the object (as a button would), swallowing the rest.
void onRelease(const std::shared_ptr<engine::DisplayObject>& o, const std::shared_ptr<Placeholder>& p,
               std::function<void(const std::shared_ptr<Placeholder>&)> action) {
    // The listener is stored on the object itself, so a strong pointer here would keep the object
    // alive for ever. The strong capture of p, on the other hand, is what keeps the placeholder
    // alive.
    std::weak_ptr<engine::DisplayObject> weak = o;
    o->addTouchListener([weak, p, action](engine::TouchEvent& e) {
        // Holding a strong pointer during the call matters for the close button: its action
        // removes this very object from the group while the listener is still running.
        auto self = weak.lock();
        if (self && !p->closed && e.phase == engine::TouchPhase::Ended &&
            self->hitLocal(self->stageToLocal({e.x, e.y})))
            action(p);
        return true;
    });
    // Taps are a separate kind of event from touches, so they need their own listener to be
    // swallowed.
    o->addTapListener([](engine::TapEvent&) { return true; });
}

// A full-screen dim layer with a panel, "Advert" and a close button, above every scene.
// Returns null when an interstitial is already on screen.
std::shared_ptr<Placeholder> drawInterstitial(const std::string& network, std::function<void()> onClicked,
                                              std::function<void()> onClosed) {
    // Checked before anything is created, so a refused call leaves nothing behind. The caller
    // learns of it only through the null, as neither callback will run.
    if (interstitialOnScreen()) return nullptr;
    auto p = std::make_shared<Placeholder>();
    p->onClicked = std::move(onClicked);
    p->onClosed = std::move(onClosed);

    auto g = engine::newGroup(&rt().overlayLayer());
    g->fields.name = "advert";
    auto shield = engine::newRect(g.get(), (screenLeft + screenRight) / 2, (screenTop + screenBottom) / 2,
                                  screenWidth, screenHeight);
    shield->fill = rgb(0, 0, 0);
    shield->fill.a = 0.6;
    // The placeholder holds the screen while it is shown: nothing reaches the scene below.
    std::weak_ptr<Placeholder> weakP = p;
    // Capturing p looks idle but is needed: these two listeners keep the placeholder alive after
    // closePlaceholder has removed the panel and the button with theirs.
    shield->addTouchListener([p](engine::TouchEvent&) { return true; });
    shield->addTapListener([p](engine::TapEvent&) { return true; });

    auto panel = engine::newRect(g.get(), centerX, centerY, 600, 400);
    panel->fill = rgb(255, 250, 235);
    panel->cornerRadius = 24;
    panel->fields.name = "advertPanel";
    // A click only runs the callback. The advert stays up until the close button or the timeout
    // ends it.
    onRelease(panel, p, [](const std::shared_ptr<Placeholder>& ph) {
        auto fn = ph->onClicked;
        if (fn) fn();
    });
    auto title = engine::newText(g.get(), "Advert", centerX, centerY - 20, engine::FontKind::Bold, 72);
    title->fill = rgb(70, 70, 70);
    auto who = engine::newText(g.get(), network + " (simulated)", centerX, centerY + 70,
                               engine::FontKind::Regular, 28);
    who->fill = rgb(120, 120, 120);

    // Centres the button 48 in from the panel's top right corner. The panel is 600 by 400, so that
    // is centerX + 252 and centerY - 152; with a half width of 36 the button keeps a margin of 12
    // to both edges.
    double cx = centerX + 300 - 48, cy = centerY - 200 + 48;
    auto close = engine::newRect(g.get(), cx, cy, 72, 72);
    close->fill = rgb(220, 70, 70);
    // Half of the 72 side, which turns the square into a circle.
    close->cornerRadius = 36;
    close->fields.name = "close";
    onRelease(close, p, closePlaceholder);
    auto x = engine::newText(g.get(), "X", cx, cy, engine::FontKind::Bold, 44);
    x->fill = rgb(255, 255, 255);

    p->group = g;
    p->shield = shield;
    // The timeout holds the placeholder weakly, so an advert already closed by hand is not kept
    // alive for the rest of the wait.
    rt().timers().performWithDelay(
        PLACEHOLDER_CLOSE_MS,
        [weakP](engine::TimerEvent&) {
            if (auto ph = weakP.lock()) closePlaceholder(ph);
        },
        1, p->life.guard());
    shownInterstitial() = p;
    return p;
}

// A strip across the top of the screen; a new banner takes the place of the old one.
void drawBanner(std::function<void()> onClicked) {
    // Removing the old group also drops the listeners that held the old placeholder. Its onClosed
    // is not involved, since banners are given none.
    if (auto old = shownBanner().lock())
        if (auto g = old->group.lock()) g->removeSelf();
    auto p = std::make_shared<Placeholder>();
    p->onClicked = std::move(onClicked);
    auto g = engine::newGroup(&rt().overlayLayer());
    g->fields.name = "banner";
    // The strip is 72 high and centred 36 below the top, so its upper edge lies exactly on the
    // edge of the screen.
    auto strip = engine::newRect(g.get(), (screenLeft + screenRight) / 2, screenTop + 36, screenWidth, 72);
    strip->fill = rgb(250, 240, 200);
    onRelease(strip, p, [](const std::shared_ptr<Placeholder>& ph) {
        auto fn = ph->onClicked;
        if (fn) fn();
    });
    auto t = engine::newText(g.get(), "Advert", (screenLeft + screenRight) / 2, screenTop + 36,
                             engine::FontKind::Bold, 36);
    t->fill = rgb(70, 70, 70);
    p->group = g;
    // Bring the interstitial, if any, back in front of the new banner.
    if (auto i = shownInterstitial().lock())
        if (auto ig = i->group.lock()) ig->toFront();
    shownBanner() = p;
}

// Must be owned by a shared_ptr, because the callbacks given to a placeholder find their way back
// through weak_from_this.
class SimulatedAdInterface : public AdInterface, public std::enable_shared_from_this<SimulatedAdInterface> {
  public:
    explicit SimulatedAdInterface(std::string name) : name_(std::move(name)) {}

    void init(const std::string& providerName, const std::string& adUnit,
              AdReportListener listener) override {
        // Repeated calls for one provider add up its ad units but replace its listener. After an
        // interstitial unit and then a banner unit, both can be shown and new reports go to the
        // second listener.
        Provider& p = providers_[providerName];
        p.units.insert(adUnit);
        p.listener = std::move(listener);
    }

    void setCurrentProvider(const std::string& providerName) override {
        if (!providers_.count(providerName)) {
            simLine(name_, "unknown provider \"" + providerName + "\"");
            // An unknown name also drops the earlier choice, so a later show does not quietly go
            // to the previous provider.
            current_.clear();
            return;
        }
        current_ = providerName;
    }

    void show(const std::string& adType, double x, double y, const std::string& adUnit) override {
        auto it = providers_.find(current_);
        if (it == providers_.end()) {
            simLine(name_, "cannot show " + adType + ": no current provider");
            return;  // no listener to tell
        }
        // Copied at the time of the show, so a later init with another listener does not redirect
        // the reports of an advert already on screen.
        AdReportListener listener = it->second.listener;
        if (!it->second.units.count(adUnit)) {
            simLine(name_, "cannot show " + adType + ": ad unit " + adUnit + " was not initialised");
            report(listener, {true, "ad unit not initialised"});
            return;
        }
        std::weak_ptr<SimulatedAdInterface> self = weak_from_this();
        // Builds the callback for one outcome. It holds the client weakly, because the placeholder
        // can outlive it; a click after that is simply dropped.
        auto tell = [self, listener](std::string what) {
            return [self, listener, what] {
                if (auto s = self.lock()) s->report(listener, {false, what});
            };
        };
        std::string where = " at (" + number(x) + ", " + number(y) + "), ad unit " + adUnit;
        if (adType == AD_TYPE_INTERSTITIAL) {
            // Off the simulator the first condition is false, nothing is drawn, and the show ends
            // in a log line without a clicked or closed report. When the slot is taken there is no
            // report either.
            if (inSimulator() && !drawInterstitial(name_, tell("clicked"), tell("closed"))) {
                simLine(name_, "an advert is already on screen; interstitial not drawn");
                return;
            }
            simLine(name_, "interstitial shown" + where);
        } else if (adType == AD_TYPE_BANNER) {
            if (inSimulator()) drawBanner(tell("clicked"));
            simLine(name_, "banner shown" + where);
        } else {
            simLine(name_, "cannot show unknown ad type \"" + adType + "\"");
            report(listener, {true, "unknown ad type"});
        }
    }

  private:
    struct Provider {
        std::set<std::string> units;
        AdReportListener listener;
    };
    // Reports arrive later, on the game's thread, as a network's would.
    void report(const AdReportListener& listener, AdReport r) {
        if (!listener) return;
        rt().timers().performWithDelay(
            0, [listener, r](engine::TimerEvent&) { listener(r); }, 1, life_.guard());
    }
    std::string name_;
    std::map<std::string, Provider> providers_;
    std::string current_;
    engine::Lifetime life_;
};

// Must be owned by a shared_ptr: deliverAt reaches the client through weak_from_this and drops the
// event when that yields nothing.
class SimulatedSecondNetwork : public SecondAdNetwork,
                               public std::enable_shared_from_this<SimulatedSecondNetwork> {
  public:
    explicit SimulatedSecondNetwork(std::string name) : name_(std::move(name)) {}

    void init(AdEventListener listener) override {
        listener_ = std::move(listener);
        double at = rt().now() + SIMULATED_INIT_MS;
        // Only the first call sets the ready time. Later calls replace the listener and still get
        // their own "init" event, but do not push back loads.
        if (!initRequested_) {
            initRequested_ = true;
            readyAt_ = at;
        }
        deliverAt(at, {"init", "", "", false});
    }

    void load(const std::string& adType, const std::string& placement) override {
        if (!initRequested_) {
            simLine(name_, "load before init ignored");
            return;
        }
        // Only interstitials are served here; the switch lets the fallback path be played.
        bool fails = adType != AD_TYPE_INTERSTITIAL || adSettings::adSimulation().secondNetworkLoadFails;
        // A load waits for initialisation and then takes its own time. With init and load both at
        // 0 the client is ready at 200 and the answer comes at 700; a load at 1000 is answered at
        // 1500.
        double at = std::max(rt().now(), readyAt_) + SIMULATED_LOAD_MS;
        std::string key = adType + "|" + placement;
        std::string name = name_;
        // The outcome is fixed now, at the request. The count goes up in the step run just before
        // the listener, because the app's listener calls show from inside the "loaded" event and
        // must find the advert there.
        deliverAt(at, {fails ? "failed" : "loaded", adType, placement, fails},
                  [key, fails, name, adType, placement](SimulatedSecondNetwork& s) {
                      if (fails) {
                          simLine(name, adType + " load failed for placement " + placement);
                      } else {
                          ++s.loaded_[key];
                          simLine(name, adType + " loaded for placement " + placement);
                      }
                  });
    }

    void show(const std::string& adType, const std::string& placement, const std::string& yAlign) override {
        std::string key = adType + "|" + placement;
        auto it = loaded_.find(key);
        if (it == loaded_.end() || it->second == 0) {
            simLine(name_, "nothing loaded for placement " + placement + "; show ignored");
            return;
        }
        // Used up before drawing, so a show refused because the screen is taken still costs one
        // loaded advert.
        --it->second;
        if (inSimulator()) {
            std::weak_ptr<SimulatedSecondNetwork> self = weak_from_this();
            // The phase is kept as a bare pointer until the event is sent, so pass string literals
            // only.
            auto tell = [self, adType, placement](const char* phase) {
                return [self, adType, placement, phase] {
                    if (auto s = self.lock()) s->deliverAt(rt().now(), {phase, adType, placement, false});
                };
            };
            if (!drawInterstitial(name_, tell("clicked"), tell("closed"))) {
                simLine(name_, "an advert is already on screen; " + adType + " not drawn");
                return;
            }
        }
        simLine(name_, adType + " shown for placement " + placement + ", aligned " + yAlign);
    }

  private:
    // Events reach the listener from a timer, never from inside the call that caused them.
    void deliverAt(double at, AdEvent e, std::function<void(SimulatedSecondNetwork&)> before = {}) {
        // The timer does not keep the client alive. Once it fires, the strong pointer does, even
        // if the listener puts another client in its place.
        std::weak_ptr<SimulatedSecondNetwork> self = weak_from_this();
        rt().timers().performWithDelay(
            at - rt().now(),
            [self, e, before](engine::TimerEvent&) {
                auto s = self.lock();
                if (!s) return;
                if (before) before(*s);
                // Read at delivery, so an event goes to the listener of the latest init, even for
                // an earlier load. The copy lets the listener call init again and replace
                // listener_ while it is running.
                auto listener = s->listener_;
                if (listener) listener(e);
            },
            1, life_.guard());
    }
    std::string name_;
    AdEventListener listener_;
    bool initRequested_ = false;
    double readyAt_ = 0;
    std::map<std::string, int> loaded_;
    engine::Lifetime life_;
};

}  // namespace

void adLine(const std::string& line) {
    engine::LogSink& sink = rt().log();
    if (inSimulator() || sink.capturing()) {
        sink.print(line);
    } else {
        sink.keep(line);
    }
}

std::shared_ptr<AdInterface> makeSimulatedAdInterface(const std::string& displayName) {
    return std::make_shared<SimulatedAdInterface>(displayName);
}

std::shared_ptr<SecondAdNetwork> makeSimulatedSecondNetwork(const std::string& displayName) {
    return std::make_shared<SimulatedSecondNetwork>(displayName);
}

}  // namespace mm
