// The game's start-up and its whole state: one App per run; a test makes a fresh one.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/runtime.h"

namespace mm {

struct AppOptions {
    bool headless = false;
    bool control = false;
    bool echoLog = false;
    int screenWidth = 1024, screenHeight = 768;
    bool fullscreen = false;
    std::filesystem::path dataDir;   // empty: the user's data directory
    std::filesystem::path assetDir;  // empty: beside the binary, or the build's tree
    std::optional<uint64_t> seed;
    std::string environment = "device";
    engine::RendererRequest renderer = engine::RendererRequest::Auto;
};

// Parses the command line. On error returns nullopt and sets `error` to the message;
// `--help` returns nullopt with an empty error and sets `help`.
std::optional<AppOptions> parseArgs(const std::vector<std::string>& args, std::string& error, bool& help);
std::string usage();

// Where the pictures and sounds are: the option, else "assets" beside the binary, else the
// tree the build generated.
std::filesystem::path findAssetDir(const AppOptions& o, const std::filesystem::path& exeDir);

class App {
public:
    // Runs the start-up sequence up to the request for the menu (the first frame shows it).
    explicit App(AppOptions opts, std::filesystem::path exeDir = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    engine::Runtime& runtime() { return *runtime_; }
    const AppOptions& options() const { return opts_; }

private:
    AppOptions opts_;
    std::unique_ptr<engine::Runtime> runtime_;
};

}  // namespace mm
