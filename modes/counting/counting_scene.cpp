#include "modes/counting/counting_scene.h"

#include <algorithm>

#include "app/i18n.h"
#include "app/back_key.h"
#include "app/globals.h"
#include "app/my_score.h"
#include "app/scene_names.h"
#include "components/balloon_creator.h"
#include "components/butterfly_creator.h"
#include "components/exercise_creator.h"
#include "components/heart_creator.h"
#include "components/image_table_creator.h"
#include "components/top_down_image_mover.h"
#include "modes/tap_flow/tap_rules.h"
#include "progress/level_manager.h"

namespace mm {

namespace {
constexpr int ANIMAL_PICTURES = 100;

std::string animalPicture(int n) {
    return "images/animals/" + std::to_string(n) + ".png";
}
}  // namespace

CountingScene::CountingScene() {
    wrong_.load(playFrame::WRONG_SOUND);
    pop_.load(playFrame::POP_SOUND);
    frame_.build(COUNTING);
    background_ = engine::newGroup();
    grid_ = engine::newGroup();
    tray_ = engine::newGroup();
    overlay_ = engine::newGroup();
    grid_->fields.name = "animalGrid";
    tray_->fields.name = "answerTray";
}

CountingScene::~CountingScene() = default;

int CountingScene::level() const {
    return frame_.level();
}

void CountingScene::create() {
    frame_.enterLevel();
    view().insert(background_);
    // The flying animals cross above the background but below the exercise: a passing
    // animal must never look like one more to count.
    frame_.createFlyingAnimals(view(), ANIMAL_PERIOD_MS);
    view().insert(grid_);
    view().insert(tray_);
    view().insert(overlay_);
    frame_.createBackground(*background_);
    frame_.createHearts(view());
    // The balloons rise behind everything else.
    frame_.createBalloons(*background_);
    label_ = frame_.createBackButtonAndLabel(*overlay_);

    counting::CountBand band = counting::countBandFor(level());
    minCount_ = band.minCount;
    maxCount_ = band.maxCount;
    animalCount_ = mRandom(minCount_, maxCount_);
    createGrid();
    frame_.keepFlyingAnimalsClearOf(*grid_, counting::FALL_DISTANCE);
    answers_ = tapFlow::answerSet(animalCount_, maxCount_, [](std::vector<int>& l) { shuffleTable(l); });
    createAnswerTray();

    flow_.setParts({overlay_, &frame_.prepareCompletion(overlay_, guard()), &frame_.correctSounds(),
                    wrong_.handle(), false, guard(), COUNTING, level(), animalCount_});
}

void CountingScene::createGrid() {
    std::string file = animalPicture(mRandom(ANIMAL_PICTURES));
    WidthHeight natural = getWidthHeight(file);
    // The animals must be seen to be counted: wholly on screen, below the level label and
    // above the highest reach of the bobbing tiles.
    double tileHalf = getWidthHeight(ExerciseCreator::numberImage(1)).height * TILE_SCALE / 2;
    // The tiles rest with their centres 100 above the screen's bottom. A tile picture 200 high is
    // 160 after scaling, so its half is 80 and the limit lies 100 + 80 + 10 = 190 above the
    // bottom.
    double trayTop = screenBottom - 100 - tileHalf - BOBBING_AMPLITUDE;
    double labelBottom = label_ ? label_->y + label_->height() / 2 : screenTop;
    counting::Area visible{screenLeft, screenRight, screenTop, trayTop};
    counting::Area inner{screenLeft + GRID_MARGIN, screenRight - GRID_MARGIN, labelBottom + GRID_MARGIN,
                         trayTop - GRID_MARGIN};
    fit_ = counting::fitGrid(animalCount_, natural.width * counting::PICTURE_SCALE,
                             natural.height * counting::PICTURE_SCALE, centerX, visible, inner);
    // The pictures start FALL_DISTANCE above their landing row, and startFall adds the same
    // distance back. A first row landing at 200 starts at -500; changing one side alone would move
    // the landing away from the fitted area.
    imageTableCreator::create(grid_, file, centerX, fit_.width, fit_.height, animalCount_,
                              counting::GRID_COLUMNS, fit_.pitch, fit_.pitch,
                              fit_.firstRowY - counting::FALL_DISTANCE);
    grid_->fields.value = animalCount_;
}

void CountingScene::createAnswerTray() {
    engine::Guard alive = guard();
    for (size_t n = 1; n <= answers_.size(); ++n) {
        int value = answers_[n - 1];
        auto tile = engine::newImage(tray_.get(), ExerciseCreator::numberImage(value));
        scaleObj(tile, TILE_SCALE);
        tile->fields.id = int(n);
        tile->fields.value = value;
        // The listener holds a bare pointer to the scene, so it checks the guard before using it.
        tile->addTapListener([this, alive, value](engine::TapEvent&) {
            if (!alive.expired()) onTileTap(value);
            return true;
        });
    }
    // Two-digit tiles are wider than the usual pitch: spread out, so that 26 and 39 side by
    // side do not read as one number.
    double widest = 0;
    for (auto& tile : tray_->children()) widest = std::max(widest, tile->width() * tile->xScale);
    // The pitch runs from centre to centre, so the gap is added to a full tile width. Tiles up to
    // 160 wide keep the usual 200; a widest tile of 180 gives 220.
    trayPitch_ = std::max(TRAY_PITCH, widest + TILE_GAP);
    // The tiles must form a single row, because raiseTray sends them all to the same y.
    imageTableCreator::new2(*tray_, tray_->numChildren(), centerX, 4, trayPitch_, trayPitch_,
                            screenBottom + 100);
}

void CountingScene::show(engine::ScenePhase phase) {
    if (phase != engine::ScenePhase::Did) return;
    flow_.shown();
    startFall();
}

void CountingScene::startFall() {
    engine::SoundHandle pop = pop_.handle();
    const int n = grid_->numChildren();
    for (int i = 1; i <= n; ++i) {
        const engine::ObjPtr& picture = grid_->child(i - 1);
        engine::TweenParams p;
        p.to.y = picture->y + counting::FALL_DISTANCE;
        if (!calmMotion) p.to.rotation = 360;  // calm: they fall without turning
        p.delay = FALL_FIRST_MS + FALL_STEP_MS * (i - 1);
        p.time = moveTime(FALL_MS);
        p.guard = guard();
        bool last = i == n;
        p.onComplete = [this, pop, last](engine::DisplayObject&) {
            rt().audio().play(pop);
            if (last) raiseTray();
        };
        rt().tweens().to(picture, p);
    }
}

void CountingScene::raiseTray() {
    engine::SoundHandle pop = pop_.handle();
    const int n = tray_->numChildren();
    for (int i = 0; i < n; ++i) {
        engine::TweenParams p;
        p.to.y = screenBottom - 100;
        p.delay = TRAY_RISE_DELAY_MS;
        p.time = moveTime(TRAY_RISE_MS);
        p.guard = guard();
        p.onComplete = [this, pop, n](engine::DisplayObject&) {
            if (++tilesArrived_ != n) return;
            rt().audio().play(pop);
            trayBobbing_ = TopDownImageMover::create(tray_, screenBottom - 100, BOBBING_AMPLITUDE);
        };
        rt().tweens().to(tray_->child(i), p);
    }
}

void CountingScene::onTileTap(int value) {
    // A tap the flow refuses is dropped here, before it can be judged as right or wrong.
    if (!flow_.takeTap()) return;
    if (value == animalCount_)
        flow_.answerCorrect([this] { leaveAndOfferNext(); });
    else
        flow_.answerWrong(grid_, value);
}

void CountingScene::leaveAndOfferNext() {
    engine::TweenParams up;
    up.to.y = GRID_LEAVE_Y;
    up.delay = LEAVE_DELAY_MS;
    up.time = moveTime(LEAVE_MS);
    up.guard = guard();
    rt().tweens().to(grid_, up);
    engine::TweenParams down = up;
    down.to.y = screenBottom + 200;
    rt().tweens().to(tray_, down);
    createNextButtons();
}

void CountingScene::createNextButtons() {
    next_.offer(*overlay_, guard(), NextButtons::Draw::PressedFirst, [this] { goToNextExercise(); });
}

void CountingScene::goToNextExercise() {
    // Without mode info the flow is not asked at all, and when it refuses the release the button
    // and smiley stay.
    if (!frame_.info() || !flow_.releaseNext(twinOf(name()))) return;
    rt().timers().performWithDelay(
        SMILEY_REMOVE_MS,
        [this](engine::TimerEvent&) {
            next_.destroy();  // stops its bobbing and removes the button
            // The smiley is held weakly and may already be gone.
            if (auto s = next_.smiley.lock()) s->removeSelf();
        },
        1, guard());
}

void CountingScene::hide(engine::ScenePhase phase) {
    if (phase != engine::ScenePhase::Did) return;
    // The scene's tweens and timers (the twin change, the return, the smiley's bobbing
    // start and its removal) hold its guard and end when it is released.
    next_.destroy();
    // There is no mover yet when the visit ends before the tiles have arrived.
    if (trayBobbing_) trayBobbing_->destroy();
    frame_.destroy();
    wrong_.release();
    pop_.release();
}

std::unique_ptr<engine::Scene> makeCountingScene() {
    return std::make_unique<CountingScene>();
}

namespace counting {
ModeInfo info() {
    ModeInfo m = tapModeInfo();
    m.mode = COUNTING;
    m.word = "count";
    m.totalLevels = 36;
    m.chooserTitle = N_("Levels - Count");
    m.smileyFinalScale = 1;
    m.menuButton = MenuButton{"counting", 320, 176, 175, 1};
    m.reportTitle = N_("Counting");
    m.factWord = "count";
    m.makeScene = [] { return makeCountingScene(); };
    return m;
}

}  // namespace counting

LevelManager& zorb_levelmanager_count() {
    return *levelManagerFor(COUNTING);
}

}  // namespace mm
