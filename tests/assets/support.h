// Helpers shared by the asset tests: where the tree is, what the generator says it makes,
// and SDL set up with a silent audio device.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// The rate and format the mixer is opened with; decoded sounds come out in this format.
constexpr int kRate = 44100;
constexpr int kChannels = 1;

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;
// Loads a picture and converts it to 32-bit RGBA so pixels can be read directly.
SurfacePtr loadRgba(const std::string& relPath);
struct Rgba {
    std::uint8_t r, g, b, a;
};
Rgba pixel(SDL_Surface* s, int x, int y);

struct ChunkFree {
    void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkFree>;
ChunkPtr loadSound(const std::string& relPath);
// The decoded samples of a chunk (mono, 16 bit, kRate).
std::vector<std::int16_t> samplesOf(const Mix_Chunk* chunk);

// Is this picture meant to fill its whole rectangle (no transparent corners)?
bool isFullRectangle(const std::string& relPath);

}  // namespace assettest
