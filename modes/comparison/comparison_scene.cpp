#include "modes/comparison/comparison_scene.h"

#include <algorithm>
#include <cmath>

#include "app/i18n.h"
#include "app/back_key.h"
#include "app/globals.h"
#include "app/my_score.h"
#include "app/scene_names.h"
#include "components/balloon_creator.h"
#include "components/butterfly_creator.h"
#include "components/heart_creator.h"
#include "components/image_param.h"
#include "components/my_grid_view.h"
#include "components/top_down_image_mover.h"
#include "modes/comparison/comparison_rules.h"
#include "modes/tap_flow/tap_rules.h"
#include "progress/level_manager.h"

namespace mm {

namespace {
struct ColourButton {
    const char* file;
    const char* color;
};
const std::array<ColourButton, 3> COLOUR_BUTTONS = {{{"images/button_round_yellow_T.png", "yellow"},
                                                     {"images/button_round_green_T.png", "green"},
                                                     {"images/button_round_red_T.png", "red"}}};

// An object's drawn rectangle in its group's coordinates.
engine::Bounds inParent(const engine::DisplayObject& o) {
    engine::Bounds r = o.localRect(), out;
    if (r.empty) return out;
    engine::Affine t = o.localTransform();
    for (engine::Point p : {engine::Point{r.xMin, r.yMin}, engine::Point{r.xMax, r.yMin},
                            engine::Point{r.xMin, r.yMax}, engine::Point{r.xMax, r.yMax}})
        out.add(t.apply(p));
    return out;
}
}  // namespace

ComparisonScene::ComparisonScene() {
    wrong_.load(playFrame::WRONG_SOUND);
    pop_.load(playFrame::POP_SOUND);
    frame_.build(COMPARISON);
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
    return frame_.level();
}

void ComparisonScene::create() {
    frame_.enterLevel();
    view().insert(background_);
    // The flying animals cross above the background but below the exercise: a passing
    // animal must never look like one more to count.
    frame_.createFlyingAnimals(view(), ANIMAL_PERIOD_MS);
    view().insert(grid_);
    for (auto& g : colours_) view().insert(g);
    view().insert(row_);
    view().insert(overlay_);
    // The hearts and the balloons are drawn above all of the scene.
    frame_.createHearts(view());
    frame_.createBackground(*background_);
    frame_.createBalloons(view());
    label_ = frame_.createBackButtonAndLabel(*overlay_);

    numberRange_ = comparison::numberRangeFor(level());
    comparison::CountRange range = comparison::countRangeFor(level());
    animalCount_ = mRandom(range.lo, range.hi);
    int picture = mRandom(frame_.info() && name() == frame_.info()->twin ? TWIN_PICTURES : PLAY_PICTURES);
    answers_ = tapFlow::answerSet(animalCount_, numberRange_, [](std::vector<int>& l) { shuffleTable(l); });
    trace("########### " + std::to_string(answers_.front()));
    createNumberRow();
    createColourButtons();
    createGrid(picture);
    // The block slides down from above the screen to its place: clear of all its way.
    frame_.keepFlyingAnimalsClearOf(*grid_, gridLandingY_ - gridAboveY_);

    flow_.setParts({overlay_, &frame_.prepareCompletion(overlay_, guard()), &frame_.correctSounds(),
                    wrong_.handle(), true, guard(), COMPARISON, level(), animalCount_});
}

void ComparisonScene::createGrid(int picture) {
    std::string file = "images/animals/" + std::to_string(picture) + ".png";
    WidthHeight natural = getWidthHeight(file);
    // The room for the block: below the hearts bar, the back button and the level label and
    // above the highest reach of the bobbing buttons; or, narrower, between the back button
    // and the label and below the hearts bar alone. The block takes whichever lets it be
    // drawn larger.
    engine::Bounds hearts = inParent(*frame_.hearts()->group());
    engine::Bounds back = overlay_->numChildren() > 0 ? inParent(*overlay_->child(0)) : engine::Bounds{};
    engine::Bounds label = label_ ? inParent(*label_) : engine::Bounds{};
    double rowTop = screenBottom;
    for (auto& g : colours_)
        for (auto& b : g->children())
            rowTop = std::min(rowTop, inParent(*b).yMin - riseBy_ - BOBBING_AMPLITUDE);
    double furniture =
        std::max({hearts.yMax, back.empty ? screenTop : back.yMax, label.empty ? screenTop : label.yMax});
    comparison::Area wide{screenLeft + BLOCK_MARGIN, screenRight - BLOCK_MARGIN, furniture + BLOCK_MARGIN,
                          rowTop - BLOCK_MARGIN};
    double half = std::min(back.empty ? centerX - screenLeft : centerX - back.xMax,
                           label.empty ? screenRight - centerX : label.xMin - centerX) -
                  BLOCK_MARGIN;
    comparison::Area between{centerX - half, centerX + half, hearts.yMax + BLOCK_MARGIN,
                             rowTop - BLOCK_MARGIN};
    auto fit = [&](const comparison::Area& a) {
        return comparison::fitBlock(animalCount_, natural.width, natural.height, a, GRID_COLUMNS, GRID_GAP_X,
                                    GRID_GAP_Y, MAX_ANIMAL_SCALE);
    };
    comparison::BlockFit inWide = fit(wide), inBetween = fit(between);
    bool useWide = inWide.scale >= inBetween.scale;
    const comparison::Area& area = useWide ? wide : between;
    animalScale_ = useWide ? inWide.scale : inBetween.scale;

    std::vector<ImageParam> records(
        size_t(animalCount_), ImageParam(file, natural.width, natural.height, animalScale_, animalScale_));
    MyGridView::create(grid_, screenLeft, screenTop - 10, records, GRID_COLUMNS, GRID_GAP_X, GRID_GAP_Y, {},
                       true, 0.5);
    grid_->fields.value = animalCount_;
    // Centred on the block's own extent: the pictures are centre-anchored, so the block
    // reaches half a picture left of the start x.
    engine::Bounds block = grid_->localRect();
    grid_->x = centerX - (block.xMin + block.xMax) / 2;
    gridAboveY_ = screenTop - BLOCK_MARGIN - block.yMax;
    grid_->y = gridAboveY_;
    gridLandingY_ = (area.top + area.bottom) / 2 - (block.yMin + block.yMax) / 2;
}

void ComparisonScene::createNumberRow() {
    // The numbers are written, not drawn as number pictures: the pictures' own bright colours
    // (a yellow 3 among them) could not all stand out on one button face.
    double buttonWidth = getWidthHeight(COLOUR_BUTTONS[YELLOW].file).width * COLOUR_SCALE;
    double pitch = buttonWidth + BUTTON_GAP;
    // They rise from below the screen to 0.87 of its height: by 100 as a rule, further on a
    // tall screen, where 100 would leave them in sight before they rise.
    double rest = screenTop + 0.87 * screenHeight;
    double below = screenBottom + getWidthHeight(COLOUR_BUTTONS[YELLOW].file).height * COLOUR_SCALE / 2;
    riseBy_ = std::max(RISE, below - rest);
    double y = rest + riseBy_;
    int n = int(answers_.size());
    for (int i = 0; i < n; ++i) {
        int value = answers_[size_t(i)];
        std::string digits = std::to_string(value);
        double x = comparison::placeCentreX(i, n, pitch, centerX);
        auto number = engine::newText(row_.get(), digits, x, y, engine::FontKind::Bold, NUMBER_TEXT_SIZE);
        double size =
            comparison::fittedTextSize(NUMBER_TEXT_SIZE, number->width(), buttonWidth * NUMBER_MAX_WIDTH);
        if (size < NUMBER_TEXT_SIZE) {
            number->removeSelf();
            number = engine::newText(row_.get(), digits, x, y, engine::FontKind::Bold, std::floor(size));
        }
        number->fill = rgb(comparison::NUMBER_INK_R, comparison::NUMBER_INK_G, comparison::NUMBER_INK_B);
        number->fields.id = i + 1;
        number->fields.value = value;
    }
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
            scaleObj(button, COLOUR_SCALE);
            positionObj(button,
                        comparison::colourButtonX(number->x + row_->x, button->width() * button->xScale),
                        number->y + row_->y);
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
    slide.time = moveTime(SLIDE_MS);
    slide.guard = guard();
    slide.onComplete = [this](engine::DisplayObject&) { raiseRow(); };
    rt().tweens().to(grid_, slide);
}

void ComparisonScene::raiseRow() {
    engine::SoundHandle pop = pop_.handle();
    auto rise = [this](const std::shared_ptr<engine::Group>& g,
                       std::function<void(engine::DisplayObject&)> done) {
        engine::TweenParams p;
        p.to.y = g->y - riseBy_;
        p.delay = RISE_DELAY_MS;
        p.time = moveTime(RISE_MS);
        p.guard = guard();
        p.onComplete = std::move(done);
        rt().tweens().to(g, p);
    };
    rise(row_, [this, pop](engine::DisplayObject&) {
        rt().audio().play(pop);
        rt().timers().performWithDelay(
            BOBBING_START_MS, [this](engine::TimerEvent&) { startBobbing(); }, 1, guard());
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
    up.to.y = gridAboveY_;  // out of the screen, however low the block stood
    up.delay = LEAVE_DELAY_MS;
    up.time = moveTime(LEAVE_MS);
    up.guard = guard();
    rt().tweens().to(grid_, up);
    engine::TweenParams down = up;
    down.to.y = row_->y + riseBy_;
    // The numbers go with their bobbing; the colour buttons stay and bob on.
    down.onComplete = [this](engine::DisplayObject& row) {
        if (!bobbing_.empty() && bobbing_.front()->target().get() == &row) bobbing_.front()->destroy();
        row.removeSelf();
    };
    rt().tweens().to(row_, down);
    if (frame_.info())
        flow_.makeSlidingButton(playFrame::NEXT_IMAGE, playFrame::NEXT_PRESSED_IMAGE, centerY, NEXT_SCALE,
                                centerX, "nextButton", [this] { flow_.releaseNext(twinOf(name())); });
}

void ComparisonScene::hide(engine::ScenePhase phase) {
    if (phase != engine::ScenePhase::Did) return;
    // The scene's tweens and timers (the bobbing start, the twin change, the return) hold
    // its guard and end when it is released.
    for (auto& b : bobbing_) b->destroy();
    frame_.destroy();
    wrong_.release();
    pop_.release();
}

std::unique_ptr<engine::Scene> makeComparisonScene() {
    return std::make_unique<ComparisonScene>();
}

namespace comparison {
ModeInfo info() {
    ModeInfo m = tapModeInfo();
    m.mode = COMPARISON;
    m.word = "comparison";
    m.totalLevels = 20;
    m.chooserTitle = N_("Levels - Comparison");
    m.smileyFinalScale = 0.5;
    // No menu button: the mode is complete, but the menu does not offer it.
    m.reportTitle = N_("Comparison");
    m.factWord = "match";
    m.makeScene = [] { return makeComparisonScene(); };
    return m;
}

}  // namespace comparison

LevelManager& zorb_levelmanager_comparison() {
    return *levelManagerFor(COMPARISON);
}

}  // namespace mm
