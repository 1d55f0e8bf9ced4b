/*
 * Builds sounds by adding notes into a shared float buffer and then processing that buffer in
 * place. The instruments follow one pattern: lengthen the buffer, turn seconds into sample
 * positions, then add an enveloped oscillator, noise source or delay line sample by sample, so
 * notes may overlap freely. Tonal notes come from decaying sines, an interpolated saw table or a
 * plucked-string loop; percussion is mostly filtered noise. Oscillator phases are counted in
 * cycles, not radians, except in addPartials. Nothing here limits the sum of overlapping notes, so
 * levels are settled by normalise, after the other steps that change them.
 */
#include "synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace assetgen {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Time constant for "falls by 60 dB in `t60` seconds".
double decayRate(double t60) {
    // 60 dB is a factor of 1000 and ln(1000) = 6.907755, so exp(-rate * t60) = 0.001. The floor on
    // t60 avoids dividing by zero.
    return 6.907755 / std::max(t60, 1e-4);
}

// A band-limited sawtooth cycle, built once from its harmonics and read with interpolation.
class SawTable {
  public:
    static constexpr int kSize = 4096;
    // Adds sin(h)/h terms, which sum to a saw shape. With 20 harmonics the raw peak is about 1.78,
    // and 0.55 brings it just under 1.
    explicit SawTable(int harmonics) {
        for (int i = 0; i < kSize; ++i) {
            double v = 0;
            for (int h = 1; h <= harmonics; ++h) {
                v += std::sin(kTwoPi * h * i / kSize) / h;
            }
            table_[i] = static_cast<float>(v * 0.55);
        }
    }
    double at(double phase) const {
        // Only the fraction of the phase counts, so callers can let it grow without wrapping it:
        // 0.25 and 3.25 both read entry 1024. The modulo below joins the last entry to the first.
        const double p = (phase - std::floor(phase)) * kSize;
        const int i = static_cast<int>(p);
        const double f = p - i;
        return table_[i] * (1 - f) + table_[(i + 1) % kSize] * f;
    }

  private:
    std::array<float, kSize> table_{};
};

// Enough harmonics for notes up to about 1 kHz while staying below Nyquist.
const SawTable& saw() {
    // The 20th harmonic reaches Nyquist (22050 Hz) at a fundamental of 1102.5 Hz; higher notes
    // would alias.
    static const SawTable table(20);
    return table;
}

// Chamberlin state-variable filter, used for moving band-passes and low-passes.
struct Svf {
    // The filter's memory. Each note needs its own Svf, stepped once per sample in order.
    double low = 0, band = 0;
    double step(double in, double hz, double q) {
        // The cutoff is capped at 7350 Hz, where f = 2 * sin(pi / 6) = 1. At that cap the
        // recursion is stable only for q above 2/3; the lowest fixed q below is 0.7, in pad.
        const double f = 2 * std::sin(std::numbers::pi * std::min(hz, kSampleRate / 6.0) / kSampleRate);
        const double damp = 1.0 / q;
        low += f * band;
        const double high = in - low - damp * band;
        band += f * high;
        return band;
    }
    // Advances the same state as step and reads the other output, so call one or the other for a
    // sample, not both.
    double stepLow(double in, double hz, double q) {
        step(in, hz, q);
        return low;
    }
};

}  // namespace

double Rng::uniform() {
    // xorshift64*
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    // Keeps the top 53 bits, as many as a double holds exactly, and scales by 2^-53: the result
    // can be 0 but never 1.
    return ((state_ * 2685821657736338717ull) >> 11) * (1.0 / 9007199254740992.0);
}

