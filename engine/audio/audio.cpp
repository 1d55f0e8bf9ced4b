#include "engine/audio/audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <system_error>
#include <utility>

namespace engine {
namespace {

constexpr int kRate = 44100;
constexpr int kBufferFrames = 1024;  // ~23 ms: taps on a button should feel instant

std::string sdlError() {
    const char* error = SDL_GetError();
    return error && *error ? error : "unknown error";
}

}  // namespace

void Audio::ChunkDeleter::operator()(Mix_Chunk* chunk) const {
    Mix_FreeChunk(chunk);
}

Audio::Audio(Backend backend, std::filesystem::path assetRoot, std::function<double()> now,
             std::function<void(const std::string&)> log)
    : root_(std::move(assetRoot)), now_(std::move(now)), log_(std::move(log)), channels_(kChannels) {
    if (!now_) now_ = [] { return static_cast<double>(SDL_GetTicks64()); };
    if (backend == Backend::Device) {
        openDevice();
    } else if (std::string why = openDecoder(); !why.empty()) {
        say("audio: cannot measure sound lengths (" + why + "), every sound counts as length 0");
    }
}

Audio::~Audio() {
    if (device_) {
        for (int ch = 1; ch <= kChannels; ++ch) Mix_HaltChannel(ch - 1);
    }
    sounds_.clear();  // chunks must go while the mixer is still open
    if (ownMixer_) Mix_CloseAudio();
    if (ownSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Audio::openDevice() {
    std::string why;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        why = sdlError();
    } else if (Mix_OpenAudio(kRate, MIX_DEFAULT_FORMAT, 2, kBufferFrames) < 0) {
        why = sdlError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else {
        ownSubsystem_ = ownMixer_ = device_ = decoder_ = true;
        Mix_AllocateChannels(kChannels);
        Mix_Volume(-1, MIX_MAX_VOLUME);
        // SDL_mixer marks a paused channel with SDL's tick count, so a pause
        // during tick 0 (SDL's clock starts at init) would not take.
        while (SDL_GetTicks() == 0) SDL_Delay(1);
        return;
    }
    // Silent from here on, but the channel clock still needs real lengths.
    std::string line = "audio: no sound device (" + why + "), running silent";
    if (std::string undecodable = openDecoder(); !undecodable.empty()) {
        line += "; sound lengths unknown (" + undecodable + ")";
    }
    say(line);
}

// Opens SDL_mixer on SDL's "dummy" driver: it accepts any format, needs no
// hardware and outputs nothing, yet lets Mix_LoadWAV decode files exactly as
// a real device would, so silent runs get the same lengths.
std::string Audio::openDecoder() {
    if (Mix_QuerySpec(nullptr, nullptr, nullptr) != 0) {
        // Someone else's mixer is open; decoding through it makes no sound.
        decoder_ = true;
        return {};
    }
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) {
        const char* driver = SDL_GetCurrentAudioDriver();
        if (!driver || std::string(driver) != "dummy") {
            return std::string("SDL audio already runs on driver '") + (driver ? driver : "?") +
                   "', which could make sound";
        }
    }

    // Force the driver for this one initialisation only, whatever
    // SDL_AUDIODRIVER says, then hand the hint back.
    std::optional<std::string> setByCode;
    const char* env = SDL_getenv(SDL_HINT_AUDIODRIVER);
    if (const char* hint = SDL_GetHint(SDL_HINT_AUDIODRIVER); hint && (!env || std::string(hint) != env)) {
        setByCode = hint;
    }
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const int initialised = SDL_InitSubSystem(SDL_INIT_AUDIO);
    std::string why = initialised < 0 ? sdlError() : std::string();
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (setByCode) SDL_SetHint(SDL_HINT_AUDIODRIVER, setByCode->c_str());
    if (initialised < 0) return why;

    if (Mix_OpenAudio(kRate, MIX_DEFAULT_FORMAT, 2, kBufferFrames) < 0) {
        why = sdlError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return why;
    }
    ownSubsystem_ = ownMixer_ = decoder_ = true;
    return {};
}

SoundHandle Audio::loadSound(const std::string& file) {
    return load(file);
}

// Same path as effects on purpose (see the header), decoded later.
SoundHandle Audio::loadStream(const std::string& file) {
    return load(file, true);
}

SoundHandle Audio::load(const std::string& file, bool defer) {
    const std::filesystem::path path = root_ / file;
    std::error_code ec;
    const bool found = std::filesystem::is_regular_file(path, ec);
    if (!found) {
        // Checked here because SDL's own message for it is unhelpful.
        say("audio: cannot load " + file + " (not found at " + path.string() + "), it will play silently");
    }

    std::uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(sounds_.size());
        sounds_.emplace_back();
    }
    Sound& sound = sounds_[slot];
    sound.loaded = true;
    sound.file = file;
    sound.durationMs = 0;
    sound.chunk.reset();
    sound.pending = false;
    ++loaded_;
    // Without a decoder, lengths are unknown; that was logged once at start-up.
    if (found && decoder_) {
        if (defer) {
            sound.pending = true;
            ++pending_;
        } else {
            decode(sound);
        }
    }
    return {slot, sound.generation};
}

void Audio::decode(Sound& sound) {
    const std::filesystem::path path = root_ / sound.file;
    Mix_Chunk* raw = Mix_LoadWAV(path.string().c_str());
    if (!raw) {
        say("audio: cannot load " + sound.file + " (" + sdlError() + "), it will play silently");
        return;
    }
    ChunkPtr chunk(raw);
    int rate = 0;
    int outChannels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &outChannels);
    const Uint32 frameBytes = SDL_AUDIO_BITSIZE(format) / 8 * static_cast<Uint32>(outChannels);
    const Uint32 frames = frameBytes ? chunk->alen / frameBytes : 0;
    if (rate > 0) sound.durationMs = frames * 1000.0 / rate;
    // The mixer refuses empty chunks; without a device there is nothing to keep.
    if (device_ && frames > 0) sound.chunk = std::move(chunk);
}

