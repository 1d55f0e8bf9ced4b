#include "speech.h"

#include <espeak-ng/speak_lib.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace assetgen {

namespace {

std::mutex& engineMutex() {
    static std::mutex m;
    return m;
}

// The engine delivers speech in chunks; user_data is the vector speakLocked gave to espeak_Synth,
// so they are appended there in order. Returning 0 lets synthesis go on.
int synthCallback(short* wav, int count, espeak_EVENT* events) {
    if (wav == nullptr || count <= 0) return 0;
    auto* sink = static_cast<std::vector<short>*>(events->user_data);
    sink->insert(sink->end(), wav, wav + count);
    return 0;
}

// Windowed-sinc upsampling to the game's rate; espeak-ng speaks at 22.05 kHz.
Samples resample(const std::vector<short>& in, int fromRate) {
    const double ratio = double(kSampleRate) / fromRate;
    const std::size_t outN = static_cast<std::size_t>(in.size() * ratio);
    Samples out(outN);
    const int half = 24;
    for (std::size_t i = 0; i < outN; ++i) {
        const double src = i / ratio;
        const long centre = static_cast<long>(std::floor(src));
        double acc = 0;
        for (long k = centre - half + 1; k <= centre + half; ++k) {
            if (k < 0 || k >= static_cast<long>(in.size())) continue;
            const double x = src - k;
            const double sinc = x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
            // Falls from 1 at x = 0 to 0 at 24 input samples away, so the shortened sinc ends
            // without a step.
            const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * x / half);
            acc += in[static_cast<std::size_t>(k)] / 32768.0 * sinc * window;
        }
        out[i] = static_cast<float>(acc);
    }
    return out;
}

// Only ever called with the engine's mutex held.
Samples speakLocked(const std::string& voice, const std::string& phrase) {
    std::vector<short> pcm;
    // The engine is set up once per process: it does not survive being restarted.
    static const int rate = [] {
        const int r = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (r > 0) espeak_SetSynthCallback(synthCallback);
        return r;
    }();
    if (rate <= 0) throw std::runtime_error("espeak-ng could not start (is espeak-ng-data installed?)");
    if (espeak_SetVoiceByName(voice.c_str()) != EE_OK) throw std::runtime_error("espeak-ng: no voice " + voice);
    espeak_SetParameter(espeakRATE, 128, 0);
    espeak_SetParameter(espeakPITCH, 72, 0);
    espeak_SetParameter(espeakRANGE, 85, 0);
    espeak_SetParameter(espeakVOLUME, 100, 0);
    // The voice's breath is noise from the C library's rand(), whose one sequence every thread
    // of the process shares: each phrase starts it afresh. (No other thread may draw from it
    // meanwhile: the praise is spoken before the workers start, see speakPraiseAhead.)
    std::srand(1);
    // In synchronous mode the call returns when the phrase is fully spoken.
    const espeak_ERROR err =
        espeak_Synth(phrase.c_str(), phrase.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &pcm);
    if (err != EE_OK) throw std::runtime_error("espeak-ng could not speak \"" + phrase + "\"");
    if (pcm.empty()) throw std::runtime_error("espeak-ng produced no sound for \"" + phrase + "\"");
    Samples s = resample(pcm, rate);
    // The voice's top end is buzzy; a gentle roll-off and a low cut make it warmer and cleaner.
    lowPass(s, 7500);
    highPass(s, 90);
    trimSilence(s, -42, 0.015);
    fadeIn(s, 0.01);
    fadeOut(s, 0.03);
    normalise(s, -3);
    return s;
}

}  // namespace

Samples speakFromBook(const std::string& voice, const std::vector<std::string>& book, const std::string& phrase) {
    std::lock_guard<std::mutex> lock(engineMutex());
    static std::map<std::pair<std::string, std::vector<std::string>>, std::map<std::string, Samples>> spoken;
    auto it = spoken.find({voice, book});
    if (it == spoken.end()) {
        std::map<std::string, Samples> voices;
        for (const std::string& p : book) voices[p] = speakLocked(voice, p);
        it = spoken.emplace(std::pair{voice, book}, std::move(voices)).first;
    }
    auto found = it->second.find(phrase);
    if (found == it->second.end()) throw std::runtime_error("\"" + phrase + "\" is not in the phrase book");
    return found->second;
}

}  // namespace assetgen
