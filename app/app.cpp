/*
 * Turns the command line into options and brings up one run of the game. The App constructor
 * copies the options into the runtime, then sets up globals, score, level managers, back key and
 * scenes before asking for the menu. Much of that state is global and not owned by App, so it is
 * reset both when a run starts and when it ends. That lets several App objects follow one another
 * in a process, but not exist side by side.
 */
#include "app/app.h"

#include <charconv>

#include "app/back_key.h"
#include "app/common.h"
#include "app/constants.h"
#include "app/globals.h"
#include "app/my_score.h"
#include "app/scenes.h"
#include "progress/level_manager.h"

namespace mm {

// Global, so it survives an App; the constructor assigns a fresh one for each run.
MyScore myScore;

std::string usage() {
    return "usage: mathmeadow [--screen WxH] [--fullscreen] [--data-dir DIR] [--assets DIR] [--seed N]\n"
           "                  [--environment simulator|device] [--headless] [--control] [--echo-log]\n"
           "                  [--renderer auto|gpu|software]\n";
}

// Stops at the first bad argument, so --help counts only if no error comes before it. When an
// option is repeated, the last value wins.
std::optional<AppOptions> parseArgs(const std::vector<std::string>& args, std::string& error, bool& help) {
    AppOptions o;
    help = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next word as the value, even if it starts with dashes, and moves i onto it so
        // that the loop's own step then passes it. For "--seed 5" at index 0, i becomes 1 here and
        // 2 in the loop.
        auto value = [&](const char* what) -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                error = a + " needs " + what;
                return std::nullopt;
            }
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            help = true;
            return std::nullopt;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--control") {
            o.control = true;
        } else if (a == "--echo-log") {
            o.echoLog = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--screen") {
            auto v = value("a size like 1024x768");
            if (!v) return std::nullopt;
            int w = 0, h = 0, used = 0;
            char x = 0;
            // %n is not counted in the result, so 3 means width, separator and height were read.
            // It stores how much was consumed, which exposes trailing text: "1024x768px" stops at
            // 8 of 10 characters and is refused.
            if (std::sscanf(v->c_str(), "%d%c%d%n", &w, &x, &h, &used) != 3 || size_t(used) != v->size() ||
                (x != 'x' && x != 'X') || w < 64 || h < 64 || w > 16384 || h > 16384) {
                error = "bad --screen \"" + *v + "\": expected WxH, e.g. 1024x768";
                return std::nullopt;
            }
            o.screenWidth = w;
            o.screenHeight = h;
        } else if (a == "--data-dir") {
            auto v = value("a directory");
            if (!v) return std::nullopt;
            // An empty path stands for the user's data directory in AppOptions, so an explicit
            // empty value is refused rather than taken as that default.
            if (v->empty()) {
                error = "--data-dir needs a directory";
                return std::nullopt;
            }
            o.dataDir = *v;
        } else if (a == "--assets") {
            auto v = value("a directory");
            if (!v) return std::nullopt;
            o.assetDir = *v;
        } else if (a == "--seed") {
            auto v = value("a number");
            if (!v) return std::nullopt;
            uint64_t s = 0;
            // Reads plain digits only, with no sign or leading space, and reports a number beyond
            // 64 bits. The end check refuses "12a", where reading stops after 12.
            auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), s);
            if (ec != std::errc() || p != v->data() + v->size()) {
                error = "bad --seed \"" + *v + "\": expected a whole number";
                return std::nullopt;
            }
            o.seed = s;
        } else if (a == "--environment") {
            auto v = value("simulator or device");
            if (!v) return std::nullopt;
            if (*v != "simulator" && *v != "device") {
                error = "bad --environment \"" + *v + "\": expected simulator or device";
                return std::nullopt;
            }
            o.environment = *v;
        } else if (a == "--renderer") {
            auto v = value("auto, gpu or software");
            if (!v) return std::nullopt;
            auto r = engine::parseRendererRequest(*v);
            if (!r) {
                error = "bad --renderer \"" + *v + "\": expected auto, gpu or software";
                return std::nullopt;
            }
            o.renderer = *r;
        } else {
            error = "unknown argument \"" + a + "\"";
            return std::nullopt;
        }
    }
    return o;
}

// A directory given as an option is returned unchecked. The other places count only if they
// contain "images"; if none does, the path beside the binary is returned all the same.
std::filesystem::path findAssetDir(const AppOptions& o, const std::filesystem::path& exeDir) {
    if (!o.assetDir.empty()) return o.assetDir;
    if (!exeDir.empty() && std::filesystem::exists(exeDir / "assets" / "images")) return exeDir / "assets";
#ifdef MATHMEADOW_DEFAULT_ASSETS
    if (std::filesystem::exists(std::filesystem::path(MATHMEADOW_DEFAULT_ASSETS) / "images"))
        return MATHMEADOW_DEFAULT_ASSETS;
#endif
    return exeDir.empty() ? std::filesystem::path("assets") : exeDir / "assets";
}

App::App(AppOptions opts, std::filesystem::path exeDir) : opts_(std::move(opts)) {
    engine::RuntimeOptions ro;
    ro.headless = opts_.headless;
    ro.screenWidth = opts_.screenWidth;
    ro.screenHeight = opts_.screenHeight;
    ro.fullscreen = opts_.fullscreen;
    ro.seed = opts_.seed;
    ro.environment = opts_.environment;
    ro.assetRoot = findAssetDir(opts_, exeDir);
    ro.dataDir = opts_.dataDir;
    ro.renderer = opts_.renderer;
    // Under control the log is captured and stays off standard output: it goes to standard error
    // with --echo-log and is otherwise not echoed. Without control, --echo-log changes nothing.
    ro.captureLog = opts_.control;
    ro.echo = opts_.control ? (opts_.echoLog ? engine::LogSink::Echo::Stderr : engine::LogSink::Echo::None)
                            : engine::LogSink::Echo::Stdout;
    // Everything below works on this runtime, so it has to exist first.
    runtime_ = std::make_unique<engine::Runtime>(ro);
    // A window run without a window stops here: main says why.
    if (!runtime_->windowError().empty()) return;

    // 1. globals, 2. constants (compile-time), 3. the level score
    initGlobals(*runtime_);
    myScore = MyScore{};
    // The level managers are made when first needed; none of an earlier run carries over.
    resetLevelManagers();
    // 4. the back key and the scene manager, 5. recycle scenes on every change
    backKey::reset();
    engine::SceneManager& scenes = runtime_->scenes();
    registerScenes(scenes);
    scenes.setRecycleOnSceneChange(true);
    // 6. the app-wide back-key handler
    backKey::init(scenes);
    // The click sound of the back buttons, loaded once for the run before any scene needs it.
    initCommon();
    // 7. the menu, at once
    scenes.gotoScene("scene_menu");
}

App::~App() {
    // Destroyed by hand, ahead of the members' own turn, so that whatever is torn down with it
    // still finds the level managers. The back key's pointer to the scene manager is stale from
    // here until the reset on the next line.
    runtime_.reset();
    backKey::reset();
    resetLevelManagers();
}

}  // namespace mm
