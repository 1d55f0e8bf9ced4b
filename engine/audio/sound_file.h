// Sound files decoded whole into 16-bit samples at the mixer's rate: MP3 through libmpg123,
// WAV through SDL's own reader. The game's sounds are short and its music a minute, so a
// whole decode is a few MB and lets a channel loop and pause without a stream.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

constexpr int kMixRate = 44100;

// Interleaved signed 16-bit samples at kMixRate, mono or stereo.
struct Pcm {
    int channels = 1;
    std::vector<std::int16_t> samples;
    std::size_t frames() const { return channels > 0 ? samples.size() / std::size_t(channels) : 0; }
    double durationMs() const { return frames() * 1000.0 / kMixRate; }
};

// Decodes the file (told apart by its content, not its name); nullptr with `error` set when
// it is missing, not a regular file, larger than any sound of the game, or not a sound.
std::shared_ptr<const Pcm> decodeSoundFile(const std::filesystem::path& file, std::string& error);

}  // namespace engine
