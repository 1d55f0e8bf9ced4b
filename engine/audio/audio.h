#pragma once

// Sound effects and background music for the game.
//
// The channel bookkeeping below is ours, driven by the game clock: a headless
// run and a run with a sound card see exactly the same channel states, frame
// for frame. With a device, our Mixer mirrors every change on the same
// channel number and SDL's audio thread plays what it mixes.
//
// Call everything from the frame loop. A device is opened through SDL's
// audio subsystem, so keep one Audio with a device alive at a time.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/mixer.h"

namespace engine {

// A loaded sound or stream. Default-constructed = no sound. A handle goes
// stale when released; stale handles are ignored everywhere.
struct SoundHandle {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;  // 0 never names a loaded sound
    friend bool operator==(const SoundHandle&, const SoundHandle&) = default;
};

struct PlayOptions {
    int channel = 0;      // 0 = lowest free channel, 1..channelCount() = that one
    int loops = 0;        // extra repeats: 0 plays once, -1 loops until stopped
    double fadeInMs = 0;  // fade-in from silence, 0 = start at full volume
};

// One entry per successful play(), for the automation interface ("sounds").
struct StartedSound {
    std::string file;  // as passed to loadSound/loadStream
    int channel = 0;
    int loops = 0;
    double fadeInMs = 0;
    friend bool operator==(const StartedSound&, const StartedSound&) = default;
};

// What a channel is doing now, for the automation interface ("music").
// playing and paused never both hold; a channel with neither is free.
struct ChannelState {
    bool playing = false;
    bool paused = false;
    double volume = 0;  // 0..1
    std::string file;   // empty when free
};

class Audio {
  public:
    enum class Backend {
        Device,    // real sound card; runs silent (logging why) if none opens
        Headless,  // never opens a sound card, never makes a sound
    };

    static constexpr int kChannels = 32;
    // started-list entries kept when nobody drains it; the oldest go first
    static constexpr std::size_t kStartedLimit = 1024;

    // Files are named relative to assetRoot. `now` is the game clock in ms.
    // `log` receives one line per problem (missing files, no device).
    Audio(Backend backend, std::filesystem::path assetRoot, std::function<double()> now,
          std::function<void(const std::string&)> log);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // A short effect. A file that is missing or won't decode logs one line and
    // yields a valid handle that plays silently with length 0.
    SoundHandle loadSound(const std::string& file);
    // The background music. Decoded whole like an effect (a minute of mono
    // is ~5 MB), so it plays, loops and pauses on an ordinary channel; but
    // not at once: finishLoading() or the first call that needs its length
    // decodes it, so that the start need not wait for it. Played endlessly
    // before then, its channel plays (pauses, takes volumes) as usual and the
    // sound card joins in when the decode is done.
    SoundHandle loadStream(const std::string& file);
    // Decodes the streams loaded since the last call (the runtime calls it
    // once a frame, from the second frame on).
    void finishLoading();

    // Returns the channel used, or 0 when nothing started: stale handle, bad
    // channel number, or every channel busy. Playing on a given channel
    // replaces whatever it had, paused or not.
    int play(SoundHandle sound, PlayOptions options = {});
    void stop(int channel);
    void pause(int channel);   // only a playing channel
    void resume(int channel);  // only a paused channel
    bool isChannelPlaying(int channel) const;
    bool isChannelPaused(int channel) const;

    // Per channel, kept across plays on it; clamped to 0..1, starts at 1.
    void setVolume(double volume, int channel);
    double getVolume(int channel) const;

    // Stops every channel playing the sound, then frees it. Stale or
    // default handles are ignored.
    void dispose(SoundHandle sound);
    bool isLoaded(SoundHandle sound) const;
    std::size_t loadedCount() const;
    // Length of one pass in ms; 0 for silent or stale handles.
    double durationMs(SoundHandle sound);

    // Once per frame: retires channels whose sound has ended. Queries and play()
    // already judge by the clock, so a channel reads free the moment its
    // sound ends, whether or not update() ran since.
    void update();

    // Everything started since the previous call, oldest first.
    std::vector<StartedSound> drainStarted();
    ChannelState channelState(int channel) const;
    int channelCount() const { return kChannels; }

    // True when no sound card plays (headless, or the device failed to open).
    bool silent() const { return device_ == 0; }
    // What the sound card's mixer holds on a channel; all false when silent.
    MixerVoice deviceVoice(int channel) const;

  private:
    struct Sound {
        std::uint32_t generation = 1;
        bool loaded = false;
        std::string file;
        double durationMs = 0;
        std::shared_ptr<const Pcm> pcm;  // only with a device
        bool pending = false;            // a stream not decoded yet
    };

    enum class Run { Free, Playing, Paused };
    struct Channel {
        Run run = Run::Free;
        SoundHandle sound;
        std::string file;
        int loops = 0;
        double lengthMs = 0;  // one pass
        double startMs = 0;
        double pausedAtMs = 0;
        double pausedForMs = 0;  // earlier pauses, so they don't count
        double volume = 1;
        bool startPending = false;  // started before its stream was decoded
        double fadeInMs = 0;
    };

    void openDevice();
    SoundHandle load(const std::string& file, bool defer = false);
    void decode(Sound& sound);
    void settle(SoundHandle handle);
    Sound* find(SoundHandle sound);
    const Sound* find(SoundHandle sound) const;
    bool ended(const Channel& channel, double now) const;
    Run runOf(int channel, double now) const;
    bool validChannel(int channel) const;
    void release(int channel);
    void say(const std::string& line) const;

    std::filesystem::path root_;
    std::function<double()> now_;
    std::function<void(const std::string&)> log_;
    std::unique_ptr<Mixer> mixer_;  // only with a device
    std::uint32_t device_ = 0;      // SDL's audio device, 0 when silent
    std::vector<Sound> sounds_;
    std::vector<std::uint32_t> freeSlots_;
    std::size_t loaded_ = 0;
    std::size_t pending_ = 0;  // streams waiting for finishLoading()
    std::vector<Channel> channels_;
    std::vector<StartedSound> started_;
};

}  // namespace engine
