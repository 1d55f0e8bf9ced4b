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

// What a component leaves running: tweens, timers and frame listeners.
struct Running {
    size_t tweens, timers, frameListeners;
    friend bool operator==(const Running&, const Running&) = default;
};
inline Running running(engine::Runtime& rt) {
    return {rt.tweens().activeCount(), rt.timers().activeCount(), rt.frameListenerCount()};
}

}  // namespace mmtest
