// The seeded monkey: random taps, drags, touches in odd orders, back keys, waits and the
// window's events (new sizes, F11, minimised and hidden and back) across every scene it can
// reach, through the control commands, for a bounded number of input events. It fails on an
// answer that is not ok or takes longer than a second, on a scene that neither taps nor the
// back key leave, on the game quitting, and on any return to the first
// scene (the menu) whose object, tween, timer and body counts differ from that scene's own
// baseline. Run under the sanitizers, any report of theirs ends the run too.
//
//   soak [--events N] [--seed S] [--log FILE]   a run; every command goes to the log
//   soak --replay FILE --seed S                  the same commands again, with the same checks
//
// MATHMEADOW_SOAK_EVENTS and MATHMEADOW_SOAK_SEED set the defaults (50000 events; a fresh
// seed, printed). The log holds plain control commands, so that
// `mathmeadow --headless --control --seed S < FILE` replays it through the real binary too.
//
// The menu's baseline is its counts in the first frame after a scene change back to it ends.
// Returns sooner than QUIET_MS after leaving it are not compared: the advert that a mode choice
// schedules lives on the app's own timers and overlay, not a scene's.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/back_key.h"
#include "app/globals.h"
#include "engine/physics/physics.h"
#include "game/app.h"
#include "game/control.h"
#include "tests/support/fixtures.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr double ANSWER_LIMIT_MS = 1000;
constexpr long DEFAULT_EVENTS = 50000;
// Input events spent in one scene, with back keys among them, before it counts as a trap.
constexpr long STUCK_EVENTS = 4000;
constexpr int STUCK_BACK_PRESSES = 40;
// What leaving the menu starts for the whole app (the advert a mode choice schedules, shown
// and closed by the adverts' own timers) is over this long after; returns home sooner are
// not compared, as the advert's timers and pictures are not the scenes' to release.
constexpr double QUIET_MS = 12000;

struct Options {
    long events = DEFAULT_EVENTS;
    std::optional<uint64_t> seed;
    std::string log;
    std::string replay;
};

struct Counts {
    long objects, tweens, timers, bodies;
    bool operator==(const Counts&) const = default;
};

std::string show(const Counts& c) {
    return "objects " + std::to_string(c.objects) + ", tweens " + std::to_string(c.tweens) + ", timers " +
           std::to_string(c.timers) + ", bodies " + std::to_string(c.bodies);
}

struct Node {
    double x, y;  // centre on the stage
    bool touchable;
    std::optional<int> value;  // the game's value field, when set
    bool hasFields;
    bool tagged;  // carries the tag of the card it answers (an answer slot)
};

