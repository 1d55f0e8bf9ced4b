// Helpers shared by the asset tests: where the tree is, what the generator says it makes,
// and the pictures and sounds decoded by the game's own readers.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/sound_file.h"

namespace assettest {

std::filesystem::path assetDir();
std::filesystem::path repoRoot();
// The generator's path, or nothing where the tree was prebuilt and the generator not built.
std::optional<std::filesystem::path> assetgen();

// Every path the tree holds: from `assetgen --list` when it can be run, else from the list
// file written into the tree.
const std::vector<std::string>& listedPaths();
std::vector<std::string> readLines(const std::filesystem::path& file);

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};
RunResult run(const std::string& commandLine);
std::string shellQuote(const std::string& s);
std::vector<std::uint8_t> readBytes(const std::filesystem::path& file);

// The rate the game's decoder gives sounds at; samplesOf gives them in mono.
constexpr int kRate = 44100;
constexpr int kChannels = 1;

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;
// Loads a picture as 32-bit RGBA so pixels can be read directly; a scalable one is drawn at
// 256 px first. `error` (when given) says why it could not be.
SurfacePtr loadRgba(const std::string& relPath, std::string* error = nullptr);
struct Rgba {
    std::uint8_t r, g, b, a;
};
Rgba pixel(SDL_Surface* s, int x, int y);

// A sound decoded as the game decodes it; nullptr with `error` set when it cannot be.
std::shared_ptr<const engine::Pcm> loadSound(const std::string& relPath, std::string* error = nullptr);
// The decoded samples (mono, 16 bit, kRate).
std::vector<std::int16_t> samplesOf(const engine::Pcm& pcm);

// Is this picture meant to fill its whole rectangle (no transparent corners)?
bool isFullRectangle(const std::string& relPath);

}  // namespace assettest
