#include "sounds.h"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "l10n.h"
#include "speech.h"

namespace assetgen {

namespace {

constexpr double kPeakDb = -3.0;  // leaves room for the encoder's overshoot

void finish(Samples& s, double tailFade = 0.02) {
    fadeOut(s, tailFade);
    normalise(s, kPeakDb);
}

}  // namespace

Samples makeClick() {
    // A soft wooden "tock": a quickly falling sine with a tiny filtered tap on top.
    Samples s;
    addPartials(s, 0, 880, 0.9, {{1, 1.0, 0.07}, {2.3, 0.25, 0.03}}, 0.001, 0.12);
    sweptNoise(s, 0, 0.012, 2500, 1800, 2.0, 0.25, 0.2, 11);
    lowPass(s, 6000);
    finish(s, 0.01);
    return s;
}

Samples makePop() {
    // A bubble: a short sine whose pitch jumps up as it bursts.
    Samples s;
    ensureLength(s, 0.16);
    double phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kSampleRate;
        const double hz = 380 + 1500 * (1 - std::exp(-t * 45));
        phase += hz / kSampleRate;
        const double env = std::min(1.0, t / 0.003) * std::exp(-t * 32);
        s[i] = static_cast<float>(env * std::sin(2 * std::numbers::pi * phase));
    }
    finish(s, 0.02);
    return s;
}

Samples makeWrong() {
    // "Uh-oh": two round, hummed notes falling a minor third, slow and gentle, never a buzzer.
    Samples s;
    hum(s, 0.0, midiHz(67), 0.5, 0.18, midiHz(67.2));
    hum(s, 0.26, midiHz(64), 0.55, 0.34, midiHz(63.2));
    lowPass(s, 2500);
    room(s, 0.25, 0.4, false);
    finish(s, 0.05);
    return s;
}

Samples makePageTurn() {
    // A swoosh: filtered noise sweeping up and fading, like a page in the air.
    Samples s;
    sweptNoise(s, 0, 0.42, 500, 3200, 1.4, 1.0, 0.45, 21);
    sweptNoise(s, 0.02, 0.36, 900, 5200, 2.5, 0.35, 0.5, 22);
    lowPass(s, 8000);
    finish(s, 0.03);
    return s;
}

Samples makeApplause() {
    // A small crowd: many claps at fixed pseudo-random moments, swelling then thinning out.
    Samples s;
    Rng rng(2024);
    const double length = 1.9;
    for (int hands = 0; hands < 14; ++hands) {
        const double tone = rng.range(900, 2600);
        const double rate = rng.range(0.16, 0.24);  // seconds between this person's claps
        for (double t = rng.range(0, 0.12); t < length - 0.25; t += rate * rng.range(0.85, 1.15)) {
            const double swell = t < 0.15 ? t / 0.15 : t > 1.1 ? std::max(0.0, 1 - (t - 1.1) / 0.6) : 1.0;
            clap(s, t, 0.5 * swell * rng.range(0.6, 1.0), tone * rng.range(0.9, 1.1),
                 static_cast<std::uint64_t>(hands * 1000 + t * 1000));
        }
    }
    highPass(s, 300);
    room(s, 0.35, 0.6, false);
    ensureLength(s, length);
    s.resize(toSamples(length));
    finish(s, 0.2);
    return s;
}

Samples makeFanfare() {
    // Ta-ta-ta-taaa: a bright brass call over a major chord.
    Samples s;
    const double beat = 0.12;
    const int notes[] = {67, 72, 76};
    for (int i = 0; i < 3; ++i) brass(s, i * beat, midiHz(notes[i]), 0.35, beat * 0.8);
    for (int n : {72, 76, 79, 84}) brass(s, 3 * beat, midiHz(n), 0.22, 0.75);
    glock(s, 3 * beat, midiHz(96), 0.18, 0.8);
    room(s, 0.3, 0.6, false);
    finish(s, 0.1);
    return s;
}

Samples makeChime(int index) {
    Samples s;
    switch (index) {
        case 1:  // bell arpeggio up a major chord
            for (int i = 0; i < 3; ++i) bell(s, i * 0.09, midiHz(84 + std::array{0, 4, 7}[i]), 0.4, 0.9);
            break;
        case 2:  // marimba hop: low, high, higher
            for (int i = 0; i < 3; ++i) marimba(s, i * 0.08, midiHz(72 + std::array{0, 7, 12}[i]), 0.5);
            break;
        case 3:  // a glittering pentatonic run
            for (int i = 0; i < 5; ++i)
                glock(s, i * 0.055, midiHz(84 + std::array{0, 2, 4, 7, 9}[i]), 0.3, 0.6);
            break;
        case 4:  // "ding-ding": a fourth up
            bell(s, 0.0, midiHz(79), 0.5, 1.0);
            bell(s, 0.14, midiHz(84), 0.5, 1.1);
            break;
        case 5:  // a plucked chord, strummed upwards
            for (int i = 0; i < 4; ++i) {
                pluck(s, i * 0.045, midiHz(64 + std::array{0, 4, 7, 12}[i]), 0.45, 0.9, 0.6, 50 + i);
            }
            break;
        case 6:  // kalimba tune
            for (int i = 0; i < 4; ++i) kalimba(s, i * 0.1, midiHz(74 + std::array{0, 4, 7, 11}[i]), 0.45);
            break;
        default:  // a rising sparkle that lands on a bright chord
            for (int i = 0; i < 7; ++i) glock(s, i * 0.03, midiHz(79 + 2 * i), 0.14, 0.35);
            for (int n : {91, 95, 98}) bell(s, 0.24, midiHz(n), 0.25, 0.8);
            break;
    }
    room(s, 0.3, 0.5, false);
    finish(s, 0.05);
    return s;
}

const std::vector<std::string>& praisePhrases() {
    static const std::vector<std::string> phrases = {"Good job!", "Great!", "Very good!", "You did it!"};
    return phrases;
}

namespace {

// A language whose catalogue names no voice of its own keeps the English words.
struct PraiseBook {
    std::string voice;
    std::vector<std::string> phrases;
    std::string lang;  // whose words they are
};

PraiseBook praiseBook(const std::string& lang) {
    PraiseBook b{translate(lang, "en-us+f3"), {}, lang};
    if (b.voice == "en-us+f3") b.lang = "en";
    for (const auto& p : praisePhrases()) b.phrases.push_back(translate(b.lang, p.c_str()));
    return b;
}

}  // namespace

void speakPraiseAhead(bool languagesToo) {
    // English first, then every language in one order, so that each build says each phrase
    // the same way.
    speakFromBook(praiseBook("en").voice, praiseBook("en").phrases, praisePhrases().front());
    if (!languagesToo) return;
    for (const auto& l : languages()) {
        const PraiseBook b = praiseBook(l);
        speakFromBook(b.voice, b.phrases, b.phrases.front());
    }
}

Samples makePraise(const std::string& lang, const std::string& phrase) {
    const PraiseBook book = praiseBook(lang);
    Samples voice = speakFromBook(book.voice, book.phrases, translate(book.lang, phrase.c_str()));
    // A soft sparkle right after the words makes the praise sound happy without covering it.
    Samples sparkle;
    for (int i = 0; i < 3; ++i) glock(sparkle, i * 0.06, midiHz(88 + std::array{0, 4, 7}[i]), 0.1, 0.5);
    Samples s = voice;
    mixInto(s, sparkle, static_cast<double>(voice.size()) / kSampleRate - 0.12, 1.0);
    finish(s, 0.05);
    return s;
}

}  // namespace assetgen