void collect(const engine::DisplayObject& o, std::vector<Node>& out) {
    if (!o.isVisible || o.alpha <= 0) return;
    engine::Bounds b = o.stageBounds();
    const auto& f = o.fields;
    bool fields = f.id || f.name || f.value || f.belongTo || f.levelNum || f.color;
    bool touchable = o.hasTouchListeners() || o.hasTapListeners();
    if (!b.empty && (touchable || fields))
        out.push_back({(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, touchable, f.value, fields,
                       f.belongTo.has_value()});
    if (o.kind() == engine::Kind::Group || o.kind() == engine::Kind::Button)
        for (auto& c : static_cast<const engine::Group&>(o).children()) collect(*c, out);
}

class Soak {
  public:
    Soak(uint64_t seed, std::ostream* log) : seed_(seed), log_(log), rng_(seed) {
        mm::AppOptions a;
        a.headless = true;
        a.control = true;
        a.seed = seed;
        a.dataDir = data_.path();
        app_ = std::make_unique<mm::App>(a);
        control_ = std::make_unique<mm::Controller>(*app_);
        app_->runtime().frame();
        control_->ready();
        home_ = rt().scenes().currentName();
        visited_.insert(home_);
        scene_ = home_;
    }

    engine::Runtime& rt() { return app_->runtime(); }

    Counts counts() {
        return {engine::DisplayObject::liveCount(), long(rt().tweens().activeCount()),
                long(rt().timers().activeCount()), long(rt().physics().bodyCount())};
    }

    // Sends one command and checks its answer; false once the run has failed.
    bool send(const std::string& line) {
        if (failed_) return false;
        if (log_) *log_ << line << "\n" << std::flush;
        countEvents(line);
        recent_.push_back(line);
        if (recent_.size() > 20) recent_.pop_front();
        ++commands_;
        bool quit = false;
        auto t0 = Clock::now();
        json a = control_->handle(line, quit);
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (ms > slowest_) {
            slowest_ = ms;
            slowestLine_ = line;
        }
        if (ms > ANSWER_LIMIT_MS)
            return fail("the answer to \"" + line + "\" took " + std::to_string(ms) + " ms");
        if (!a.value("ok", false)) return fail("\"" + line + "\" was refused: " + a.value("error", ""));
        if (rt().quitRequested() || quit) return fail("the game quit after \"" + line + "\"");
        observe(line);
        return !failed_;
    }

    // Follows the scene in front: arrivals, traps, and the counts on each return home.
    void observe(const std::string& line) {
        std::string now = rt().scenes().currentName();
        bool moving = rt().scenes().transitioning();
        if (now != scene_) {
            if (scene_ == home_) leftHomeAt_ = rt().now();
            scene_ = now;
            visited_.insert(now);
            ++sceneChanges_;
            eventsHere_ = 0;
            backsHere_ = 0;
        }
        // Home reached at the end of a change seen frame by frame: the point at which the
        // baseline was taken on the first arrival.
        if (now == home_ && !moving && wasMoving_ && line == "wait 33" &&
            rt().now() - leftHomeAt_ >= QUIET_MS) {
            Counts c = counts();
            if (!homeBaseline_) {
                homeBaseline_ = c;
            } else if (!(c == *homeBaseline_)) {
                fail("back on " + home_ + " the counts are " + show(c) + ", not " + show(*homeBaseline_));
            }
            ++homeChecks_;
        }
        wasMoving_ = moving;
        if (eventsHere_ > STUCK_EVENTS && backsHere_ > STUCK_BACK_PRESSES)
            fail(now + " is left neither by " + std::to_string(eventsHere_) + " input events nor by " +
                 std::to_string(backsHere_) + " back keys");
    }

    // Runs a change in progress to its end, a frame at a time.
    void settle() {
        for (int i = 0; i < 300 && rt().scenes().transitioning() && !failed_; ++i) send("wait 33");
        if (rt().scenes().transitioning()) fail("a scene change did not end in 10 s");
    }

    // Input events a command delivers, read from the command itself so that a replay counts
    // as the run did.
    void countEvents(const std::string& line) {
        std::istringstream in(line);
        std::string cmd, word, last;
        in >> cmd;
        while (in >> word) last = word;
        long n = cmd == "tap" ? 2 : cmd == "touch" || cmd == "key" ? 1 : 0;
        if (cmd == "window") ++windowEvents_;
        if (cmd == "drag") n = std::strtol(last.c_str(), nullptr, 10) + 2;
        events_ += n;
        eventsHere_ += n;
        if (line == "key back up") ++backsHere_;
    }

    // One random action.
    void step() {
        std::vector<Node> nodes;
        collect(rt().stage(), nodes);
        std::vector<const Node*> touchable, targets;
        for (auto& n : nodes) (n.touchable ? touchable : targets).push_back(&n);
        int roll = pick(0, 99);
        if (roll < 38 && !touchable.empty()) {
            const Node* n = touchable[size_t(pick(0, int(touchable.size()) - 1))];
            tap(n->x + pick(-8, 8), n->y + pick(-8, 8));
        } else if (roll < 45) {
            tap(pick(int(mm::screenLeft), int(mm::screenRight)),
                pick(int(mm::screenTop), int(mm::screenBottom)));
        } else if (roll < 65 && !touchable.empty()) {
            // Mostly a touchable node that carries a number (an answer tile), else any.
            std::vector<const Node*> numbered;
            for (auto* t : touchable)
                if (t->value) numbered.push_back(t);
            const auto& pool = !numbered.empty() && pick(0, 3) ? numbered : touchable;
            const Node* from = pool[size_t(pick(0, int(pool.size()) - 1))];
            double tx, ty;
            std::vector<const Node*> same;
            for (auto* t : targets)
                if (from->value && t->value == from->value) same.push_back(t);
            if (!same.empty() && pick(0, 1)) {
                // Onto a node of its own value, an answer slot and the lowest first (the way to
                // a higher one may pass over it): the monkey plays now and then, so that it
                // gets further.
                const Node* t = same.front();
                for (auto* c : same)
                    if (c->tagged > t->tagged || (c->tagged == t->tagged && c->y > t->y)) t = c;
                tx = t->x, ty = t->y;
            } else if (!targets.empty() && pick(0, 1)) {
                const Node* t = targets[size_t(pick(0, int(targets.size()) - 1))];
                tx = t->x, ty = t->y;
            } else {
                tx = pick(int(mm::screenLeft), int(mm::screenRight));
                ty = pick(int(mm::screenTop), int(mm::screenBottom));
            }
            int steps = pick(1, 15);
            send("drag " + num(from->x) + " " + num(from->y) + " " + num(tx) + " " + num(ty) + " " +
                 std::to_string(steps));
        } else if (roll < 75) {
            oddTouches(touchable);
        } else if (roll < 81) {
            backKey();
        } else if (roll < 84) {
            windowEvent();
        } else if (roll < 98) {
            int ms = pick(0, 9) ? pick(0, 700) : pick(1000, 11000);
            send("wait " + std::to_string(ms));
        } else {
            send(pick(0, 3) ? "state" : "records");
        }
        if (rt().scenes().transitioning()) settle();
    }

    void tap(double x, double y) { send("tap " + num(x) + " " + num(y)); }

    void touch(const char* phase, double x, double y) {
        send(std::string("touch ") + phase + " " + num(x) + " " + num(y));
    }

    // Touch phases out of their order: moves and ends with no start, starts twice,
    // cancellations, a touch left open while another one runs.
    void oddTouches(const std::vector<const Node*>& touchable) {
        double x = pick(int(mm::screenLeft), int(mm::screenRight)), y = pick(0, 768);
        if (!touchable.empty() && pick(0, 2)) {
            const Node* n = touchable[size_t(pick(0, int(touchable.size()) - 1))];
            x = n->x, y = n->y;
        }
        static const char* phases[] = {"began", "moved", "ended", "cancelled"};
        int n = pick(1, 6);
        for (int i = 0; i < n && !failed_; ++i)
            touch(phases[pick(0, 3)], x + pick(-60, 60), y + pick(-60, 60));
    }

    // What the window system sends: a new size, F11, and minimised or hidden, with input
    // while out of sight, then back.
    void windowEvent() {
        int kind = pick(0, 5);
        if (kind < 3) {
            send("window resize " + std::to_string(pick(320, 2560)) + " " + std::to_string(pick(240, 1440)));
        } else if (kind == 3) {
            send("window f11");
        } else {
            bool minimise = kind == 4;
            send(minimise ? "window minimise" : "window hide");
            if (pick(0, 1)) tap(pick(0, 1024), pick(0, 768));
            if (pick(0, 1)) send("wait " + std::to_string(pick(0, 2000)));
            send(minimise ? "window restore" : "window show");
        }
    }

    void backKey() {
        const auto& target = mm::backKey::sceneName();
        bool leaves = !(target && *target == "exit");  // from the menu the back key ends the game
        int kind = pick(0, 5);
        if (kind < 4 || !leaves) send("key back down");
        if (leaves && kind != 4) send("key back up");
    }

    // Replays a logged run: the same commands, the same checks.
    bool replay(std::istream& in) {
        for (std::string line; std::getline(in, line) && !failed_;) {
            send(line);
        }
        return !failed_;
    }

    bool run(long events) {
        while (events_ < events && !failed_) step();
        // The end: home by the back key, then the counts once more.
        for (int i = 0; i < 10 && scene_ != home_ && !failed_; ++i) {
            backKey();
            settle();
        }
        return !failed_;
    }

    bool fail(const std::string& why) {
        if (!failed_) {
            failed_ = true;
            why_ = why;
        }
        return false;
    }

    void report(std::ostream& out) const {
        out << "soak: seed " << seed_ << ", " << events_ << " input events in " << commands_ << " commands, "
            << sceneChanges_ << " scene changes, " << homeChecks_ << " returns home checked"
            << (homeBaseline_ ? " against " + show(*homeBaseline_) : std::string()) << "\n";
        out << "soak: window events (resize, F11, minimise, hide and back): " << windowEvents_ << "\n";
        out << "soak: slowest answer " << slowestLine_ << ": " << slowest_ << " ms\n";
        out << "soak: scenes visited (" << visited_.size() << "):";
        for (auto& s : visited_) out << " " << s;
        out << "\n";
        if (failed_) {
            out << "soak: FAILED: " << why_ << "\nsoak: the last commands:\n";
            for (auto& l : recent_) out << "  " << l << "\n";
        }
    }

  private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    static std::string num(double v) {
        std::ostringstream s;
        s << std::llround(v);
        return s.str();
    }

    uint64_t seed_;
    std::ostream* log_;
    std::mt19937_64 rng_;
    mmtest::TempDir data_;
    std::unique_ptr<mm::App> app_;
    std::unique_ptr<mm::Controller> control_;
    std::string home_, scene_;
    double leftHomeAt_ = 0;
    std::optional<Counts> homeBaseline_;
    std::set<std::string> visited_;
    std::deque<std::string> recent_;
    long windowEvents_ = 0;
    long events_ = 0, eventsHere_ = 0, commands_ = 0, sceneChanges_ = 0, homeChecks_ = 0;
    int backsHere_ = 0;
    bool wasMoving_ = false, failed_ = false;
    std::string why_, slowestLine_;
    double slowest_ = 0;
};

int usage() {
    std::cerr << "usage: soak [--events N] [--seed S] [--log FILE]\n       soak --replay FILE --seed S\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    o.events = long(mmtest::envOr("MATHMEADOW_SOAK_EVENTS", DEFAULT_EVENTS));
    if (const char* s = std::getenv("MATHMEADOW_SOAK_SEED"); s && *s) o.seed = std::strtoull(s, nullptr, 10);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc) return usage();
        std::string v = argv[++i];
        if (a == "--events")
            o.events = std::stol(v);
        else if (a == "--seed")
            o.seed = std::stoull(v);
        else if (a == "--log")
            o.log = v;
        else if (a == "--replay")
            o.replay = v;
        else
            return usage();
    }
    if (!o.replay.empty()) {
        if (!o.seed) return usage();
        std::ifstream in(o.replay);
        if (!in) {
            std::cerr << "soak: cannot read " << o.replay << "\n";
            return 2;
        }
        Soak soak(*o.seed, nullptr);
        bool ok = soak.replay(in);
        soak.report(std::cout);
        return ok ? 0 : 1;
    }
    uint64_t seed = o.seed ? *o.seed : std::random_device{}();
    std::string logPath = o.log.empty() ? "soak-" + std::to_string(seed) + ".log" : o.log;
    std::cout << "soak: seed " << seed << ", " << o.events << " input events, commands logged to " << logPath
              << std::endl;
    std::ofstream log(logPath);
    auto t0 = Clock::now();
    bool ok;
    {
        Soak soak(seed, &log);
        ok = soak.run(o.events);
        soak.report(std::cout);
    }
    std::cout << "soak: " << std::chrono::duration<double>(Clock::now() - t0).count() << " s\n";
    if (!ok) {
        std::cout << "soak: replay with: soak --replay " << logPath << " --seed " << seed << "\n"
                  << "            or: mathmeadow --headless --control --seed " << seed << " < " << logPath
                  << "\n";
        return 1;
    }
    log.close();
    if (o.log.empty()) std::remove(logPath.c_str());  // a named one is kept
    return 0;
}
