#include "game/control.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iterator>
#include <optional>
#include <iostream>
#include <sstream>

#include "app/back_key.h"
#include "app/globals.h"
#include "app/my_score.h"
#include "app/scene_names.h"
#include "engine/physics/physics.h"
#include "progress/history.h"
#include "progress/level_manager.h"

namespace mm {

using nlohmann::json;

namespace {
// A field that isn't set gets no key, so a reader can tell an unset value from a zero or an empty
// string.
json fieldsJson(const engine::ObjectFields& f) {
    json j = json::object();
    if (f.id) j["id"] = *f.id;
    if (f.name) j["name"] = *f.name;
    if (f.value) j["value"] = *f.value;
    if (f.belongTo) j["belongTo"] = *f.belongTo;
    if (f.levelNum) j["levelNum"] = *f.levelNum;
    if (f.color) j["color"] = *f.color;
    if (f.speed) j["speed"] = *f.speed;
    if (f.isFocus) j["isFocus"] = true;
    return j;
}

// Keeps the numbers short and comparable between runs: 12.34567 becomes 12.346. A difference under
// half a thousandth can vanish.
double round3(double v) { return std::round(v * 1000.0) / 1000.0; }

// Appends to `out`, and on failure leaves there what it had already read, so the caller must give
// up the command. The finite check keeps infinities and NaN from getting past the callers' range
// tests.
bool parseNumbers(std::istringstream& in, std::vector<double>& out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        double v;
        if (!(in >> v) || !std::isfinite(v)) return false;
        out.push_back(v);
    }
    return true;
}
}  // namespace

json dumpTree(const engine::DisplayObject& o) {
    json j;
    j["type"] = engine::kindName(o.kind());
    if (o.kind() == engine::Kind::Image) j["file"] = static_cast<const engine::Image&>(o).file();
    if (o.kind() == engine::Kind::Button) {
        auto& b = static_cast<const engine::Button&>(o);
        j["file"] = b.options().defaultFile;
        j["pressed"] = b.pressed();
    }
    if (o.kind() == engine::Kind::Text) {
        auto& t = static_cast<const engine::Text&>(o);
        j["text"] = t.text();
        j["size"] = t.size();
        j["embossed"] = t.embossed();
        j["fill"] = {round3(t.fill.r), round3(t.fill.g), round3(t.fill.b), round3(t.fill.a)};
    }
    engine::Point sp = o.stagePosition();
    engine::Bounds b = o.stageBounds();
    j["x"] = round3(o.x);
    j["y"] = round3(o.y);
    j["stageX"] = round3(sp.x);
    j["stageY"] = round3(sp.y);
    j["bounds"] = b.empty ? json::array() : json::array({round3(b.xMin), round3(b.yMin), round3(b.xMax), round3(b.yMax)});
    j["width"] = round3(o.width());
    j["height"] = round3(o.height());
    j["xScale"] = round3(o.xScale);
    j["yScale"] = round3(o.yScale);
    j["rotation"] = round3(o.rotation);
    j["alpha"] = round3(o.alpha);
    j["visible"] = o.isVisible;
    j["fields"] = fieldsJson(o.fields);
    j["touchable"] = o.hasTouchListeners() || o.hasTapListeners();
    if (engine::Runtime::exists() && engine::Runtime::current().focusRing().focused() == &o)
        j["focused"] = true;
    if (engine::FocusRing::isTarget(o)) {
        // Where it takes touches: a small target's area is larger than its picture.
        engine::Bounds t = engine::Input::touchArea(o);
        if (!t.empty) j["hitBounds"] = {round3(t.xMin), round3(t.yMin), round3(t.xMax), round3(t.yMax)};
    }
    if (o.kind() == engine::Kind::Group || o.kind() == engine::Kind::Button) {
        json kids = json::array();
        for (auto& c : static_cast<const engine::Group&>(o).children()) kids.push_back(dumpTree(*c));
        j["children"] = std::move(kids);
    }
    return j;
}

// Build one answer for each command: a second call would find the log and the sounds already
// drained by the first, and those lines would be lost to the reader.
json Controller::answer(bool ok, const std::string& error) {
    engine::Runtime& r = app_.runtime();
    json j;
    j["ok"] = ok;
    if (!ok) j["error"] = error;
    j["time"] = round3(r.now());
    j["scene"] = r.scenes().currentName();
    j["transitioning"] = r.scenes().transitioning();
    j["log"] = r.log().drain();
    json sounds = json::array();
    for (auto& s : r.audio().drainStarted())
        sounds.push_back({{"file", s.file}, {"channel", s.channel}, {"loops", s.loops}, {"fadeIn", s.fadeInMs}});
    j["sounds"] = std::move(sounds);
    return j;
}