// Decodes a stream that was left for later, and starts on the sound card the channels
// that were started on it meanwhile, where they now are.
void Audio::settle(SoundHandle handle) {
    Sound* sound = find(handle);
    if (!sound || !sound->pending) return;
    sound->pending = false;
    --pending_;
    decode(*sound);
    const double now = now_();
    for (int ch = 1; ch <= kChannels; ++ch) {
        Channel& c = channels_[ch - 1];
        if (!c.startPending || !(c.sound == handle)) continue;
        c.startPending = false;
        c.lengthMs = sound->durationMs;
        if (!device_ || !sound->chunk || c.run == Run::Free) continue;
        const double gone = (c.run == Run::Paused ? c.pausedAtMs : now) - c.startMs - c.pausedForMs;
        const double fade = c.fadeInMs - std::max(gone, 0.0);
        const int rc = fade >= 1 ? Mix_FadeInChannel(ch - 1, sound->chunk.get(), c.loops,
                                                     static_cast<int>(std::lround(fade)))
                                 : Mix_PlayChannel(ch - 1, sound->chunk.get(), c.loops);
        if (rc < 0) say("audio: device refused " + sound->file + " (" + sdlError() + ")");
        else if (c.run == Run::Paused) Mix_Pause(ch - 1);
    }
}

void Audio::finishLoading() {
    for (std::uint32_t slot = 0; pending_ > 0 && slot < sounds_.size(); ++slot)
        if (sounds_[slot].pending) settle({slot, sounds_[slot].generation});
}

Audio::Sound* Audio::find(SoundHandle handle) {
    return const_cast<Sound*>(std::as_const(*this).find(handle));
}

const Audio::Sound* Audio::find(SoundHandle handle) const {
    if (handle.slot >= sounds_.size()) return nullptr;
    const Sound& sound = sounds_[handle.slot];
    return sound.loaded && sound.generation == handle.generation ? &sound : nullptr;
}

bool Audio::ended(const Channel& channel, double now) const {
    if (channel.run != Run::Playing || channel.loops < 0) return false;
    const double played = now - channel.startMs - channel.pausedForMs;
    return played >= channel.lengthMs * (channel.loops + 1.0);
}

Audio::Run Audio::runOf(int channel, double now) const {
    const Channel& c = channels_[channel - 1];
    return ended(c, now) ? Run::Free : c.run;
}

bool Audio::validChannel(int channel) const {
    return channel >= 1 && channel <= kChannels;
}

void Audio::release(int channel) {
    Channel& c = channels_[channel - 1];
    c.run = Run::Free;
    c.sound = {};
    c.file.clear();
    c.startPending = false;
}

