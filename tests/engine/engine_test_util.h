// A bare headless runtime for engine tests (no game on top).
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "engine/platform/runtime.h"

namespace enginetest {

inline engine::RuntimeOptions headlessOptions() {
    engine::RuntimeOptions o;
    o.headless = true;
    o.seed = 7;
    o.echo = engine::LogSink::Echo::None;
    o.dataDir = std::filesystem::temp_directory_path() / "mm-engine-tests-unused";
    return o;
}

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override { rt = std::make_unique<engine::Runtime>(headlessOptions()); }
    void TearDown() override { rt.reset(); }
    void touch(engine::TouchPhase p, double x, double y) {
        rt->input().queueTouch({p, x, y, x, y, 0, rt->now(), nullptr});
        rt->frame();
    }
    void tap(double x, double y) {
        rt->input().queueTap({x, y, 1, rt->now(), nullptr});
        rt->frame();
    }
    std::unique_ptr<engine::Runtime> rt;
};

}  // namespace enginetest
