#include "progress/chooser_scene.h"

#include <array>

#include "app/back_key.h"
#include "app/common.h"
#include "app/constants.h"
#include "app/globals.h"
#include "app/scene_names.h"
#include "components/butterfly_creator.h"
#include "progress/level_grid.h"
#include "progress/level_manager.h"

namespace mm {

namespace {

using engine::ScenePhase;

constexpr double FLYING_PERIOD_MS = 3000;
constexpr double MUSIC_VOLUME = 0.25;  // quieter than on the menu, so the page sounds carry
constexpr double TITLE_X = 512, TITLE_Y = 48, TITLE_SIZE = 40;

struct Chooser {
    const std::string& mode;
    const char* title;
};

const std::array<Chooser, 7>& choosers() {
    static const std::array<Chooser, 7> all = {{
        {ADDITION, "Levels - Addition"},
        {SUBTRACTION, "Levels - Subtraction"},
        {MULTIPLICATION, "Levels - Multiplication"},
        {DIVISION, "Levels - Division"},
        {MISSING_NUMBER, "Levels - Missing Number"},
        {COUNTING, "Levels - Count"},
        {COMPARISON, "Levels - Comparison"},
    }};
    return all;
}

class ChooserScene : public engine::Scene {
  public:
    ChooserScene(const ModeScenes& scenes, std::string title, LevelManager& manager)
        : scenes_(scenes), title_(std::move(title)), manager_(manager), grid_(manager) {
        backKey::gotoScene(SCENE_MENU);
        // Every level of multiplication starts its table at 1.
        if (scenes_.mode == MULTIPLICATION) multiplicator = 1;
    }

    void create() override {
        lifeLine("create");
        createBackgroundImage(view(), "images/background.png");

        flying_ = ButterflyCreator::create(FLYING_PERIOD_MS);
        view().insert(flying_->group());
        flying_->createAndMoveButterflies();

        grid_.init(view());
        createBackButton(view(), rt().scenes(), SCENE_MENU);
        if (soundBackgroundChannel != 0) rt().audio().setVolume(MUSIC_VOLUME, soundBackgroundChannel);

        // Readable on the sky and on a white cloud alike.
        newTitleText(view(), title_, TITLE_X, screenTop + TITLE_Y, engine::FontKind::Bold, TITLE_SIZE);
    }

    void show(ScenePhase) override { lifeLine("show"); }

    void hide(ScenePhase phase) override {
        lifeLine("hide");
        if (phase != ScenePhase::Did) return;
        if (flying_) flying_->destroy();
    }

    void destroy() override { lifeLine("destroy"); }

    // Made again for a new screen on the page it shows; not while a tapped level opens.
    bool layOutAgain() override {
        if (grid_.opening()) return false;
        manager_.keepPage = true;
        return true;
    }

  private:
    // Only the addition chooser tells the console of its life cycle.
    void lifeLine(const char* step) {
        if (scenes_.mode == ADDITION) log(scenes_.chooser + " : " + step + "()");
    }

    ModeScenes scenes_;
    std::string title_;
    LevelManager& manager_;
    LevelGrid grid_;
    std::shared_ptr<FlyingAnimals> flying_;
};

}  // namespace

std::string chooserTitle(const std::string& mode) {
    for (const Chooser& c : choosers())
        if (c.mode == mode) return c.title;
    return {};
}

std::unique_ptr<engine::Scene> makeChooserScene(const std::string& mode) {
    const ModeScenes* scenes = modeByMode(mode);
    LevelManager* manager = levelManagerFor(mode);
    if (!scenes || !manager) return nullptr;
    return std::make_unique<ChooserScene>(*scenes, chooserTitle(mode), *manager);
}

}  // namespace mm
