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
    bool screenGiven = false;  // --screen: exactly that size; else the window fits the display
    bool fullscreen = false;
    std::filesystem::path dataDir;   // empty: the user's data directory
    std::filesystem::path assetDir;  // empty: beside the binary, or the build's tree
    std::optional<uint64_t> seed;
    std::string environment = "device";
    bool mute = false;     // no music and no sounds for the whole run
    bool noMusic = false;  // the menu's music switch starts off
    bool calm = false;     // calm motion (app/globals.h)
    bool scan = false;     // one-switch scanning: the focus ring moves on by itself
    std::string firstScene = "scene_menu";  // --scene: any scene of the game instead of the menu
    std::string profile;   // a child's own records (game/profile.h); empty: none
    bool report = false;   // print the parents' report (game/report.h) instead of playing
    std::filesystem::path reportHtml;  // with report: write it as a page there instead
    bool forgetHistory = false;  // remove the exercise history (of the profile) and end
    engine::RendererRequest renderer = engine::RendererRequest::Auto;
    std::string language;  // --language: one of i18n::languages(); empty: from the environment
    std::string languageFrom;  // where `language` came from when not the option ("?lang" in a page)
};

// Where the pictures and sounds are: the option, else "assets" beside the binary, else the
// installed tree relative to the binary (../share/mathmeadow), else the tree the build generated.
std::filesystem::path findAssetDir(const AppOptions& o, const std::filesystem::path& exeDir);

// A play scene opened by name, before any level was picked in its chooser, plays level 1.
void prepareSceneByName(const std::string& scene);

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
