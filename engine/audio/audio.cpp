#include "engine/audio/audio.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

namespace engine {
namespace {

constexpr int kBufferFrames = 1024;  // ~23 ms: taps on a button should feel instant

std::string sdlError() {
    const char* error = SDL_GetError();
    return error && *error ? error : "unknown error";
}

}  // namespace

Audio::Audio(Backend backend, std::filesystem::path assetRoot, std::function<double()> now,
             std::function<void(const std::string&)> log)
    : root_(std::move(assetRoot)), now_(std::move(now)), log_(std::move(log)), channels_(kChannels) {
    if (!now_) now_ = [] { return static_cast<double>(SDL_GetTicks64()); };
    // Headless needs no SDL audio at all: sounds are decoded by our own code, so their
    // lengths are the same with a sound card or without.
    if (backend == Backend::Device) openDevice();
}

Audio::~Audio() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);  // its thread stops before the mixer goes
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void Audio::openDevice() {
    std::string why;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        why = sdlError();
    } else {
        mixer_ = std::make_unique<Mixer>(kChannels);
        SDL_AudioSpec want{};
        want.freq = kMixRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = kBufferFrames;
        want.callback = Mixer::callback;
        want.userdata = mixer_.get();
        // No changes allowed: SDL converts to whatever the card takes.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (device_ != 0) {
            SDL_PauseAudioDevice(device_, 0);
            return;
        }
        why = sdlError();
        mixer_.reset();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // Silent from here on; the channel clock still gets real lengths from the decoder.
    say("audio: no sound device (" + why + "), running silent");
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
    sound.pcm.reset();
    sound.pending = false;
    ++loaded_;
    if (found) {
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
    std::string why;
    std::shared_ptr<const Pcm> pcm = decodeSoundFile(root_ / sound.file, why);
    if (!pcm) {
        say("audio: cannot load " + sound.file + " (" + why + "), it will play silently");
        return;
    }
    sound.durationMs = pcm->durationMs();
    // Without a device there is nothing to keep but the length.
    if (device_ != 0 && pcm->frames() > 0) sound.pcm = std::move(pcm);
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
        if (!mixer_ || !sound->pcm || c.run == Run::Free) continue;
        // Joins where the channel now is, and with what is left of its fade.
        const double gone =
            std::max((c.run == Run::Paused ? c.pausedAtMs : now) - c.startMs - c.pausedForMs, 0.0);
        const double fade = c.fadeInMs - gone;
        mixer_->play(ch, sound->pcm, c.loops, fade >= 1 ? fade : 0,
                     static_cast<std::size_t>(gone * kMixRate / 1000));
        if (c.run == Run::Paused) mixer_->pause(ch);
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

    if (mixer_) {
        // A stream not decoded yet joins when it is; a silent sound still replaces what was
        // there.
        if (sound->pending || !sound->pcm)
            mixer_->halt(ch);
        else
            mixer_->play(ch, sound->pcm, loops, fadeMs);
    }

    if (started_.size() >= kStartedLimit) started_.erase(started_.begin());
    started_.push_back({sound->file, ch, loops, fadeMs});
    return ch;
}

void Audio::stop(int channel) {
    if (!validChannel(channel)) return;
    // Halt the device even if our clock says the sound is over: its tail may still ring.
    if (mixer_) mixer_->halt(channel);
    release(channel);
}

void Audio::pause(int channel) {
    if (!validChannel(channel)) return;
    const double now = now_();
    if (runOf(channel, now) != Run::Playing) return;
    Channel& c = channels_[channel - 1];
    c.run = Run::Paused;
    c.pausedAtMs = now;
    if (mixer_) mixer_->pause(channel);
}

void Audio::resume(int channel) {
    if (!validChannel(channel)) return;
    Channel& c = channels_[channel - 1];
    if (c.run != Run::Paused) return;
    c.pausedForMs += now_() - c.pausedAtMs;
    c.run = Run::Playing;
    if (mixer_) mixer_->resume(channel);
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
    if (mixer_) mixer_->setVolume(channel, volume);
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
    sound->pcm.reset();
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

MixerVoice Audio::deviceVoice(int channel) const {
    return mixer_ ? mixer_->voice(channel) : MixerVoice{.volume = 0};
}

void Audio::say(const std::string& line) const {
    if (log_) log_(line);
}

}  // namespace engine