double midiHz(double note) {
    // Note 69 is 440 Hz and 12 notes double it, so 81 gives 880 Hz. Fractions are allowed and give
    // pitches between the keys.
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

void ensureLength(Samples& s, double seconds) {
    const std::size_t n = toSamples(seconds);
    // Only ever grows, filling with silence, so a short note added late does not cut off an
    // earlier long one.
    if (s.size() < n) s.resize(n, 0.0f);
}

void addPartials(Samples& out, double t0, double hz, double amp, const std::vector<Partial>& partials,
                 double attack, double length) {
    // Without an explicit length the note lasts as long as its slowest partial takes to fall by 60
    // dB.
    double longest = 0;
    for (const Partial& p : partials) longest = std::max(longest, p.decay);
    const double dur = length > 0 ? length : longest;
    ensureLength(out, t0 + dur);
    const std::size_t start = toSamples(t0), n = toSamples(dur);
    const std::size_t release = toSamples(0.01);
    const std::size_t attackN = std::max<std::size_t>(1, toSamples(attack));
    for (const Partial& p : partials) {
        const double f = hz * p.ratio;
        // Partials from 19845 Hz up are left out, since they would come near or pass Nyquist and
        // alias. A ratio of 5.4 is dropped once the fundamental reaches 3675 Hz.
        if (f >= kSampleRate * 0.45) continue;
        // Rotate a phasor and shrink it each sample: exact sine and exponential, no libm per sample.
        const double w = kTwoPi * f / kSampleRate;
        const double cw = std::cos(w), sw = std::sin(w);
        const double shrink = std::exp(-decayRate(p.decay) / kSampleRate);
        // The phasor starts at angle 0 and its imaginary part is the output, so the sine begins at
        // zero.
        double re = 1, im = 0, env = amp * p.gain;
        for (std::size_t i = 0; i < n; ++i) {
            double e = env;
            if (i < attackN) e *= double(i) / attackN;
            // A 10 ms linear release, needed because an explicit length can end the note while
            // partials still sound.
            if (n - i < release) e *= double(n - i) / release;
            out[start + i] += static_cast<float>(e * im);
            const double r2 = re * cw - im * sw;
            im = re * sw + im * cw;
            re = r2;
            env *= shrink;
        }
    }
}

// The higher the partial, the sooner it dies, so the strike is bright and the ring mellows to the
// fundamental. With no length given, the note lasts `ring` seconds.
void bell(Samples& out, double t0, double hz, double amp, double ring) {
    addPartials(out, t0, hz, amp,
                {{1, 1.0, ring},
                 {2.0, 0.35, ring * 0.6},
                 {3.0, 0.12, ring * 0.35},
                 {4.16, 0.08, ring * 0.25},
                 {5.43, 0.05, ring * 0.18}},
                0.002);
}

void glock(Samples& out, double t0, double hz, double amp, double ring) {
    addPartials(out, t0, hz, amp, {{1, 1.0, ring}, {2.76, 0.22, ring * 0.3}, {5.4, 0.08, ring * 0.15}},
                0.001);
}

// The upper partials are gone within 0.12 s and leave a nearly pure fundamental, which sets the
// note's length of 0.55 s.
void marimba(Samples& out, double t0, double hz, double amp) {
    addPartials(out, t0, hz, amp, {{1, 1.0, 0.55}, {3.93, 0.18, 0.12}, {9.2, 0.05, 0.04}}, 0.004);
}

// The partial at 5.9 lasts only 80 ms and acts as the tick of the tine. The order of the list does
// not matter.
void kalimba(Samples& out, double t0, double hz, double amp) {
    addPartials(out, t0, hz, amp, {{1, 1.0, 0.9}, {5.9, 0.12, 0.08}, {2.0, 0.1, 0.3}}, 0.002);
}

void pluck(Samples& out, double t0, double hz, double amp, double length, double brightness,
           std::uint64_t seed) {
    ensureLength(out, t0 + length);
    const std::size_t start = toSamples(t0), n = toSamples(length);
    // The two-tap average delays by half a sample; the rest is a fractional delay line.
    const double delay = kSampleRate / hz - 0.5;
    // One period of noise fills the loop. At 441 Hz that is 100 samples; the delay is 99.5, and
    // the average of taps at 99.5 and 100.5 brings the loop back to 100.
    const std::size_t burst = static_cast<std::size_t>(kSampleRate / hz);
    // Applied once per trip round the loop: at 441 Hz the low partials are down to about 0.17
    // after a second (0.996^441). Higher notes make more trips and die sooner.
    const double loss = 0.996;
    std::vector<double> y(n, 0.0);
    Rng rng(seed);
    double soft = 0;
    // Reads the string between two samples by linear interpolation. Positions before the start are
    // silence, which holds for the whole first period.
    auto tap = [&](double pos) {
        if (pos < 0) return 0.0;
        const std::size_t k = static_cast<std::size_t>(pos);
        const double f = pos - k;
        return y[k] * (1 - f) + (k + 1 < n ? y[k + 1] : 0.0) * f;
    };
    const std::size_t release = toSamples(0.03);
    for (std::size_t i = 0; i < n; ++i) {
        double in = 0;
        if (i < burst) {
            // Low-passed noise gives a rounder, less twangy start.
            soft += brightness * (rng.noise() - soft);
            in = soft;
        }
        const double d = i - delay;
        y[i] = in + loss * 0.5 * (tap(d) + tap(d - 1));
        // A 3 ms attack: the burst would otherwise start on a full-scale sample, a click.
        double env = std::min(1.0, double(i) / (0.003 * kSampleRate));
        if (n - i < release) env *= double(n - i) / release;
        // Level and envelope shape the output only. Stored in y, they would be fed back and
        // applied again on each trip.
        out[start + i] += static_cast<float>(amp * y[i] * env);
    }
}

// The key is held for `length`, and the note then fades over a further 0.12 s, so it takes up more
// of the buffer than `length`.
void brass(Samples& out, double t0, double hz, double amp, double length) {
    const double tail = 0.12;
    ensureLength(out, t0 + length + tail);
    const std::size_t start = toSamples(t0), n = toSamples(length + tail);
    Svf filter;
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate;
        const double vib = 1 + 0.004 * std::sin(kTwoPi * 5.5 * t) * std::min(1.0, t / 0.15);
        // Phase is accumulated rather than computed as hz * t, so the moving pitch causes no
        // jumps. The vibrato is 0.4 % deep and grows over the first 150 ms.
        phase += hz * vib / kSampleRate;
        double env = std::min(1.0, t / 0.03);
        if (t > length) env *= std::max(0.0, 1 - (t - length) / tail);
        env *= 0.85 + 0.15 * std::exp(-t * 6);
        // The cutoff opens at 6 * hz + 400 and settles towards 2 * hz + 400, which gives the
        // bright bite at the start. For 523 Hz it goes from about 3540 to 1450 Hz.
        const double cutoff = hz * (2.0 + 4.0 * std::exp(-t * 5)) + 400;
        const double v = filter.stepLow(saw().at(phase), cutoff, 0.9);
        out[start + i] += static_cast<float>(amp * env * v);
    }
}

