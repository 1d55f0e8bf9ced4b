#include "modes/comparison/comparison_scene.h"

#include "app/back_key.h"
#include "app/constants.h"
#include "app/globals.h"
#include "app/my_score.h"
#include "app/scene_names.h"
#include "components/balloon_creator.h"
#include "components/butterfly_creator.h"
#include "components/exercise_creator.h"
#include "components/heart_creator.h"
#include "components/image_param.h"
#include "components/my_grid_view.h"
#include "components/top_down_image_mover.h"
#include "modes/comparison/comparison_rules.h"
#include "modes/tap_flow/tap_rules.h"
#include "progress/level_manager.h"

namespace mm {

namespace {
const char* const BACKGROUND = "images/background.png";
const char* const NEXT_IMAGE = "images/next.png";
const char* const NEXT_PRESSED_IMAGE = "images/next2.png";
const char* const POP_SOUND = "audio/pop.mp3";
const char* const WRONG_SOUND = "audio/wrong.mp3";

struct ColourButton {
    const char* file;
    const char* color;
};
const std::array<ColourButton, 3> COLOUR_BUTTONS = {{{"images/button_round_yellow_T.png", "yellow"},
                                                     {"images/button_round_green_T.png", "green"},
                                                     {"images/button_round_red_T.png", "red"}}};

comparison::Box boxOf(const engine::Bounds& b) {
    return {b.xMin, b.yMin, b.xMax, b.yMax};
}
}  // namespace

ComparisonScene::ComparisonScene() {
    names_ = modeByMode(COMPARISON);
    manager_ = levelManagerFor(COMPARISON);
    if (names_) backKey::gotoScene(names_->chooser);
    wrong_.load(WRONG_SOUND);
    pop_.load(POP_SOUND);
    correctSounds_.loadCorrectSounds();
    background_ = engine::newGroup();
    grid_ = engine::newGroup();
    for (auto& g : colours_) g = engine::newGroup();
    row_ = engine::newGroup();
    overlay_ = engine::newGroup();
    grid_->fields.name = "animalGrid";
    row_->fields.name = "numberRow";
}

ComparisonScene::~ComparisonScene() = default;

int ComparisonScene::level() const {
    return manager_ && manager_->currentLevel > 0 ? manager_->currentLevel : 1;
}

void ComparisonScene::create() {
    view().insert(background_);
    view().insert(grid_);
    for (auto& g : colours_) view().insert(g);
    view().insert(row_);
    view().insert(overlay_);
    // The hearts, the flying animals and the balloons are drawn above all of the scene.
    hearts_ = HeartCreator::create();
    view().insert(hearts_->group());
    createBackgroundImage(*background_, BACKGROUND);
    animals_ = ButterflyCreator::create(ANIMAL_PERIOD_MS);
    view().insert(animals_->group());
    animals_->createAndMoveButterflies();
    balloons_ = BalloonCreator::create();
    view().insert(balloons_->group());
    if (names_) createBackButton(*overlay_, rt().scenes(), names_->chooser);
    auto label = engine::newText(overlay_.get(), "Level " + std::to_string(level()), 960 - screenLeft, 100,
                                 engine::FontKind::Bold, 30);
    label->fill = rgb(255, 255, 255);

    numberRange_ = comparison::numberRangeFor(level());
    comparison::CountRange range = comparison::countRangeFor(level());
    animalCount_ = mRandom(range.lo, range.hi);
    createGrid();
    answers_ = tapFlow::answerSet(animalCount_, numberRange_, [](std::vector<int>& l) { shuffleTable(l); });
    trace("########### " + std::to_string(answers_.front()));
    createNumberRow();
    createColourButtons();

    completion_.hadMistake = false;
    completion_.hearts = hearts_;
    completion_.balloons = balloons_;
    completion_.overlay = overlay_;
    completion_.manager = manager_;
    completion_.sceneTimers = &sceneTimers_;
    completion_.click = clickSound();
    completion_.values = completionValues(COMPARISON);
    completion_.guard = guard();
    flow_.setParts({overlay_, &sceneTimers_, &completion_, &correctSounds_, wrong_.handle(), clickSound(),
                    true, guard(), COMPARISON, level(), animalCount_});
}

void ComparisonScene::createGrid() {
    bool twin = names_ && name() == names_->twin;
    std::string file =
        "images/animals/" + std::to_string(mRandom(twin ? TWIN_PICTURES : PLAY_PICTURES)) + ".png";
    WidthHeight natural = getWidthHeight(file);
    std::vector<ImageParam> records(
        size_t(animalCount_), ImageParam(file, natural.width, natural.height, ANIMAL_SCALE, ANIMAL_SCALE));
    MyGridView::create(grid_, screenLeft, screenTop - 10, records, GRID_COLUMNS, GRID_GAP_X, GRID_GAP_Y, {},
                       true, 0.5);
    grid_->fields.value = animalCount_;
    // Centred on the block's own extent: the pictures are centre-anchored, so the block
    // reaches half a picture left of the start x.
    engine::Bounds block = grid_->localRect();
    grid_->x = centerX - (block.xMin + block.xMax) / 2;
    grid_->y = screenTop - 10 - grid_->height();
    double usualY = 10 + screenHeight / 5 - 100;
    const auto& bar = hearts_->group();  // unscaled, in the view's units like the block
    engine::Bounds h = bar->localRect();
    comparison::Box hearts{h.xMin + bar->x, h.yMin + bar->y, h.xMax + bar->x, h.yMax + bar->y};
    gridLandingY_ = comparison::landingY(usualY, boxOf(block), grid_->x, hearts, HEARTS_GAP);
}

void ComparisonScene::createNumberRow() {
    std::vector<ImageParam> records;
    for (int v : answers_) {
        std::string file = ExerciseCreator::numberImage(v);
        WidthHeight size = getWidthHeight(file);
        records.emplace_back(file, size.width, size.height, NUMBER_SCALE, NUMBER_SCALE);
    }
    MyGridView::create(row_, screenLeft, screenTop + 0.87 * screenHeight + 100, records, 5, NUMBER_GAP, 0, {},
                       true, 0);
    row_->x = (screenWidth - row_->width()) / 2;
    for (int i = 0; i < row_->numChildren(); ++i) row_->child(i)->fields.value = answers_[size_t(i)];
    if (row_->numChildren() > 0) rowRestY_ = row_->child(0)->y;
}

void ComparisonScene::createColourButtons() {
    engine::Guard alive = guard();
    for (size_t c = 0; c < colours_.size(); ++c) {
        for (int i = 0; i < row_->numChildren(); ++i) {
            const engine::ObjPtr& number = row_->child(i);
            int value = answers_[size_t(i)];
            int position = i + 1;
            auto button = engine::newImage(colours_[c].get(), COLOUR_BUTTONS[c].file);
            button->anchorX = 0;
            double numberWidth = number->width() * number->xScale;
            positionObj(button, comparison::colourButtonX(number->x, row_->x, numberWidth, value),
                        number->y + row_->y);
            scaleObj(button, COLOUR_SCALE);
            button->fields.id = position;
            button->fields.color = COLOUR_BUTTONS[c].color;
            button->fields.value = value;
            button->isVisible = c == YELLOW;
            button->addTapListener([this, alive, position, value](engine::TapEvent&) {
                if (!alive.expired()) onButtonTap(position, value);
                return true;
            });
        }
    }
}

void ComparisonScene::show(engine::ScenePhase phase) {
    if (phase != engine::ScenePhase::Did) return;
    flow_.shown();
    engine::TweenParams slide;
    slide.to.y = gridLandingY_;
    slide.delay = SLIDE_DELAY_MS;
    slide.time = SLIDE_MS;
    slide.guard = guard();
    slide.onComplete = [this](engine::DisplayObject&) { raiseRow(); };
    rt().tweens().to(grid_, slide);
}

void ComparisonScene::raiseRow() {
    engine::SoundHandle pop = pop_.handle();
    auto rise = [this](const std::shared_ptr<engine::Group>& g,
                       std::function<void(engine::DisplayObject&)> done) {
        engine::TweenParams p;
        p.to.y = g->y - RISE;
        p.delay = RISE_DELAY_MS;
        p.time = RISE_MS;
        p.guard = guard();
        p.onComplete = std::move(done);
        rt().tweens().to(g, p);
    };
    rise(row_, [this, pop](engine::DisplayObject&) {
        rt().audio().play(pop);
        sceneTimers_.push_back(rt().timers().performWithDelay(
            BOBBING_START_MS, [this](engine::TimerEvent&) { startBobbing(); }, 1, guard()));
    });
    for (auto& g : colours_) rise(g, {});
    rt().audio().play(pop);
}

void ComparisonScene::startBobbing() {
    // The numbers may already have gone after a quick correct tap; the buttons bob on.
    if (row_->parent()) bobbing_.push_back(TopDownImageMover::create(row_, rowRestY_, BOBBING_AMPLITUDE));
    for (auto& g : colours_) bobbing_.push_back(TopDownImageMover::create(g, rowRestY_, BOBBING_AMPLITUDE));
}

void ComparisonScene::showOnly(int position, Colour colour) {
    for (size_t c = 0; c < colours_.size(); ++c)
        for (auto& button : colours_[c]->children())
            if (button->fields.id == position) button->isVisible = c == size_t(colour);
}

void ComparisonScene::onButtonTap(int position, int value) {
    if (!flow_.takeTap()) return;
    if (value == animalCount_) {
        showOnly(position, GREEN);
        flow_.answerCorrect([this] { leaveAndOfferNext(); });
    } else {
        showOnly(position, RED);
        flow_.answerWrong(grid_, value);
    }
}

void ComparisonScene::leaveAndOfferNext() {
    engine::TweenParams up;
    up.to.y = grid_->y - (10 + screenHeight / 3 + grid_->height());
    up.delay = LEAVE_DELAY_MS;
    up.time = LEAVE_MS;
    up.guard = guard();
    rt().tweens().to(grid_, up);
    engine::TweenParams down = up;
    down.to.y = row_->y + RISE;
    // The numbers go with their bobbing; the colour buttons stay and bob on.
    down.onComplete = [this](engine::DisplayObject& row) {
        if (!bobbing_.empty() && bobbing_.front()->target().get() == &row) bobbing_.front()->destroy();
        row.removeSelf();
    };
    rt().tweens().to(row_, down);
    if (names_)
        flow_.makeSlidingButton(NEXT_IMAGE, NEXT_PRESSED_IMAGE, centerY, NEXT_SCALE, centerX, "nextButton",
                                [this] { flow_.releaseNext(twinOf(name())); });
}

void ComparisonScene::hide(engine::ScenePhase phase) {
    if (phase != engine::ScenePhase::Did) return;
    rt().tweens().cancelAll();
    // The bobbing start, the twin change and the return.
    cancelAllTimers(sceneTimers_);
    for (auto& b : bobbing_) b->destroy();
    if (animals_) animals_->destroy();
    if (balloons_) balloons_->destroy();
    if (hearts_) hearts_->destroy();
    correctSounds_.disposeCorrectSounds();
    wrong_.release();
    pop_.release();
}

std::unique_ptr<engine::Scene> makeComparisonScene() {
    return std::make_unique<ComparisonScene>();
}

}  // namespace mm
