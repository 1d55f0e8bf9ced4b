/*
 * Sums the voices into 32-bit totals and clips them once at the end, so loud voices can overlap
 * without wrapping. Calls from the game change a voice's state under the lock, and mix() moves the
 * same state on: position, passes left and fade progress. When the last pass ends mix() drops the
 * sound itself, and voice() then reports the voice as idle. Voice numbers start at 1; a number out
 * of range changes nothing.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

Mixer::Mixer(int voices) : voices_(std::size_t(std::max(voices, 0))) {}

void Mixer::play(int voice, std::shared_ptr<const Pcm> pcm, int loops, double fadeInMs, std::size_t atFrame) {
    if (!valid(voice)) return;
    std::lock_guard<std::mutex> hold(lock_);
    Voice& v = voices_[std::size_t(voice - 1)];
    // An empty sound is stored as none. This keeps the modulo below from dividing by zero, and
    // mix() from looping on runs of zero frames.
    v.pcm = pcm && pcm->frames() > 0 ? std::move(pcm) : nullptr;
    // Wraps a late start into the sound: frame 250 of a 100-frame sound starts at 50. mix() relies
    // on the position staying below the length.
    v.at = v.pcm ? atFrame % v.pcm->frames() : 0;
    v.loopsLeft = loops < 0 ? -1 : loops;
    v.paused = false;
    // The cap keeps the rounded product in range; 500 ms becomes 22050 frames.
    v.fadeFrames = fadeInMs > 0 ? std::size_t(std::llround(std::min(fadeInMs, 1e9) * kMixRate / 1000)) : 0;
    v.fadeDone = 0;
}

void Mixer::halt(int voice) {
    if (!valid(voice)) return;
    std::lock_guard<std::mutex> hold(lock_);
    voices_[std::size_t(voice - 1)].pcm.reset();
}

void Mixer::pause(int voice) {
    if (!valid(voice)) return;
    std::lock_guard<std::mutex> hold(lock_);
    Voice& v = voices_[std::size_t(voice - 1)];
    if (v.pcm) v.paused = true;
}

void Mixer::resume(int voice) {
    if (!valid(voice)) return;
    std::lock_guard<std::mutex> hold(lock_);
    voices_[std::size_t(voice - 1)].paused = false;
}

void Mixer::setVolume(int voice, double volume) {
    if (!valid(voice)) return;
    std::lock_guard<std::mutex> hold(lock_);
    // Written so that NaN, which fails the comparison, gives silence.
    voices_[std::size_t(voice - 1)].volume = volume > 0 ? std::min(volume, 1.0) : 0.0;
}

MixerVoice Mixer::voice(int voice) const {
    if (!valid(voice)) return {};
    std::lock_guard<std::mutex> hold(lock_);
    const Voice& v = voices_[std::size_t(voice - 1)];
    const bool on = v.pcm != nullptr;
    return {on, on && v.paused, on && v.fadeDone < v.fadeFrames, v.volume};
}

void Mixer::mix(std::int16_t* out, int frames) {
    if (frames <= 0) return;
    std::lock_guard<std::mutex> hold(lock_);
    sum_.assign(std::size_t(frames) * 2, 0);
    for (Voice& v : voices_) {
        if (!v.pcm || v.paused) continue;
        const Pcm& pcm = *v.pcm;
        const std::size_t length = pcm.frames();
        const bool stereo = pcm.channels == 2;
        const std::int16_t* s = pcm.samples.data();
        for (int f = 0; f < frames;) {
            // Unity gain as 65536, so that a block is integer work; the fade is linear.
            std::int64_t gain = std::llround(v.volume * 65536);
            // Halfway through a 22050-frame fade at full volume the gain is 65536 * 11025 / 22050
            // = 32768, half amplitude. The first frame is silent.
            if (v.fadeDone < v.fadeFrames)
                gain = gain * std::int64_t(v.fadeDone) / std::int64_t(v.fadeFrames);
            // A run ends with the block or the sound, whichever comes first, so a short loop can
            // wrap several times in one block.
            const std::size_t run = std::min<std::size_t>(std::size_t(frames - f), length - v.at);
            // Within a fade the gain moves every frame; outside it, a whole run shares one.
            const std::size_t step = v.fadeDone < v.fadeFrames ? 1 : run;
            for (std::size_t i = 0; i < step; ++i) {
                const std::size_t k = v.at + i;
                const std::int64_t l = stereo ? s[k * 2] : s[k], r = stereo ? s[k * 2 + 1] : s[k];
                // The product can reach 2^31 in magnitude, hence the 64-bit operands.
                sum_[std::size_t(f + int(i)) * 2] += std::int32_t(l * gain >> 16);
                sum_[std::size_t(f + int(i)) * 2 + 1] += std::int32_t(r * gain >> 16);
            }
            f += int(step);
            v.at += step;
            if (v.fadeDone < v.fadeFrames) v.fadeDone += step;
            if (v.at < length) continue;
            v.at = 0;
            // Zero means the pass just finished was the last, so loops = 2 plays three passes. A
            // count of -1 is never lowered.
            if (v.loopsLeft == 0) {
                v.pcm.reset();
                break;
            }
            if (v.loopsLeft > 0) --v.loopsLeft;
        }
    }
    for (std::size_t i = 0; i < sum_.size(); ++i) out[i] = std::int16_t(std::clamp(sum_[i], -32768, 32767));
}

void Mixer::callback(void* self, std::uint8_t* stream, int bytes) {
    // One stereo frame of 16-bit samples is four bytes.
    static_cast<Mixer*>(self)->mix(reinterpret_cast<std::int16_t*>(stream), bytes / 4);
}

}  // namespace engine
