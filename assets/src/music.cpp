// The background music: a cheerful 32-second loop in C major at 120 beats a minute.
#include <cmath>
#include <vector>

#include "sounds.h"

namespace assetgen {

namespace {

constexpr double kBeat = 0.5;
constexpr double kBar = 4 * kBeat;
constexpr int kBars = 16;
constexpr double kLength = kBars * kBar;
// Everything starts a hair after the loop point, so the seam falls on near silence.
constexpr double kLead = 0.03;

struct Chord {
    int bass;
    int tones[3];
};
constexpr Chord kC{48, {60, 64, 67}}, kG{43, {59, 62, 67}}, kAm{45, {60, 64, 69}}, kF{41, {60, 65, 69}};
const Chord kProgression[kBars] = {kC, kG, kAm, kF, kC, kG, kF, kG, kAm, kF, kC, kG, kF, kG, kC, kG};

struct Note {
    int bar;
    double eighth;   // start, in eighths from the bar's start
    double eighths;  // length
    int pitch;
};

// The tune: a question in bars 1-8, an answer in 9-16 that leads back to the start.
const std::vector<Note> kMelody = {
    {0, 0, 2, 76},  {0, 2, 2, 79},  {0, 4, 3, 84},  {0, 7, 1, 79},  {1, 0, 2, 74},  {1, 2, 2, 79},
    {1, 4, 2, 83},  {1, 6, 2, 81},  {2, 0, 2, 84},  {2, 2, 2, 81},  {2, 4, 3, 76},  {2, 7, 1, 81},
    {3, 0, 2, 77},  {3, 2, 2, 81},  {3, 4, 2, 79},  {3, 6, 2, 77},  {4, 0, 1, 76},  {4, 1, 1, 77},
    {4, 2, 2, 79},  {4, 4, 2, 76},  {4, 6, 2, 72},  {5, 0, 2, 74},  {5, 2, 2, 71},  {5, 4, 2, 74},
    {5, 6, 2, 79},  {6, 0, 2, 81},  {6, 2, 2, 84},  {6, 4, 2, 81},  {6, 6, 2, 77},  {7, 0, 3, 79},
    {7, 3, 1, 77},  {7, 4, 2, 76},  {7, 6, 2, 74},  {8, 0, 2, 76},  {8, 2, 2, 81},  {8, 4, 2, 84},
    {8, 6, 2, 83},  {9, 0, 2, 81},  {9, 2, 2, 77},  {9, 4, 4, 84},  {10, 0, 2, 79}, {10, 2, 2, 76},
    {10, 4, 2, 79}, {10, 6, 2, 84}, {11, 0, 2, 83}, {11, 2, 2, 79}, {11, 4, 4, 74}, {12, 0, 1, 84},
    {12, 1, 1, 81}, {12, 2, 2, 77}, {12, 4, 2, 81}, {12, 6, 2, 84}, {13, 0, 2, 83}, {13, 2, 2, 86},
    {13, 4, 2, 83}, {13, 6, 2, 79}, {14, 0, 2, 84}, {14, 2, 2, 79}, {14, 4, 2, 76}, {14, 6, 2, 79},
    {15, 0, 2, 77}, {15, 2, 2, 76}, {15, 4, 2, 74},
};

double barStart(int bar) {
    return kLead + bar * kBar;
}

}  // namespace

Samples makeMusic() {
    Samples s;
    ensureLength(s, kLength + 3.0);
    std::uint64_t seed = 1;

    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& c = kProgression[bar];
        const double t = barStart(bar);
        const bool last = bar == kBars - 1;
        for (int tone : c.tones) pad(s, t, midiHz(tone), 0.045, kBar - (last ? 0.6 : 0.1));

        // Bass: root, fifth, octave; the last bar breathes before the loop starts again.
        pluck(s, t, midiHz(c.bass), 0.5, 0.9, 0.35, seed++);
        pluck(s, t + 2 * kBeat, midiHz(c.bass + 7), 0.42, 0.45, 0.35, seed++);
        if (!last) pluck(s, t + 3 * kBeat, midiHz(c.bass + 12), 0.38, 0.45, 0.35, seed++);

        // Off-beat strums of the chord, like a ukulele.
        for (int beat = 0; beat < (last ? 3 : 4); ++beat) {
            for (int k = 0; k < 3; ++k) {
                pluck(s, t + beat * kBeat + kBeat / 2 + k * 0.012, midiHz(c.tones[k]), 0.1, 0.3, 0.7, seed++);
            }
        }

        // Drums: soft kick on 1 and 3, light claps on 2 and 4, a shaker on every eighth.
        softKick(s, t, 0.3);
        softKick(s, t + 2 * kBeat, 0.26);
        clap(s, t + kBeat, 0.12, 1700, seed++);
        if (!last) clap(s, t + 3 * kBeat, 0.12, 1700, seed++);
        for (int e = 0; e < (last ? 6 : 8); ++e) shaker(s, t + e * kBeat / 2, e % 2 ? 0.09 : 0.05, seed++);
    }

    for (const Note& n : kMelody) {
        const double t = barStart(n.bar) + n.eighth * kBeat / 2;
        marimba(s, t, midiHz(n.pitch), 0.36);
        glock(s, t, midiHz(n.pitch + 12), 0.05, 0.5);
    }

    // Wrap everything that rings past the end back onto the start, then make the room
    // circular too: the file is one seamless loop.
    const std::size_t n = toSamples(kLength);
    for (std::size_t i = n; i < s.size(); ++i) s[i - n] += s[i];
    s.resize(n);
    room(s, 0.22, 0.7, true);
    lowPass(s, 9000);
    normalise(s, -3.0);
    // The seam itself is kept at silence for players that do not decode gaplessly.
    fadeIn(s, 0.004);
    fadeOut(s, 0.004);
    return s;
}

}  // namespace assetgen
