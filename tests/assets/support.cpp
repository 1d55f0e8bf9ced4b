#include "support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace assettest {

namespace fs = std::filesystem;

fs::path assetDir() {
    return MATHMEADOW_ASSET_DIR;
}
fs::path repoRoot() {
    return MATHMEADOW_REPO_ROOT;
}

std::optional<fs::path> assetgen() {
    const std::string p = MATHMEADOW_ASSETGEN;
    if (p.empty()) return std::nullopt;
    return fs::path(p);
}

std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

RunResult run(const std::string& commandLine) {
    // Capture stderr through a temporary file; stdout through the pipe.
    const fs::path errFile = fs::temp_directory_path() / ("assets_test_err_" + std::to_string(::getpid()));
    const std::string full = commandLine + " 2>" + shellQuote(errFile.string());
    RunResult r;
    FILE* pipe = ::popen(full.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + commandLine);
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
    const int status = ::pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile);
    std::stringstream ss;
    ss << err.rdbuf();
    r.err = ss.str();
    fs::remove(errFile);
    return r;
}

std::vector<std::string> readLines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

const std::vector<std::string>& listedPaths() {
    static const std::vector<std::string> paths = [] {
        if (auto gen = assetgen()) {
            const RunResult r = run(shellQuote(gen->string()) + " --list");
            if (r.exitCode != 0) throw std::runtime_error("assetgen --list failed: " + r.err);
            std::vector<std::string> lines;
            std::istringstream in(r.out);
            for (std::string line; std::getline(in, line);) {
                if (!line.empty()) lines.push_back(line);
            }
            return lines;
        }
        return readLines(assetDir() / "assets.list");
    }();
    return paths;
}

std::vector<std::uint8_t> readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

SurfacePtr loadRgba(const std::string& relPath) {
    SurfacePtr raw(IMG_Load((assetDir() / relPath).c_str()));
    if (!raw) return nullptr;
    return SurfacePtr(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

Rgba pixel(SDL_Surface* s, int x, int y) {
    const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
    const std::uint8_t* p = row + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

ChunkPtr loadSound(const std::string& relPath) {
    return ChunkPtr(Mix_LoadWAV((assetDir() / relPath).c_str()));
}

std::vector<std::int16_t> samplesOf(const Mix_Chunk* chunk) {
    const auto* p = reinterpret_cast<const std::int16_t*>(chunk->abuf);
    return std::vector<std::int16_t>(p, p + chunk->alen / sizeof(std::int16_t));
}

bool isFullRectangle(const std::string& relPath) {
    return relPath == "images/background.png";
}

namespace {

// SDL with a silent audio device at the game's rate, for the whole test run.
class SdlEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_NE(IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG, 0) << IMG_GetError();
        Mix_Init(MIX_INIT_MP3);
        ASSERT_EQ(Mix_OpenAudio(kRate, AUDIO_S16SYS, kChannels, 1024), 0) << Mix_GetError();
        int rate = 0, channels = 0;
        Uint16 format = 0;
        ASSERT_NE(Mix_QuerySpec(&rate, &format, &channels), 0);
        ASSERT_EQ(rate, kRate);
        ASSERT_EQ(format, AUDIO_S16SYS);
        ASSERT_EQ(channels, kChannels);
    }
    void TearDown() override {
        Mix_CloseAudio();
        Mix_Quit();
        IMG_Quit();
        SDL_Quit();
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SdlEnvironment);

}  // namespace

}  // namespace assettest
