// A quiet, seeded headless runtime over the build's assets, for the benchmarks that draw
// into an offscreen target of their own.
#pragma once
#include <filesystem>

#include "engine/platform/runtime.h"

namespace benchgame {

inline engine::RuntimeOptions headlessRuntimeOptions() {
    engine::RuntimeOptions o;
    o.headless = true;
    o.seed = 1;
    o.echo = engine::LogSink::Echo::None;
    o.assetRoot = MATHMEADOW_DEFAULT_ASSETS;
    o.dataDir = std::filesystem::temp_directory_path() / "mm-bench-unused";
    return o;
}

}  // namespace benchgame