void pad(Samples& out, double t0, double hz, double amp, double length) {
    const double attack = 0.25, release = 0.45;
    ensureLength(out, t0 + length + release);
    const std::size_t start = toSamples(t0), n = toSamples(length + release);
    Svf filter;
    // The two saws run 0.3 % above and below the note and beat slowly, about 1.3 times a second at
    // 220 Hz. The offset of 0.37 keeps them from starting in step.
    double p1 = 0, p2 = 0.37;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate;
        p1 += hz * 1.003 / kSampleRate;
        p2 += hz * 0.997 / kSampleRate;
        double env = std::min(1.0, t / attack);
        if (t > length) env *= std::max(0.0, 1 - (t - length) / release);
        const double v = filter.stepLow(saw().at(p1) + saw().at(p2), hz * 2.2 + 300, 0.7);
        // The 0.5 makes up for adding two saws.
        out[start + i] += static_cast<float>(amp * env * v * 0.5);
    }
}

void hum(Samples& out, double t0, double hz, double amp, double length, double glideTo) {
    const double release = 0.08;
    ensureLength(out, t0 + length + release);
    const std::size_t start = toSamples(t0), n = toSamples(length + release);
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate;
        const double glide = std::min(1.0, t / std::max(length, 1e-3));
        // Squaring holds the pitch near `hz` at first and bends it late: halfway through the note
        // only a quarter of the glide is done. During the release it stays at `glideTo`.
        const double f = hz + (glideTo - hz) * glide * glide;
        phase += f * (1 + 0.012 * std::sin(kTwoPi * 6 * t)) / kSampleRate;
        double env = std::min(1.0, t / 0.04);
        if (t > length) env *= std::max(0.0, 1 - (t - length) / release);
        // Mostly fundamental, a little of the 2nd and 3rd: round, like a hummed "oh".
        const double v = std::sin(kTwoPi * phase) + 0.28 * std::sin(2 * kTwoPi * phase) +
                         0.08 * std::sin(3 * kTwoPi * phase);
        out[start + i] += static_cast<float>(amp * env * v);
    }
}