void Controller::addState(json& j) {
    engine::Runtime& r = app_.runtime();
    j["pointsPerUnit"] = round3(r.pointsPerUnit());
    j["metrics"] = {{"centerX", centerX},         {"centerY", centerY},         {"screenLeft", screenLeft},
                    {"screenTop", screenTop},     {"screenWidth", screenWidth}, {"screenHeight", screenHeight},
                    {"screenRight", screenRight}, {"screenBottom", screenBottom}};
    const auto& target = backKey::sceneName();
    j["backKeyTarget"] = target ? json(*target) : json(nullptr);
    j["score"] = {{"levelMaxScore", myScore.levelMaxScore},
                  {"levelCurrentScore", myScore.levelCurrentScore},
                  {"levelCurrentHeart", myScore.levelCurrentHeart},
                  {"mode", myScore.mode},
                  {"level", myScore.level}};
    int ch = soundBackgroundChannel;
    j["music"] = {{"channel", ch ? json(ch) : json(nullptr)},
                  {"muted", muteBackgroundMusic},
                  {"playing", ch ? r.audio().isChannelPlaying(ch) : false},
                  {"paused", ch ? r.audio().isChannelPaused(ch) : false},
                  {"volume", ch ? r.audio().getVolume(ch) : 0.0}};
    j["levels"] = levelManagersState();
    // What is alive now: a scene change must bring these back to where they were.
    j["counts"] = {{"objects", engine::DisplayObject::liveCount()},
                   {"tweens", r.tweens().activeCount()},
                   {"timers", r.timers().activeCount()},
                   {"frameListeners", r.frameListenerCount()},
                   {"bodies", r.physics().bodyCount()},
                   {"collisionListeners", r.physics().collisionListenerCount()},
                   {"sounds", r.audio().loadedCount()}};
    j["tree"] = dumpTree(r.stage());
}

json Controller::ready() {
    json j = answer(true);
    j["ready"] = true;
    addState(j);
    return j;
}

json Controller::state() {
    json j = answer(true);
    addState(j);
    return j;
}

// `n` is an upper limit: once the game asks to quit, no further frame runs.
void Controller::frames(int n) {
    for (int i = 0; i < n && !app_.runtime().quitRequested(); ++i) app_.runtime().frame();
}

// A command's line as it is read, and what the commands share to read and answer it.
struct Controller::Call {
    // Lives for one line only. `in` is shared, so each read takes up where the last one stopped,
    // and `n` gathers the numbers in the order they were read.
    Controller& self;
    engine::Runtime& r;
    std::istringstream& in;
    bool& quit;
    std::vector<double> n;

    json ok() { return self.answer(true); }
    json bad(const std::string& why) { return self.answer(false, why); }
    void frames(int count) { self.frames(count); }
    // True when nothing follows what was read.
    bool rest() {
        // Takes a word from the stream, so it must be the last read. It also returns true on a
        // stream that has already failed, so check the earlier reads before it.
        std::string extra;
        return !(in >> extra);
    }
    bool numbers(size_t count) { return parseNumbers(in, n, count); }
    void touch(engine::TouchPhase p, double x, double y) {
        r.input().queueTouch({p, x, y, x, y, 0, r.now(), nullptr});
        frames(1);
    }
};

