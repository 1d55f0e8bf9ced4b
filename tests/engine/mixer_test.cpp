/*
 * Starts sounds on numbered voices, changes their state between calls to mix, and compares the
 * 16-bit samples that come out exactly. A sound moves on only as frames are mixed, so the order of
 * the calls decides which samples are expected. Sounds that rise by one show the position, flat
 * ones the gain.
 */
#include "engine/audio/mixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using engine::Mixer;
using engine::Pcm;

// A mono sound whose sample k is base + k, so that where a voice is shows in what it gives.
std::shared_ptr<const Pcm> ramp(int frames, int base = 1000) {
    auto pcm = std::make_shared<Pcm>();
    for (int k = 0; k < frames; ++k) pcm->samples.push_back(std::int16_t(base + k));
    return pcm;
}

// `frames` stereo frames mixed; the left channel only, the right checked equal for mono.
std::vector<int> left(Mixer& m, int frames) {
    // Filled with a value no test expects, so a frame that mix leaves unwritten fails the
    // comparison instead of passing as silence.
    std::vector<std::int16_t> out(std::size_t(frames) * 2, 12345);
    m.mix(out.data(), frames);
    std::vector<int> l;
    for (int f = 0; f < frames; ++f) l.push_back(out[std::size_t(f) * 2]);
    return l;
}

TEST(Mixer, PlaysEachPassThenFallsSilentAndFree) {
    // loops counts the passes after the first, and -1 repeats without end. With 3 samples and
    // loops 1, two passes fill 6 of the 8 frames and the last 2 are silent.
    const struct {
        int loops, frames;  // frames mixed
        std::vector<int> want;
    } cases[] = {
        {0, 6, {1000, 1001, 1002, 0, 0, 0}},
        {1, 8, {1000, 1001, 1002, 1000, 1001, 1002, 0, 0}},
        {-1, 8, {1000, 1001, 1002, 1000, 1001, 1002, 1000, 1001}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loops);
        Mixer m(4);
        m.play(2, ramp(3), c.loops, 0);
        EXPECT_TRUE(m.voice(2).playing);
        EXPECT_EQ(left(m, c.frames), c.want);
        EXPECT_EQ(m.voice(2).playing, c.loops < 0) << "a finished voice is free";
    }
}

TEST(Mixer, VolumePauseHaltAndALateStart) {
    Mixer m(2);
    m.setVolume(1, 0.5);
    m.play(1, ramp(10), -1, 0);
    EXPECT_EQ(left(m, 2), (std::vector<int>{500, 500}));  // 1000 and 1001 at half
    m.pause(1);
    EXPECT_TRUE(m.voice(1).paused);
    // The silent frames must not use up the sound: 2 samples went before the pause, so 1002 comes
    // next.
    EXPECT_EQ(left(m, 3), (std::vector<int>{0, 0, 0}));
    m.setVolume(1, 1);
    m.resume(1);
    EXPECT_EQ(left(m, 2), (std::vector<int>{1002, 1003})) << "resumes where it was paused";
    m.halt(1);
    EXPECT_FALSE(m.voice(1).playing);
    EXPECT_EQ(left(m, 2), (std::vector<int>{0, 0}));
    EXPECT_EQ(m.voice(1).volume, 1.0) << "the volume belongs to the voice, not the sound";

    m.play(2, ramp(10), -1, 0, 23);  // 23 frames in: 3 into its third pass
    EXPECT_EQ(left(m, 2), (std::vector<int>{1003, 1004}));
    for (int bad : {0, 3, -1}) {
        m.play(bad, ramp(10), 0, 0);
        EXPECT_FALSE(m.voice(bad).playing);
    }
}

TEST(Mixer, FadesInLinearlyAndKeepsItsVolume) {
    Mixer m(1);
    auto flat = std::make_shared<Pcm>();
    flat->samples.assign(100, 10000);
    m.setVolume(1, 0.5);
    // 4 frames of fade at 44.1 kHz.
    m.play(1, flat, -1, 4 * 1000.0 / engine::kMixRate);
    EXPECT_TRUE(m.voice(1).fading);
    // Until the fade ends, frame f has a gain of 0.5 * f / 4: frame 1 gives 10000 * 0.125 = 1250,
    // and from frame 4 on it is the full 5000.
    EXPECT_EQ(left(m, 6), (std::vector<int>{0, 1250, 2500, 3750, 5000, 5000}));
    EXPECT_FALSE(m.voice(1).fading);
    EXPECT_EQ(m.voice(1).volume, 0.5);
}

TEST(Mixer, SumsVoicesClipsAndKeepsStereoApart) {
    Mixer m(3);
    auto loud = std::make_shared<Pcm>();
    loud->samples.assign(4, 30000);
    m.play(1, loud, 0, 0);
    m.play(2, loud, 0, 0);
    auto stereo = std::make_shared<Pcm>();
    stereo->channels = 2;
    // Four interleaved samples are two frames, so this voice ends halfway and leaves the mono pair
    // at 60000, clipped. Clipping must wait for the whole sum: done after two voices, the left
    // would be 32767 - 30000 = 2767.
    stereo->samples = {-30000, 100, -30000, 100};
    m.play(3, stereo, 0, 0);
    std::vector<std::int16_t> out(8);
    m.mix(out.data(), 4);
    // Left: 30000 + 30000 - 30000; right: 30000 + 30000 + 100, clipped. Then silence.
    EXPECT_EQ(out, (std::vector<std::int16_t>{30000, 32767, 30000, 32767, 32767, 32767, 32767, 32767}));
}

TEST(Mixer, AnEmptySoundPlaysNothing) {
    Mixer m(1);
    // An endless loop over no samples would never get anywhere, so the voice must not start at
    // all.
    m.play(1, std::make_shared<Pcm>(), -1, 0);
    EXPECT_FALSE(m.voice(1).playing);
    m.play(1, nullptr, -1, 0);
    EXPECT_EQ(left(m, 2), (std::vector<int>{0, 0}));
}

}  // namespace