void softKick(Samples& out, double t0, double amp) {
    const double length = 0.25;
    ensureLength(out, t0 + length);
    const std::size_t start = toSamples(t0), n = toSamples(length);
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate;
        // The pitch drops from 138 Hz towards 48 Hz and is already near 52 Hz after 0.1 s; this
        // fall makes the thump.
        phase += (48 + 90 * std::exp(-t * 30)) / kSampleRate;
        const double env = std::exp(-t * 14) * std::min(1.0, t / 0.002);
        out[start + i] += static_cast<float>(amp * env * std::sin(kTwoPi * phase));
    }
}

void shaker(Samples& out, double t0, double amp, std::uint64_t seed) {
    const double length = 0.07;
    ensureLength(out, t0 + length);
    const std::size_t start = toSamples(t0), n = toSamples(length);
    Rng rng(seed);
    Svf filter;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate;
        const double env = std::min(1.0, t / 0.01) * std::exp(-t * 55);
        // Uses the band-pass output; 6500 Hz lies below the cap of 7350 Hz in Svf::step, so it
        // takes effect as written.
        out[start + i] += static_cast<float>(amp * env * filter.step(rng.noise(), 6500, 1.2));
    }
}

void clap(Samples& out, double t0, double amp, double tone, std::uint64_t seed) {
    const double length = 0.12;
    ensureLength(out, t0 + length);
    const std::size_t start = toSamples(t0), n = toSamples(length);
    Rng rng(seed);
    Svf filter;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate;
        // Two quick reflections of the hands, then the body of the clap.
        double env = std::exp(-t * 45);
        // The first 12 ms hold two 6 ms cycles, each 2 ms at full level and 4 ms at 0.45. The
        // level then returns to the plain decay.
        if (t < 0.012) env *= (std::fmod(t, 0.006) < 0.002) ? 1.0 : 0.45;
        out[start + i] += static_cast<float>(amp * env * filter.step(rng.noise(), tone, 1.6));
    }
}

void sweptNoise(Samples& out, double t0, double length, double hz0, double hz1, double q, double amp,
                double peakAt, std::uint64_t seed) {
    ensureLength(out, t0 + length);
    const std::size_t start = toSamples(t0), n = toSamples(length);
    Rng rng(seed);
    Svf filter;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = double(i) / n;
        // Moves by equal musical intervals in equal times: from 500 to 3200 Hz the midpoint is
        // about 1265 Hz, not 1850. Both ends must be above zero.
        const double hz = hz0 * std::pow(hz1 / hz0, x);
        // A smooth rise to the peak, then a smooth fall: no edges, so no clicks.
        const double env = x < peakAt ? std::sin(0.5 * std::numbers::pi * x / peakAt)
                                      : std::cos(0.5 * std::numbers::pi * (x - peakAt) / (1 - peakAt));
        // Squaring the quarter sine and cosine makes the slope zero at both ends and at the peak.
        out[start + i] += static_cast<float>(amp * env * env * filter.step(rng.noise(), hz, q));
    }
}

void lowPass(Samples& s, double hz) {
    // Two cascaded one-pole sections: gentle, never ringing.
    const double a = 1 - std::exp(-kTwoPi * hz / kSampleRate);
    double y1 = 0, y2 = 0;
    for (float& v : s) {
        y1 += a * (v - y1);
        y2 += a * (y1 - y2);
        v = static_cast<float>(y2);
    }
}

void highPass(Samples& s, double hz) {
    const double a = std::exp(-kTwoPi * hz / kSampleRate);
    double x1 = 0, y1 = 0;
    for (float& v : s) {
        const double y = a * (y1 + v - x1);
        // Must save the raw input before v is overwritten in place. The filter works on the change
        // between inputs, so a constant offset dies away.
        x1 = v;
        y1 = y;
        v = static_cast<float>(y);
    }
}

