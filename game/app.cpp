#include "game/app.h"

#include "ads/my_ads.h"
#include "app/back_key.h"
#include "app/common.h"
#include "app/constants.h"
#include "app/globals.h"
#include "app/i18n.h"
#include "app/my_score.h"
#include "app/scene_names.h"
#include "game/profile.h"
#include "game/scenes.h"
#include "progress/history.h"
#include "progress/level_manager.h"

namespace mm {

MyScore myScore;

std::filesystem::path findAssetDir(const AppOptions& o, const std::filesystem::path& exeDir) {
    if (!o.assetDir.empty()) return o.assetDir;
    if (!exeDir.empty() && std::filesystem::exists(exeDir / "assets" / "images")) return exeDir / "assets";
#ifdef MATHMEADOW_INSTALLED_ASSETS
    // An installed game keeps its tree at a fixed place relative to its binary, wherever
    // the prefix is (so a moved or relocated install still finds it).
    if (!exeDir.empty()) {
        const std::filesystem::path installed = (exeDir / MATHMEADOW_INSTALLED_ASSETS).lexically_normal();
        if (std::filesystem::exists(installed / "images")) return installed;
    }
#endif
#ifdef MATHMEADOW_DEFAULT_ASSETS
    if (std::filesystem::exists(std::filesystem::path(MATHMEADOW_DEFAULT_ASSETS) / "images"))
        return MATHMEADOW_DEFAULT_ASSETS;
#endif
    return exeDir.empty() ? std::filesystem::path("assets") : exeDir / "assets";
}

void prepareSceneByName(const std::string& scene) {
    const ModeInfo* m = modeByScene(scene);
    if (!m || scene == m->chooser) return;
    LevelManager* manager = levelManagerFor(m->mode);
    if (manager && manager->currentLevel == 0) manager->currentLevel = 1;
}

App::App(AppOptions opts, std::filesystem::path exeDir) : opts_(std::move(opts)) {
    engine::RuntimeOptions ro;
    ro.headless = opts_.headless;
    ro.screenWidth = opts_.screenWidth;
    ro.screenHeight = opts_.screenHeight;
    ro.screenGiven = opts_.screenGiven;
    ro.fullscreen = opts_.fullscreen;
    ro.seed = opts_.seed;
    ro.environment = opts_.environment;
    ro.assetRoot = findAssetDir(opts_, exeDir);
    // A profile's folder is made (or an earlier version's moved into place) before the store opens.
    const std::string profileTrouble =
        opts_.profile.empty() ? "" : prepareProfileDir(opts_.dataDir, opts_.profile);
    ro.dataDir = opts_.profile.empty() ? opts_.dataDir : recordDir(opts_.dataDir, opts_.profile);
    ro.mute = opts_.mute;
    ro.renderer = opts_.renderer;
    // The language before anything is drawn or said; it is told on the renderer line.
    i18n::Choice language = i18n::choose(opts_.language);
    if (language.from == "--language" && !opts_.languageFrom.empty()) language.from = opts_.languageFrom;
    const bool languageRead = i18n::use(language.code, i18n::findLocaleDir(exeDir));
    ro.startNote = "language: " + i18n::current() + " (" +
                   (languageRead ? language.from : "no catalogue for " + language.code) + ")";
    ro.captureLog = opts_.control;
    // The game's trace on the terminal only when asked for; the control mode's answers carry it.
    ro.echoTrace = opts_.echoLog;
    ro.echo = opts_.control ? (opts_.echoLog ? engine::LogSink::Echo::Stderr : engine::LogSink::Echo::None)
                            : engine::LogSink::Echo::Stdout;
    i18n::useFaces(ro.assetRoot);
    runtime_ = std::make_unique<engine::Runtime>(ro);
    if (!profileTrouble.empty()) runtime_->log().print(profileTrouble);
    // A window run without a window stops here: main says why.
    if (!runtime_->windowError().empty()) return;

    // 1. globals (the advert networks first), 2. constants (compile-time), 3. the level score
    initAds();
    initGlobals(*runtime_);
    profileName = opts_.profile;
    // A parent's choice from the command line; the menu's switch can still turn it on.
    muteBackgroundMusic = opts_.noMusic;
    calmMotion = opts_.calm;
    runtime_->focusRing().setScanning(opts_.scan);
    // Every target a finger can hit, however small the screen draws it.
    runtime_->input().setMinTargetUnits(
        [r = runtime_.get()] { return engine::Input::MIN_TARGET_POINTS / r->pointsPerUnit(); });
    myScore = MyScore{};
    // The level managers are made when first needed; none of an earlier run carries over.
    resetLevelManagers();
    // 4. the back key and the scene manager, 5. recycle scenes on every change
    backKey::reset();
    engine::SceneManager& scenes = runtime_->scenes();
    registerScenes(scenes);
    scenes.setRecycleOnSceneChange(true);
    // Each scene is laid out for the screen as it is when the scene is made.
    scenes.setBeforeCreate([r = runtime_.get()] { refreshScreenMetrics(*r); });
    // The exercise history, and the time in each mode's scenes by the runtime's clock.
    history::openGame(runtime_->store().dataDir(), [](const std::string& line) { print(line); });
    scenes.setOnCurrent([r = runtime_.get()](const std::string& name) { history::sceneShown(name, r->now()); });
    // 6. the app-wide back-key handler
    backKey::init(scenes);
    // The click sound of the back buttons, loaded once for the run before any scene needs it.
    initCommon();
    // 7. the menu (or the scene asked for), at once
    prepareSceneByName(opts_.firstScene);
    scenes.gotoScene(opts_.firstScene);
}

App::~App() {
    history::closeGame();
    runtime_.reset();
    backKey::reset();
    resetLevelManagers();
}

}  // namespace mm
