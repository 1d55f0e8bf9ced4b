// Sounds: real 44.1 kHz MP3 frames, lengths and peaks within what the game was designed for,
// a music loop with no click at its seam, and seven chimes that are not the same chime.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support.h"

namespace assettest {
namespace {

// Bit rates in kbit/s by the header's four-bit index. Index 0 (free format) and 15 (invalid) hold
// 0, which the scan rejects, so a frame length is never worked out from them.
constexpr int kBitrates[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};

struct FrameScan {
    int frames = 0;
    bool allLayer3At44k = true;
    std::string problem;
};

// Walks the file frame by frame (MPEG-1 Layer III), as a player's decoder would.
FrameScan scanFrames(const std::vector<std::uint8_t>& d) {
    FrameScan scan;
    std::size_t pos = 0;
    if (d.size() >= 10 && d[0] == 'I' && d[1] == 'D' && d[2] == '3') {
        // The ID3v2 size has seven bits to a byte and leaves out its own ten-byte header: size
        // bytes 0, 0, 2, 1 mean 257, so the first frame is at 267.
        pos = 10 + ((d[6] & 0x7f) << 21 | (d[7] & 0x7f) << 14 | (d[8] & 0x7f) << 7 | (d[9] & 0x7f));
    }
    while (pos + 4 <= d.size()) {
        // An ID3v1 tag is exactly the last 128 bytes and has no frame sync, so the walk must stop
        // before reading it as a header.
        if (d.size() - pos == 128 && d[pos] == 'T' && d[pos + 1] == 'A' && d[pos + 2] == 'G') break;
        const std::uint32_t h = d[pos] << 24 | d[pos + 1] << 16 | d[pos + 2] << 8 | d[pos + 3];
        if ((h >> 21) != 0x7ff) {
            scan.problem = "lost frame sync at byte " + std::to_string(pos);
            scan.allLayer3At44k = false;
            return scan;
        }
        const int version = (h >> 19) & 3, layer = (h >> 17) & 3, rateIndex = (h >> 10) & 3;
        const int bitrate = kBitrates[(h >> 12) & 15], padding = (h >> 9) & 1;
        // These are raw header codes, not the numbers they stand for: version 3 is MPEG-1, layer 1
        // is Layer III and rate index 0 is 44.1 kHz.
        if (version != 3 || layer != 1 || rateIndex != 0 || bitrate == 0) {
            scan.problem = "frame " + std::to_string(scan.frames) + " is not MPEG-1 Layer III at 44.1 kHz";
            scan.allLayer3At44k = false;
            return scan;
        }
        // The division must round down, with padding adding the odd byte: at 128 kbit/s a frame is
        // 417 bytes, or 418 padded. One byte off and the next header loses sync.
        pos += 144 * bitrate * 1000 / 44100 + padding;
        ++scan.frames;
    }
    // A clean end lands exactly on the file size. 128 bytes can be left over only through the tag
    // break above, since the loop would otherwise go on.
    if (pos != d.size() && d.size() - pos != 128) {
        scan.problem = "truncated last frame";
        scan.allLayer3At44k = false;
    }
    return scan;
}

std::vector<std::string> sounds() {
    std::vector<std::string> out;
    for (const auto& p : listedPaths()) {
        if (p.ends_with(".mp3")) out.push_back(p);
    }
    return out;
}

TEST(Sounds, AreMpegLayer3At44kHz) {
    for (const auto& p : sounds()) {
        SCOPED_TRACE(p);
        const FrameScan scan = scanFrames(readBytes(assetDir() / p));
        EXPECT_TRUE(scan.allLayer3At44k) << scan.problem;
        // An empty file passes the scan with no frames and no problem, so the count has to be
        // checked as well.
        EXPECT_GT(scan.frames, 3);
    }
}

struct Limits {
    double minSeconds, maxSeconds;
};

Limits limitsFor(const std::string& p) {
    if (p == "audio/bg_music.mp3") return {30, 60};
    static const char* praise[] = {"applause",   "good_job",    "great",       "very_good",
                                   "you_did_it", "sound_combo", "right_Sound_"};
    for (const char* name : praise) {
        // Matching part of the path lets "right_Sound_" cover all seven chimes. A name not found
        // here falls to the shorter effect limits.
        if (p.find(name) != std::string::npos) return {0.3, 2.5};
    }
    return {0.05, 1.5};  // effects: click, pop, wrong, page turn
}

double dbfs(double amplitude) {
    // Full scale, 32768, is 0 dBFS. The floor keeps the logarithm finite for pure silence.
    return 20 * std::log10(std::max(amplitude, 1e-9) / 32768.0);
}

TEST(Sounds, LengthsAndLevelsAreWithinLimits) {
    for (const auto& p : sounds()) {
        SCOPED_TRACE(p);
        std::string why;
        const auto c = loadSound(p, &why);
        ASSERT_NE(c, nullptr) << why;
        const auto s = samplesOf(*c);
        const double seconds = double(s.size()) / kChannels / kRate;
        const Limits lim = limitsFor(p);
        EXPECT_GE(seconds, lim.minSeconds);
        EXPECT_LE(seconds, lim.maxSeconds);
        int peak = 0;
        double energy = 0;
        for (std::int16_t v : s) {
            peak = std::max(peak, std::abs(int(v)));
            energy += double(v) * v;
        }
        // In samples, the peak may reach 29204 of 32768, and the RMS level below must be above
        // about 583.
        EXPECT_LT(dbfs(peak), -1.0) << "peak " << dbfs(peak) << " dBFS";
        EXPECT_GT(dbfs(std::sqrt(energy / s.size())), -35.0) << "too quiet to hear over the music";
    }
}

// The caller keeps from + count within s and count above zero; neither is checked.
double rms(const std::vector<std::int16_t>& s, std::size_t from, std::size_t count) {
    double e = 0;
    for (std::size_t i = from; i < from + count; ++i) e += double(s[i]) * s[i];
    return std::sqrt(e / count);
}

TEST(Sounds, MusicLoopsWithoutAClick) {
    const auto c = loadSound("audio/bg_music.mp3");
    ASSERT_NE(c, nullptr);
    const auto s = samplesOf(*c);
    // More than a second of sound also guarantees that the 10 ms windows and the percentile index
    // below are in range.
    ASSERT_GT(s.size(), std::size_t(kRate));
    // A click is a step from one sample to the next far larger than the music itself makes.
    std::vector<int> steps;
    for (std::size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
    // Puts the 99.9th percentile step in its sorted place without a full sort: of 2,000,000 steps,
    // about 1,000 are as large or larger. The seam is so judged against the music's own loud
    // moments, not a fixed number.
    std::nth_element(steps.begin(), steps.begin() + steps.size() * 999 / 1000, steps.end());
    const int usualLargeStep = steps[steps.size() * 999 / 1000];
    // When the loop restarts, the last sample is followed by the first.
    const int seamStep = std::abs(s.front() - s.back());
    EXPECT_LE(seamStep, usualLargeStep) << "step across the loop point";
    // And the seam sits on a quiet moment, so even a player that pads the loop stays smooth.
    const std::size_t tenMs = kRate / 100;
    const double whole = rms(s, 0, s.size());
    EXPECT_LT(rms(s, 0, tenMs), whole * 0.5);
    EXPECT_LT(rms(s, s.size() - tenMs, tenMs), whole * 0.5);
}

// Loudness over time in 20 ms frames: the shape by which two sounds are told apart.
std::vector<double> envelope(const std::vector<std::int16_t>& s) {
    const std::size_t frame = kRate / 50;
    std::vector<double> env;
    // A frame is 882 samples, and an incomplete one at the end is dropped: 2,000 samples give two
    // values. Dividing by 32768 puts them on a 0 to 1 scale.
    for (std::size_t i = 0; i + frame <= s.size(); i += frame) env.push_back(rms(s, i, frame) / 32768.0);
    return env;
}

TEST(Sounds, TheSevenChimesAreDifferent) {
    std::vector<std::vector<double>> envs;
    for (int i = 1; i <= 7; ++i) {
        const auto c = loadSound("audio/right_Sound_" + std::to_string(i) + ".mp3");
        ASSERT_NE(c, nullptr);
        envs.push_back(envelope(samplesOf(*c)));
    }
    for (int i = 0; i < 7; ++i) {
        for (int j = i + 1; j < 7; ++j) {
            // Compares over the longer envelope, with the shorter one read as silence past its
            // end, so a difference in length counts too.
            const std::size_t n = std::max(envs[i].size(), envs[j].size());
            double d = 0;
            for (std::size_t k = 0; k < n; ++k) {
                const double a = k < envs[i].size() ? envs[i][k] : 0, b = k < envs[j].size() ? envs[j][k] : 0;
                d += std::fabs(a - b);
            }
            // The mean difference per frame must exceed 0.5% of full scale: over 50 frames, the
            // differences must add up to more than 0.25.
            EXPECT_GT(d / n, 0.005) << "right_Sound_" << i + 1 << " sounds like right_Sound_" << j + 1;
        }
    }
}

}  // namespace
}  // namespace assettest
