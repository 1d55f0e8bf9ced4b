// A freshly started game for one test: headless, seeded, with its own data directory,
// driven through the same commands as the control mode.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/globals.h"
#include "game/app.h"
#include "game/control.h"
#include "tests/support/fixtures.h"
#include "tests/support/tree.h"

namespace mmtest {

using nlohmann::json;

struct TestOptions {
    int width = 1024, height = 768;
    uint64_t seed = 42;
    std::string environment = "device";
    std::filesystem::path dataDir;  // empty: a fresh temporary one
    bool noMusic = false;           // --no-music
    std::string profile;            // --profile: records under dataDir/profiles/NAME
    std::filesystem::path assetDir;  // empty: the build's own
    std::string language = "en";     // --language: English whatever the environment says
    bool calm = false;               // --calm
    bool scan = false;               // --scan
};

class TestApp {
public:
    explicit TestApp(TestOptions o = {}) {
        mm::AppOptions a;
        a.headless = true;
        a.control = true;
        a.screenWidth = o.width;
        a.screenHeight = o.height;
        a.seed = o.seed;
        a.environment = o.environment;
        a.noMusic = o.noMusic;
        a.calm = o.calm;
        a.scan = o.scan;
        a.profile = o.profile;
        dataDir_ = o.dataDir.empty() ? data_.path() : o.dataDir;
        a.dataDir = dataDir_;
        a.assetDir = o.assetDir;
        a.language = o.language;
        app_ = std::make_unique<mm::App>(a);
        control_ = std::make_unique<mm::Controller>(*app_);
        app_->runtime().frame();
        last_ = control_->ready();
    }
    ~TestApp() {
        control_.reset();
        app_.reset();
    }

    engine::Runtime& rt() { return app_->runtime(); }
    mm::App& app() { return *app_; }
    // Where this game keeps its records (the given one, or its own temporary one).
    const std::filesystem::path& dataDir() const { return dataDir_; }

    // Runs a control command; the answer's log lines and sounds are collected.
    json cmd(const std::string& line) {
        bool quit = false;
        last_ = control_->handle(line, quit);
        for (auto& l : last_.value("log", json::array())) log_.push_back(l.get<std::string>());
        for (auto& s : last_.value("sounds", json::array())) sounds_.push_back(s);
        return last_;
    }
    json state() { return cmd("state"); }
    void wait(double ms) { cmd("wait " + std::to_string(ms)); }
    void tap(double x, double y) { cmd("tap " + std::to_string(x) + " " + std::to_string(y)); }
    void key(const std::string& name, const std::string& phase) { cmd("key " + name + " " + phase); }
    void drag(double x1, double y1, double x2, double y2, int steps = 10) {
        cmd("drag " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
            std::to_string(y2) + " " + std::to_string(steps));
    }
    std::string scene() { return rt().scenes().currentName(); }
    // Waits until the scene change in progress is over (at most `limitMs`).
    void settle(double limitMs = 2000) {
        for (double t = 0; t < limitMs && rt().scenes().transitioning(); t += 1000.0 / 30) rt().frame();
    }

    // Log lines and sounds since the start (or the last clear).
    const std::vector<std::string>& logLines() const { return log_; }
    const std::vector<json>& sounds() const { return sounds_; }
    void clearCollected() {
        log_.clear();
        sounds_.clear();
    }
    bool logged(const std::string& needle) const {
        for (auto& l : log_)
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }

private:
    TempDir data_;
    std::filesystem::path dataDir_;
    std::unique_ptr<mm::App> app_;
    std::unique_ptr<mm::Controller> control_;
    json last_;
    std::vector<std::string> log_;
    std::vector<json> sounds_;
};

// Taps the node for which pred holds, as tapPoint picks it (the touchable, visible one drawn
// last, at its centre); false when there is none.
inline bool tapWhere(TestApp& app, const std::function<bool(const json&)>& pred) {
    auto at = tapPoint(app.state()["tree"], pred);
    if (!at) return false;
    app.tap(at->first, at->second);
    return true;
}

// Options for a game on a screen of w x h pixels.
inline TestOptions screenOf(int w, int h, uint64_t seed = TestOptions{}.seed) {
    TestOptions o;
    o.width = w;
    o.height = h;
    o.seed = seed;
    return o;
}

// Log lines collected so far that equal `line` exactly.
inline int countLine(const TestApp& app, const std::string& line) {
    int n = 0;
    for (auto& l : app.logLines()) n += l == line;
    return n;
}

// Sounds collected so far that played `file`.
inline int countSound(const TestApp& app, const std::string& file) {
    int n = 0;
    for (auto& s : app.sounds()) n += s.value("file", "") == file;
    return n;
}

// Leaves the scene in front (the menu, whose own animations run on) for an empty one, so that
// what a test counts afterwards is its own.
inline void goToEmptyScene(TestApp& app) {
    app.rt().scenes().registerScene("test_empty", [] { return std::make_unique<engine::Scene>(); });
    app.rt().scenes().gotoScene("test_empty");
    app.settle();
    ASSERT_EQ(app.scene(), "test_empty");
}

// Taps where every scene's back button sits, 64 units from the screen's top left, and lets
// the scene change end.
inline void tapBackButton(TestApp& app) {
    app.tap(64 + mm::screenLeft, 64 + mm::screenTop);
    app.settle();
}

}  // namespace mmtest