void room(Samples& s, double wet, double size, bool circular) {
    if (s.empty()) return;
    // Delay lengths in samples. They are unequal so that the echoes spread out instead of falling
    // together.
    const int combs[] = {1557, 1617, 1491, 1422};
    const int allpasses[] = {225, 556};
    // A size of 0.6 gives 0.772. The value must stay below 1 or the combs would grow instead of
    // dying away, which limits size to less than 2.5.
    const double feedback = 0.70 + 0.12 * size;
    const std::size_t n = s.size();
    // For a loop, run twice over the buffer and keep the second pass: its tails came from the end.
    const std::size_t passes = circular ? 2 : 1;
    // Kept apart from `s` because a circular run reads the dry input a second time. The length
    // never changes, so without `circular` any tail past the end is cut off.
    Samples result(n, 0.0f);
    std::vector<std::vector<double>> combLines;
    for (int c : combs) combLines.emplace_back(static_cast<std::size_t>(c * (0.6 + 0.4 * size)), 0.0);
    std::vector<std::vector<double>> apLines;
    for (int a : allpasses) apLines.emplace_back(static_cast<std::size_t>(a), 0.0);
    std::vector<std::size_t> combPos(combLines.size(), 0), apPos(apLines.size(), 0);
    std::vector<double> damp(combLines.size(), 0.0);
    for (std::size_t pass = 0; pass < passes; ++pass) {
        for (std::size_t i = 0; i < n; ++i) {
            const double in = s[i] * 0.25;
            double acc = 0;
            for (std::size_t c = 0; c < combLines.size(); ++c) {
                auto& line = combLines[c];
                const double y = line[combPos[c]];
                // A one-pole low-pass inside the loop: high tones lose more on each trip, as in a
                // furnished room.
                damp[c] = y * 0.6 + damp[c] * 0.4;
                line[combPos[c]] = in + damp[c] * feedback;
                combPos[c] = (combPos[c] + 1) % line.size();
                acc += y;
            }
            // The all-passes run in series, each feeding the next, and thicken the summed comb
            // echoes into a smoother tail.
            for (std::size_t a = 0; a < apLines.size(); ++a) {
                auto& line = apLines[a];
                const double buf = line[apPos[a]];
                const double y = -acc + buf;
                line[apPos[a]] = acc + buf * 0.5;
                apPos[a] = (apPos[a] + 1) % line.size();
                acc = y;
            }
            if (pass + 1 == passes) result[i] = static_cast<float>(acc);
        }
    }
    // The dry sound is lowered by only half of `wet`: at 0.3 the mix is 0.85 dry plus 0.3 room.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<float>(s[i] * (1 - wet * 0.5) + result[i] * wet);
}

void fadeIn(Samples& s, double seconds) {
    // Fades longer than the buffer shrink to fit it. An empty buffer or a zero time gives n = 0,
    // and the loop with its division is skipped.
    const std::size_t n = std::min(s.size(), toSamples(seconds));
    for (std::size_t i = 0; i < n; ++i) s[i] *= static_cast<float>(double(i) / n);
}

void fadeOut(Samples& s, double seconds) {
    const std::size_t n = std::min(s.size(), toSamples(seconds));
    // Counts back from the end, so the very last sample becomes exactly 0.
    for (std::size_t i = 0; i < n; ++i) s[s.size() - 1 - i] *= static_cast<float>(double(i) / n);
}

double peakOf(const Samples& s) {
    double p = 0;
    for (float v : s) p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}

void normalise(Samples& s, double peakDb) {
    const double p = peakOf(s);
    // A silent or empty buffer has peak 0 and is left as it is, since the gain would divide by it.
    if (p <= 0) return;
    const double g = std::pow(10.0, peakDb / 20.0) / p;
    for (float& v : s) v = static_cast<float>(v * g);
}

void trimSilence(Samples& s, double thresholdDb, double marginSeconds) {
    // Relative to the loudest sample: -42 dB is about 0.008 of the peak. In a silent buffer the
    // limit is 0, nothing falls below it, and nothing is cut.
    const double limit = peakOf(s) * std::pow(10.0, thresholdDb / 20.0);
    std::size_t first = 0, last = s.size();
    while (first < s.size() && std::fabs(s[first]) < limit) ++first;
    while (last > first && std::fabs(s[last - 1]) < limit) --last;
    const std::size_t margin = toSamples(marginSeconds);
    // The margin is clamped at both ends, so it never reaches outside the buffer.
    first = first > margin ? first - margin : 0;
    last = std::min(s.size(), last + margin);
    s = Samples(s.begin() + static_cast<std::ptrdiff_t>(first),
                s.begin() + static_cast<std::ptrdiff_t>(last));
}

void mixInto(Samples& dst, const Samples& src, double t0, double gain) {
    // t0 must not be negative, because toSamples converts to an unsigned count.
    const std::size_t start = toSamples(t0);
    if (dst.size() < start + src.size()) dst.resize(start + src.size(), 0.0f);
    for (std::size_t i = 0; i < src.size(); ++i) dst[start + i] += static_cast<float>(src[i] * gain);
}

}  // namespace assetgen