int Audio::play(SoundHandle handle, PlayOptions options) {
    // A stream played a set number of times needs its length now; played endlessly, it
    // can wait for its decode.
    if (options.loops >= 0) settle(handle);
    const Sound* sound = find(handle);
    if (!sound) return 0;
    const double now = now_();
    int ch = options.channel;
    if (ch == 0) {
        for (int i = 1; i <= kChannels && ch == 0; ++i) {
            if (runOf(i, now) == Run::Free) ch = i;
        }
        if (ch == 0) return 0;
    } else if (!validChannel(ch)) {
        return 0;
    }
    const int loops = options.loops < 0 ? -1 : options.loops;
    const double fadeMs = options.fadeInMs > 0 ? std::min(options.fadeInMs, 1e9) : 0.0;

    Channel& c = channels_[ch - 1];
    c.run = Run::Playing;
    c.sound = handle;
    c.file = sound->file;
    c.loops = loops;
    c.lengthMs = sound->durationMs;
    c.startMs = now;
    c.pausedForMs = 0;
    c.startPending = sound->pending;
    c.fadeInMs = fadeMs;

    if (device_) {
        if (sound->pending) {
            Mix_HaltChannel(ch - 1);  // what was there stops now; the stream joins when decoded
        } else if (sound->chunk) {
            const int rc = fadeMs > 0 ? Mix_FadeInChannel(ch - 1, sound->chunk.get(), loops,
                                                          static_cast<int>(std::lround(fadeMs)))
                                      : Mix_PlayChannel(ch - 1, sound->chunk.get(), loops);
            if (rc < 0) say("audio: device refused " + sound->file + " (" + sdlError() + ")");
        } else {
            Mix_HaltChannel(ch - 1);  // a silent sound still replaces what was there
        }
    }

    if (started_.size() >= kStartedLimit) started_.erase(started_.begin());
    started_.push_back({sound->file, ch, loops, fadeMs});
    return ch;
}

void Audio::stop(int channel) {
    if (!validChannel(channel)) return;
    // Halt the device even if our clock says the sound is over: its tail may still ring.
    if (device_) {
        Mix_HaltChannel(channel - 1);
        syncVolume(channel);  // halting a fade puts back the volume from before it
    }
    release(channel);
}

// SDL_mixer ends a fade-in by restoring the volume the channel had when it
// started, dropping any setVolume() made meanwhile; ours is the one that counts.
void Audio::syncVolume(int channel) {
    const int wanted = static_cast<int>(std::lround(channels_[channel - 1].volume * MIX_MAX_VOLUME));
    if (Mix_FadingChannel(channel - 1) == MIX_NO_FADING && Mix_Volume(channel - 1, -1) != wanted) {
        Mix_Volume(channel - 1, wanted);
    }
}

void Audio::pause(int channel) {
    if (!validChannel(channel)) return;
    const double now = now_();
    if (runOf(channel, now) != Run::Playing) return;
    Channel& c = channels_[channel - 1];
    c.run = Run::Paused;
    c.pausedAtMs = now;
    if (device_) Mix_Pause(channel - 1);
}

void Audio::resume(int channel) {
    if (!validChannel(channel)) return;
    Channel& c = channels_[channel - 1];
    if (c.run != Run::Paused) return;
    c.pausedForMs += now_() - c.pausedAtMs;
    c.run = Run::Playing;
    if (device_) Mix_Resume(channel - 1);
}

bool Audio::isChannelPlaying(int channel) const {
    return validChannel(channel) && runOf(channel, now_()) == Run::Playing;
}

bool Audio::isChannelPaused(int channel) const {
    return validChannel(channel) && runOf(channel, now_()) == Run::Paused;
}

void Audio::setVolume(double volume, int channel) {
    if (!validChannel(channel)) return;
    volume = volume > 0 ? std::min(volume, 1.0) : 0.0;  // NaN lands on 0
    channels_[channel - 1].volume = volume;
    if (device_) Mix_Volume(channel - 1, static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)));
}

double Audio::getVolume(int channel) const {
    return validChannel(channel) ? channels_[channel - 1].volume : 0.0;
}

void Audio::dispose(SoundHandle handle) {
    Sound* sound = find(handle);
    if (!sound) return;
    for (int ch = 1; ch <= kChannels; ++ch) {
        if (channels_[ch - 1].run != Run::Free && channels_[ch - 1].sound == handle) stop(ch);
    }
    sound->chunk.reset();
    if (sound->pending) --pending_;
    sound->pending = false;
    sound->loaded = false;
    sound->file.clear();
    if (++sound->generation == 0) sound->generation = 1;
    freeSlots_.push_back(handle.slot);
    --loaded_;
}

bool Audio::isLoaded(SoundHandle handle) const {
    return find(handle) != nullptr;
}

std::size_t Audio::loadedCount() const {
    return loaded_;
}

double Audio::durationMs(SoundHandle handle) {
    settle(handle);
    const Sound* sound = find(handle);
    return sound ? sound->durationMs : 0.0;
}

void Audio::update() {
    const double now = now_();
    for (int ch = 1; ch <= kChannels; ++ch) {
        if (ended(channels_[ch - 1], now)) release(ch);
        if (device_) syncVolume(ch);
    }
}

std::vector<StartedSound> Audio::drainStarted() {
    return std::exchange(started_, {});
}

ChannelState Audio::channelState(int channel) const {
    if (!validChannel(channel)) return {};
    const Run run = runOf(channel, now_());
    const Channel& c = channels_[channel - 1];
    return {run == Run::Playing, run == Run::Paused, c.volume, run == Run::Free ? std::string() : c.file};
}

void Audio::say(const std::string& line) const {
    if (log_) log_(line);
}

}  // namespace engine
