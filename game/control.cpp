#include "game/control.h"

#include <SDL.h>

#include <cmath>
#include <iostream>
#include <sstream>

#include "app/back_key.h"
#include "app/globals.h"
#include "app/my_score.h"
#include "app/scene_names.h"
#include "engine/physics/physics.h"
#include "progress/level_manager.h"

namespace mm {

using nlohmann::json;

namespace {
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

double round3(double v) { return std::round(v * 1000.0) / 1000.0; }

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
    if (o.kind() == engine::Kind::Group || o.kind() == engine::Kind::Button) {
        json kids = json::array();
        for (auto& c : static_cast<const engine::Group&>(o).children()) kids.push_back(dumpTree(*c));
        j["children"] = std::move(kids);
    }
    return j;
}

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

void Controller::frames(int n) {
    for (int i = 0; i < n && !app_.runtime().quitRequested(); ++i) app_.runtime().frame();
}

json Controller::handle(const std::string& line, bool& quit) {
    engine::Runtime& r = app_.runtime();
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    std::vector<double> n;
    auto touch = [&](engine::TouchPhase p, double x, double y) {
        r.input().queueTouch({p, x, y, x, y, 0, r.now(), nullptr});
        frames(1);
    };
    auto bad = [&](const std::string& why) { return answer(false, why); };
    auto rest = [&] {
        std::string extra;
        return !(in >> extra);
    };

    if (cmd.empty()) return bad("empty command");
    if (cmd == "wait") {
        if (!parseNumbers(in, n, 1) || n[0] < 0 || n[0] > 3.6e6 || !rest()) return bad("usage: wait MS");
        if (n[0] > 0) r.advance(n[0]);
    } else if (cmd == "tap") {
        if (!parseNumbers(in, n, 2) || !rest()) return bad("usage: tap X Y");
        touch(engine::TouchPhase::Began, n[0], n[1]);
        r.input().queueTouch({engine::TouchPhase::Ended, n[0], n[1], n[0], n[1], 0, r.now(), nullptr});
        r.input().queueTap({n[0], n[1], 1, r.now(), nullptr});
        frames(1);
    } else if (cmd == "touch") {
        std::string phase;
        in >> phase;
        engine::TouchPhase p;
        if (phase == "began")
            p = engine::TouchPhase::Began;
        else if (phase == "moved")
            p = engine::TouchPhase::Moved;
        else if (phase == "ended")
            p = engine::TouchPhase::Ended;
        else if (phase == "cancelled")
            p = engine::TouchPhase::Cancelled;
        else
            return bad("usage: touch began|moved|ended|cancelled X Y");
        if (!parseNumbers(in, n, 2) || !rest()) return bad("usage: touch began|moved|ended|cancelled X Y");
        touch(p, n[0], n[1]);
    } else if (cmd == "drag") {
        if (!parseNumbers(in, n, 4)) return bad("usage: drag X1 Y1 X2 Y2 [STEPS]");
        int steps = 10;
        double s;
        if (in >> s) {
            if (s < 1 || s > 1000 || s != std::floor(s)) return bad("drag: STEPS must be a whole number from 1 to 1000");
            steps = int(s);
        } else {
            in.clear();  // no number there: rest() sees whatever word stands in its place
        }
        if (!rest()) return bad("usage: drag X1 Y1 X2 Y2 [STEPS]");
        touch(engine::TouchPhase::Began, n[0], n[1]);
        for (int i = 1; i <= steps; ++i) {
            double k = double(i) / steps;
            touch(engine::TouchPhase::Moved, n[0] + (n[2] - n[0]) * k, n[1] + (n[3] - n[1]) * k);
        }
        touch(engine::TouchPhase::Ended, n[2], n[3]);
    } else if (cmd == "key") {
        std::string name, phase;
        if (!(in >> name >> phase) || (phase != "down" && phase != "up") || !rest())
            return bad("usage: key NAME down|up");
        r.input().queueKey({name, phase});
        frames(1);
    } else if (cmd == "state") {
        if (!rest()) return bad("usage: state");
        return state();
    } else if (cmd == "records") {
        if (!rest()) return bad("usage: records");
        json j = answer(true);
        json recs = json::object();
        for (auto& name : r.store().storedNames())
            if (auto stored = r.store().readStored(name)) recs[name] = *stored;
        j["records"] = std::move(recs);
        return j;
    } else if (cmd == "screenshot") {
        std::string path;
        std::getline(in >> std::ws, path);
        if (path.empty()) return bad("usage: screenshot PATH");
        std::string err;
        if (!r.screenshot(path, &err)) return bad(err);
    } else if (cmd == "goto") {
        std::string name;
        if (!(in >> name) || !rest()) return bad("usage: goto NAME");
        if (!r.scenes().hasScene(name))
            return bad("unknown scene " + engine::quoted(name) + "; the scenes are: " + sceneNameList());
        prepareSceneByName(name);
        if (!r.scenes().gotoScene(name, {engine::SceneOptions::Effect::Fade, -1}))
            return bad("goto: a scene change is still running");
        frames(1);
    } else if (cmd == "window") {
        // What a window system sends: a new size, F11, minimised or hidden and back.
        std::string what;
        in >> what;
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        if (what == "resize") {
            if (!parseNumbers(in, n, 2) || !rest() || n[0] < 1 || n[1] < 1 || n[0] > 16384 || n[1] > 16384)
                return bad("usage: window resize W H (1 to 16384)");
            r.setScreenSize(int(n[0]), int(n[1]));
            ev.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        } else if (what == "f11" && rest()) {
            SDL_Event key{};
            key.type = SDL_KEYDOWN;
            key.key.keysym.sym = SDLK_F11;
            r.handleEvent(key);
            key.type = SDL_KEYUP;
            ev = key;
        } else if (what == "minimise" && rest()) {
            ev.window.event = SDL_WINDOWEVENT_MINIMIZED;
        } else if (what == "restore" && rest()) {
            ev.window.event = SDL_WINDOWEVENT_RESTORED;
        } else if (what == "hide" && rest()) {
            ev.window.event = SDL_WINDOWEVENT_HIDDEN;
        } else if (what == "show" && rest()) {
            ev.window.event = SDL_WINDOWEVENT_SHOWN;
        } else {
            return bad("usage: window resize W H|f11|minimise|restore|hide|show");
        }
        r.handleEvent(ev);
        frames(1);
    } else if (cmd == "quit") {
        if (!rest()) return bad("usage: quit");
        quit = true;
    } else {
        // Only the start of it: the answer to a huge line must not be as huge.
        return bad("unknown command " + engine::quoted(cmd));
    }
    if (r.quitRequested()) quit = true;
    return answer(true);
}

int Controller::run(std::istream& in, std::ostream& out) {
    app_.runtime().frame();  // start-up ends with the first frame drawn
    out << ready().dump() << "\n" << std::flush;
    if (app_.runtime().quitRequested()) {
        out << "{\"exited\":true}\n" << std::flush;
        return 0;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        bool quit = false;
        json j;
        try {
            j = handle(line, quit);
        } catch (const std::exception& e) {
            j = answer(false, std::string("command failed: ") + e.what());
        }
        out << j.dump(-1, ' ', false, json::error_handler_t::replace) << "\n" << std::flush;
        if (app_.runtime().quitRequested()) {
            out << "{\"exited\":true}\n" << std::flush;
            return 0;
        }
        if (quit) return 0;
    }
    return 0;
}

}  // namespace mm
