// A bare headless runtime for engine tests (no game on top).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/platform/runtime.h"

namespace enginetest {

// A 16-bit mono WAV at the mixer's own rate (44.1 kHz), so that decoding involves no
// resampling and lengths come out exact: a quiet 440 Hz tone, or silence.
inline void writeWav(const std::filesystem::path& path, std::uint32_t frames, bool tone = true) {
    auto put = [](std::ofstream& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    const std::uint32_t dataBytes = frames * 2;
    out.write("RIFF", 4);
    put(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    put(out, 16, 4);
    put(out, 1, 2);  // PCM
    put(out, 1, 2);  // mono
    put(out, 44100, 4);
    put(out, 44100 * 2, 4);
    put(out, 2, 2);
    put(out, 16, 2);
    out.write("data", 4);
    put(out, dataBytes, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double sample = tone ? 8000 * std::sin(2 * 3.14159265358979 * 440 * i / 44100.0) : 0.0;
        put(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(sample)), 2);
    }
}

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
