#include "progress/chooser_scene.h"

#include "app/back_key.h"
#include "app/common.h"
#include "app/globals.h"
#include "app/i18n.h"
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
constexpr double TITLE_ROOM = 1024 - 2 * 120;  // clear of the back button on both sides

class ChooserScene : public engine::Scene {
  public:
    ChooserScene(const ModeInfo& info, LevelManager& manager)
        : info_(info), title_(tr(info.chooserTitle.c_str())), manager_(manager), grid_(manager) {
        backKey::gotoScene(SCENE_MENU);
        if (info_.chooserBuilt) info_.chooserBuilt();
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
        // Between the back button and the screen's other side, as long as its words are.
        newTitleText(view(), title_, TITLE_X, screenTop + TITLE_Y, engine::FontKind::Bold,
                     fittedTextSize(title_, engine::FontKind::Bold, TITLE_SIZE, TITLE_ROOM));
    }

    void show(ScenePhase) override { lifeLine("show"); }

    void hide(ScenePhase phase) override {
        lifeLine("hide");
        // The animals keep flying through the earlier phase and are destroyed only at "did".
        if (phase != ScenePhase::Did) return;
        if (flying_) flying_->destroy();
    }

    void destroy() override { lifeLine("destroy"); }

    // Made again for a new screen on the page it shows; not while a tapped level opens.
    bool layOutAgain() override {
        if (grid_.opening()) return false;
        // The page is remembered in the manager because this scene and its grid are about to be
        // replaced. While a level is opening the answer is false and the flag stays untouched.
        manager_.keepPage = true;
        return true;
    }

  private:
    void lifeLine(const char* step) {
        if (info_.chooserTellsLifeCycle) log(info_.chooser + " : " + step + "()");
    }

    // Held by reference, as is the manager, so both must outlive the scene.
    const ModeInfo& info_;
    std::string title_;
    LevelManager& manager_;
    LevelGrid grid_;
    std::shared_ptr<FlyingAnimals> flying_;
};

}  // namespace

std::string chooserTitle(const std::string& mode) {
    const ModeInfo* info = modeByMode(mode);
    return info ? std::string(tr(info->chooserTitle.c_str())) : std::string();
}

std::unique_ptr<engine::Scene> makeChooserScene(const std::string& mode) {
    const ModeInfo* info = modeByMode(mode);
    LevelManager* manager = levelManagerFor(mode);
    // Either lookup may fail; stopping here lets the constructor take plain references.
    if (!info || !manager) return nullptr;
    return std::make_unique<ChooserScene>(*info, *manager);
}

}  // namespace mm