namespace {

// A command answers with what it returns, or, when it returns nothing, with the plain
// answer after its frames ran.
using CommandFn = std::optional<json> (*)(Controller::Call&);

struct Command {
    const char* name;
    CommandFn run;
};

// Accepts 0 to 3.6e6 ms, an hour at most. "wait 0" moves no time and just collects the log and
// sounds gathered so far.
std::optional<json> waitCmd(Controller::Call& c) {
    if (!c.numbers(1) || c.n[0] < 0 || c.n[0] > 3.6e6 || !c.rest()) return c.bad("usage: wait MS");
    if (c.n[0] > 0) c.r.advance(c.n[0]);
    return std::nullopt;
}

// Takes two frames: the press gets its own, then the release and the tap are queued together, in
// that order, for the next.
std::optional<json> tapCmd(Controller::Call& c) {
    if (!c.numbers(2) || !c.rest()) return c.bad("usage: tap X Y");
    const double x = c.n[0], y = c.n[1];
    c.touch(engine::TouchPhase::Began, x, y);
    c.r.input().queueTouch({engine::TouchPhase::Ended, x, y, x, y, 0, c.r.now(), nullptr});
    c.r.input().queueTap({x, y, 1, c.r.now(), nullptr});
    c.frames(1);
    return std::nullopt;
}

// Sends one phase and runs one frame; keeping began, moved and ended in a sensible order is up to
// the caller. A missing word stays empty, matches no phase and gets the usage answer.
std::optional<json> touchCmd(Controller::Call& c) {
    static const std::pair<const char*, engine::TouchPhase> phases[] = {
        {"began", engine::TouchPhase::Began},
        {"moved", engine::TouchPhase::Moved},
        {"ended", engine::TouchPhase::Ended},
        {"cancelled", engine::TouchPhase::Cancelled}};
    const char* usage = "usage: touch began|moved|ended|cancelled X Y";
    std::string word;
    c.in >> word;
    auto phase = std::find_if(std::begin(phases), std::end(phases), [&](auto& p) { return word == p.first; });
    if (phase == std::end(phases)) return c.bad(usage);
    if (!c.numbers(2) || !c.rest()) return c.bad(usage);
    c.touch(phase->second, c.n[0], c.n[1]);
    return std::nullopt;
}

std::optional<json> dragCmd(Controller::Call& c) {
    if (!c.numbers(4)) return c.bad("usage: drag X1 Y1 X2 Y2 [STEPS]");
    int steps = 10;
    double s;
    if (c.in >> s) {
        // Tested before the cast, so int(s) is exact and the division by `steps` below never meets
        // zero.
        if (s < 1 || s > 1000 || s != std::floor(s))
            return c.bad("drag: STEPS must be a whole number from 1 to 1000");
        steps = int(s);
    } else {
        c.in.clear();  // no number there: rest() sees whatever word stands in its place
    }
    if (!c.rest()) return c.bad("usage: drag X1 Y1 X2 Y2 [STEPS]");
    const auto& n = c.n;
    c.touch(engine::TouchPhase::Began, n[0], n[1]);
    // Begins at 1 because Began already stands at the start point, and ends with k = 1 exactly on
    // the target. "drag 0 0 100 50 4" moves to (25, 12.5), (50, 25), (75, 37.5) and (100, 50), six
    // frames in all with the press and release.
    for (int i = 1; i <= steps; ++i) {
        double k = double(i) / steps;
        c.touch(engine::TouchPhase::Moved, n[0] + (n[2] - n[0]) * k, n[1] + (n[3] - n[1]) * k);
    }
    c.touch(engine::TouchPhase::Ended, n[2], n[3]);
    return std::nullopt;
}

// One command is half a key press: a full press takes a "down" and then an "up", each with its own
// frame.
std::optional<json> keyCmd(Controller::Call& c) {
    std::string name, phase;
    if (!(c.in >> name >> phase) || (phase != "down" && phase != "up") || !c.rest())
        return c.bad("usage: key NAME down|up");
    c.r.input().queueKey({name, phase});
    c.frames(1);
    return std::nullopt;
}

std::optional<json> stateCmd(Controller::Call& c) {
    if (!c.rest()) return c.bad("usage: state");
    return c.self.state();
}

std::optional<json> recordsCmd(Controller::Call& c) {
    if (!c.rest()) return c.bad("usage: records");
    json j = c.ok();
    json recs = json::object();
    // A name whose record can't be read is left out, and the command still succeeds.
    for (auto& name : c.r.store().storedNames())
        if (auto stored = c.r.store().readStored(name)) recs[name] = *stored;
    j["records"] = std::move(recs);
    return j;
}

std::optional<json> screenshotCmd(Controller::Call& c) {
    std::string path;
    // Reads the rest of the line as it is, so a path may contain spaces; spaces at its end count
    // as part of the name.
    std::getline(c.in >> std::ws, path);
    if (path.empty()) return c.bad("usage: screenshot PATH");
    std::string err;
    if (!c.r.screenshot(path, &err)) return c.bad(err);
    return std::nullopt;
}

std::optional<json> gotoCmd(Controller::Call& c) {
    std::string name;
    if (!(c.in >> name) || !c.rest()) return c.bad("usage: goto NAME");
    if (!c.r.scenes().hasScene(name))
        return c.bad("unknown scene " + engine::quoted(name) + "; the scenes are: " + sceneNameList());
    // Done before the change is asked for, so a play scene without a picked level has level 1 when
    // it is made.
    prepareSceneByName(name);
    if (!c.r.scenes().gotoScene(name, {engine::SceneOptions::Effect::Fade, -1}))
        return c.bad("goto: a scene change is still running");
    c.frames(1);
    return std::nullopt;
}

// What a window system sends: a new size, F11, minimised or hidden and back.
std::optional<json> windowCmd(Controller::Call& c) {
    std::string what;
    c.in >> what;
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    // rest() stands after each name test, so it runs only for the word that matched. "f11 now"
    // therefore fails its own branch, matches no other and ends in the usage answer.
    if (what == "resize") {
        if (!c.numbers(2) || !c.rest() || c.n[0] < 1 || c.n[1] < 1 || c.n[0] > 16384 || c.n[1] > 16384)
            return c.bad("usage: window resize W H (1 to 16384)");
        // The size is set first, so the event is handled with the new one in place. Fractions are
        // cut off: 800.7 becomes 800.
        c.r.setScreenSize(int(c.n[0]), int(c.n[1]));
        ev.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    } else if (what == "f11" && c.rest()) {
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = SDLK_F11;
        // The key-down is handled here and the key-up by the shared call below, so both arrive
        // before the one frame runs.
        c.r.handleEvent(key);
        key.type = SDL_KEYUP;
        ev = key;
    } else if (what == "minimise" && c.rest()) {
        ev.window.event = SDL_WINDOWEVENT_MINIMIZED;
    } else if (what == "restore" && c.rest()) {
        ev.window.event = SDL_WINDOWEVENT_RESTORED;
    } else if (what == "hide" && c.rest()) {
        ev.window.event = SDL_WINDOWEVENT_HIDDEN;
    } else if (what == "show" && c.rest()) {
        ev.window.event = SDL_WINDOWEVENT_SHOWN;
    } else {
        return c.bad("usage: window resize W H|f11|minimise|restore|hide|show");
    }
    c.r.handleEvent(ev);
    c.frames(1);
    return std::nullopt;
}

// The history's clock N whole days ahead of the wall clock (within what the history
// believes), so that a test plays a week in a second; 0 puts it back.
std::optional<json> dayCmd(Controller::Call& c) {
    const double most = double(history::MAX_CLOCK_AHEAD / 86400);
    if (!c.numbers(1) || c.n[0] < 0 || c.n[0] > most || c.n[0] != std::floor(c.n[0]) || !c.rest())
        return c.bad("usage: day N (whole days ahead, 0 to " + std::to_string(int(most)) + ")");
    const std::int64_t ahead = std::int64_t(c.n[0]) * 86400;
    history::setClock(ahead ? history::Clock([ahead] { return std::int64_t(std::time(nullptr)) + ahead; })
                            : history::Clock());
    json j = c.ok();
    j["day"] = history::today();
    return j;
}

// Only raises the flag: the line still gets its answer, and run() stops after writing it.
std::optional<json> quitCmd(Controller::Call& c) {
    if (!c.rest()) return c.bad("usage: quit");
    c.quit = true;
    return std::nullopt;
}

const Command COMMANDS[] = {
    {"wait", waitCmd}, {"tap", tapCmd},       {"touch", touchCmd},     {"drag", dragCmd},
    {"key", keyCmd},   {"state", stateCmd},   {"records", recordsCmd}, {"screenshot", screenshotCmd},
    {"goto", gotoCmd}, {"window", windowCmd}, {"quit", quitCmd},
    {"day", dayCmd},
};

}  // namespace

