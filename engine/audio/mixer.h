// The sound card's side of the audio: numbered voices, each playing one decoded sound a
// number of times or for ever, with its own volume, a fade-in and a pause, mixed into
// 16-bit stereo. mix() runs on SDL's audio thread and everything else on the game's, so
// the voices sit behind one lock; the lock is held only to change a voice or mix a block.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/sound_file.h"

namespace engine {

// What a voice is doing, as the mixer sees it.
struct MixerVoice {
    bool playing = false;  // holds a sound, paused or not
    bool paused = false;
    bool fading = false;  // still inside its fade-in
    double volume = 1;
};

class Mixer {
  public:
    explicit Mixer(int voices);

    // Starts `pcm` on the voice, replacing what it had: `loops` extra passes (-1: for ever),
    // fading in over fadeInMs from `atFrame` frames into the sound (an endless sound's
    // start that came late). The voice's volume is kept.
    void play(int voice, std::shared_ptr<const Pcm> pcm, int loops, double fadeInMs, std::size_t atFrame = 0);
    void halt(int voice);
    void pause(int voice);
    void resume(int voice);
    void setVolume(int voice, double volume);
    MixerVoice voice(int voice) const;

    // Fills `frames` stereo frames of `out` with every playing voice, mixed and clipped.
    void mix(std::int16_t* out, int frames);
    // SDL's audio callback: `self` is the Mixer.
    static void callback(void* self, std::uint8_t* stream, int bytes);

  private:
    struct Voice {
        std::shared_ptr<const Pcm> pcm;
        std::size_t at = 0;  // next frame
        int loopsLeft = 0;   // -1: for ever
        bool paused = false;
        double volume = 1;
        std::size_t fadeFrames = 0, fadeDone = 0;
    };
    bool valid(int voice) const { return voice >= 1 && voice <= int(voices_.size()); }

    mutable std::mutex lock_;
    std::vector<Voice> voices_;
    std::vector<std::int32_t> sum_;
};

}  // namespace engine
