/*
 * Finds the asset tree and generator through paths fixed at build time, runs outside commands
 * through the shell, and decodes pictures and sounds with the engine's readers. The path list is
 * fetched once and kept for the life of the process. Commands run by one process share a stderr
 * file named after its id, so they must go one at a time. Loaders report failure by a null result
 * and an optional message, while a failed listing throws.
 */
#include "support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/render/png_file.h"
#include "tests/support/fixtures.h"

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
    // A single quote cannot be escaped inside single quotes, so each one closes the string, adds
    // an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The shell parses commandLine as it stands, so callers quote their paths. The stderr redirect is
// added at the end and covers only the last command of a sequence.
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
    // Waits for the command to end, so its stderr file is complete before it is read below. A
    // command killed by a signal gives -1; one the shell cannot find gives 127.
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
    // A file that cannot be opened gives an empty list, not an error.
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
            // Throwing leaves the static unset, so the next call runs the generator again.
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

SurfacePtr loadRgba(const std::string& relPath, std::string* error) {
    std::string why;
    fs::path file = assetDir() / relPath;
    // Declared outside the branch so that the directory object lives until readPng has read the
    // drawing.
    std::optional<mmtest::TempDir> drawn;
    if (relPath.ends_with(".svg")) {
        // The game never reads it: the desktop does. Drawn by a real SVG renderer.
        drawn.emplace();
        const fs::path png = drawn->path() / "drawn.png";
        const RunResult r = run("rsvg-convert -w 256 -h 256 -o " + shellQuote(png.string()) + " " +
                                shellQuote(file.string()));
        if (r.exitCode != 0) {
            if (error) *error = "rsvg-convert: " + r.err;
            return nullptr;
        }
        file = png;
    }
    SurfacePtr s(engine::readPng(file, SDL_PIXELFORMAT_RGBA32, why));
    if (!s && error) *error = why;
    return s;
}

Rgba pixel(SDL_Surface* s, int x, int y) {
    // Rows are pitch bytes apart, which can be more than 4 * width. The surface must be RGBA32, as
    // loadRgba gives, and x and y inside it.
    const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
    const std::uint8_t* p = row + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

std::shared_ptr<const engine::Pcm> loadSound(const std::string& relPath, std::string* error) {
    std::string why;
    auto pcm = engine::decodeSoundFile(assetDir() / relPath, why);
    if (!pcm && error) *error = why;
    return pcm;
}

std::vector<std::int16_t> samplesOf(const engine::Pcm& pcm) {
    if (pcm.channels == 1) return pcm.samples;
    std::vector<std::int16_t> mono(pcm.frames());
    for (std::size_t f = 0; f < mono.size(); ++f) {
        int sum = 0;
        for (int c = 0; c < pcm.channels; ++c)
            sum += pcm.samples[f * std::size_t(pcm.channels) + std::size_t(c)];
        // Channels are averaged in int, since two loud samples can overflow 16 bits, and the
        // result rounds toward zero: 5 and -2 give 1.
        mono[f] = std::int16_t(sum / pcm.channels);
    }
    return mono;
}

bool isFullRectangle(const std::string& relPath) {
    return relPath == "images/background.png";
}

}  // namespace assettest