// An empty line is answered as an error, not skipped, which keeps answers and lines in step for
// the caller.
json Controller::handle(const std::string& line, bool& quit) {
    engine::Runtime& r = app_.runtime();
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd.empty()) return answer(false, "empty command");
    auto command = std::find_if(std::begin(COMMANDS), std::end(COMMANDS),
                                [&](const Command& c) { return cmd == c.name; });
    // Only the start of it: the answer to a huge line must not be as huge.
    if (command == std::end(COMMANDS)) return answer(false, "unknown command " + engine::quoted(cmd));
    Call call{*this, r, in, quit, {}};
    // A command with its own answer has run no frame, so the quit test below matters only for the
    // others.
    if (auto own = command->run(call)) return *own;
    if (r.quitRequested()) quit = true;
    return answer(true);
}

// The ready line comes before any command is read, so a caller can wait for it. Returns 0 however
// the session ends; failed commands show only in their answers.
int Controller::run(std::istream& in, std::ostream& out) {
    app_.runtime().frame();  // start-up ends with the first frame drawn
    out << ready().dump() << "\n" << std::flush;
    if (app_.runtime().quitRequested()) {
        out << "{\"exited\":true}\n" << std::flush;
        return 0;
    }
    std::string line;
    while (std::getline(in, line)) {
        // Lines ending in CR LF leave the CR behind, which would otherwise become part of a
        // screenshot's path.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        bool quit = false;
        json j;
        try {
            // A command that throws costs only its own line: the error becomes the answer and the
            // loop goes on.
            j = handle(line, quit);
        } catch (const std::exception& e) {
            j = answer(false, std::string("command failed: ") + e.what());
        }
        // Text echoed from the input may not be valid UTF-8, and a strict dump would throw here,
        // outside the try. Bad bytes are replaced, and an indent of -1 keeps the answer on one
        // line. The flush matters to a caller waiting on a pipe.
        out << j.dump(-1, ' ', false, json::error_handler_t::replace) << "\n" << std::flush;
        // When the game ended by itself, the exited line follows the answer. After a plain "quit"
        // there is none, unless the game has asked to quit as well.
        if (app_.runtime().quitRequested()) {
            out << "{\"exited\":true}\n" << std::flush;
            return 0;
        }
        if (quit) return 0;
    }
    return 0;
}

}  // namespace mm
