// A small synthesiser: oscillators, envelopes, filtered noise and a room, all deterministic.
// Sounds are mono float buffers at 44.1 kHz, in the range -1..1.
#pragma once

#include <cstdint>
#include <vector>

namespace assetgen {

constexpr int kSampleRate = 44100;
using Samples = std::vector<float>;

// A fixed-seed generator, so that noise and "random" claps are the same on every run.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : state_(seed * 2862933555777941757ull + 3037000493ull) {}
    double uniform();  // 0..1
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    double noise() { return uniform() * 2.0 - 1.0; }  // -1..1

  private:
    std::uint64_t state_;
};

double midiHz(double note);
inline std::size_t toSamples(double seconds) {
    return static_cast<std::size_t>(seconds * kSampleRate + 0.5);
}

// Makes sure the buffer holds at least `seconds` of sound.
void ensureLength(Samples& s, double seconds);

// Instruments. Each adds one note into the buffer starting at t0 (seconds).
struct Partial {
    double ratio;  // of the fundamental
    double gain;
    double decay;  // seconds for the partial to fall by 60 dB
};
void addPartials(Samples& out, double t0, double hz, double amp, const std::vector<Partial>& partials,
                 double attack = 0.003, double length = 0);
void bell(Samples& out, double t0, double hz, double amp, double ring = 1.2);
void glock(Samples& out, double t0, double hz, double amp, double ring = 0.9);
void marimba(Samples& out, double t0, double hz, double amp);
void kalimba(Samples& out, double t0, double hz, double amp);
// A plucked string (Karplus-Strong with a fixed noise seed).
void pluck(Samples& out, double t0, double hz, double amp, double length, double brightness,
           std::uint64_t seed);
// Band-limited saw through a low-pass whose cutoff follows an envelope: brass and pads.
void brass(Samples& out, double t0, double hz, double amp, double length);
void pad(Samples& out, double t0, double hz, double amp, double length);
// A soft, rounded voice-like tone with vibrato, for gentle "uh-oh" calls.
void hum(Samples& out, double t0, double hz, double amp, double length, double glideTo);

// Percussion.
void softKick(Samples& out, double t0, double amp);
void shaker(Samples& out, double t0, double amp, std::uint64_t seed);
void clap(Samples& out, double t0, double amp, double tone, std::uint64_t seed);

// Band-pass filtered noise whose centre moves from hz0 to hz1, under an attack/decay envelope.
void sweptNoise(Samples& out, double t0, double length, double hz0, double hz1, double q, double amp,
                double peakAt, std::uint64_t seed);

// Processing.
void lowPass(Samples& s, double hz);
void highPass(Samples& s, double hz);
// A small Schroeder room. With `circular`, the tail of the end wraps into the start, so a
// loop stays seamless.
void room(Samples& s, double wet, double size, bool circular);
void fadeIn(Samples& s, double seconds);
void fadeOut(Samples& s, double seconds);
// Scales to the given peak (in dBFS, e.g. -3).
void normalise(Samples& s, double peakDb);
// Cuts leading and trailing silence below the threshold (relative to the peak), keeping a margin.
void trimSilence(Samples& s, double thresholdDb, double marginSeconds);
// Adds `src` into `dst` at t0 with a gain.
void mixInto(Samples& dst, const Samples& src, double t0, double gain);
double peakOf(const Samples& s);

}  // namespace assetgen
