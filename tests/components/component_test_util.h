// Small helpers shared by the component tests.
#pragma once
#include <functional>
#include <memory>

#include "engine/platform/runtime.h"
#include "support/test_app.h"

namespace mmtest {

// Runs frames until `done` holds or `limitMs` of game time passed; returns the clock then.
inline double runUntil(engine::Runtime& rt, const std::function<bool()>& done, double limitMs) {
    double end = rt.now() + limitMs;
    while (!done() && rt.now() < end) rt.frame();
    return rt.now();
}

inline TestOptions screenOf(int w, int h) {
    TestOptions o;
    o.width = w;
    o.height = h;
    return o;
}

// Leaves the menu (whose own animations run on) for an empty scene, so that what a test
// counts afterwards is the component's alone.
inline void goToEmptyScene(TestApp& app) {
    app.rt().scenes().registerScene("test_empty", [] { return std::make_unique<engine::Scene>(); });
    app.rt().scenes().gotoScene("test_empty");
    app.settle();
}

// What a component leaves running: tweens, timers and frame listeners.
struct Running {
    size_t tweens, timers, frameListeners;
    friend bool operator==(const Running&, const Running&) = default;
};
inline Running running(engine::Runtime& rt) {
    return {rt.tweens().activeCount(), rt.timers().activeCount(), rt.frameListenerCount()};
}

}  // namespace mmtest
