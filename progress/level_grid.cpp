#include "progress/level_grid.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/globals.h"
#include "components/number_text.h"

namespace mm {

TilePlace tilePlace(const LevelManagerSettings& s, int level, double cx, double cy, double screenW) {
    const int perPage = s.numCols * s.numRows;
    TilePlace p;
    p.page = (level - 1) / perPage + 1;
    const int onPage = (level - 1) % perPage;
    p.row = onPage / s.numCols + 1;
    p.col = onPage % s.numCols + 1;
    // The page's left and top edges: the 4 x 3 tiles with their gaps centred on the page.
    const double left =
        cx + (p.page - 1) * screenW + s.gridOffsetX - (s.numCols * s.tileWidth + s.numCols * s.colSpace) / 2;
    const double top = cy + s.gridOffsetY - (s.numRows * s.tileHeight + s.numRows * s.rowSpace) / 2;
    p.x = left + p.col * (s.tileWidth + s.colSpace) - s.tileWidth / 2 - s.colSpace / 2;
    p.y = top + p.row * (s.tileHeight + s.rowSpace) - s.tileHeight / 2 - s.rowSpace / 2;
    return p;
}

LevelGrid::LevelGrid(LevelManager& manager) : m_(manager) {}

engine::Size LevelGrid::measureImage(const std::string& file) {
    const WidthHeight wh = getWidthHeight(file);
    return {wh.width * IMAGE_SCALE, wh.height * IMAGE_SCALE};
}

void LevelGrid::init(engine::Group& view) {
    const int page = m_.currentPage;
    const bool keepPage = std::exchange(m_.keepPage, false);
    m_.loadProgress();
    if (keepPage) m_.currentPage = page;

    LevelManagerSettings& s = m_.settings;
    auto measure = [this](const std::string& file, double& w, double& h) {
        engine::Size size = measureImage(picture(file));
        w = size.w;
        h = size.h;
    };
    measure(s.levelSquareImage, s.tileWidth, s.tileHeight);
    measure(s.starImage, s.starWidth, s.starHeight);
    measure(s.lockImage, s.lockWidth, s.lockHeight);
    measure(s.prevImage, s.prevWidth, s.prevHeight);
    measure(s.nextImage, s.nextWidth, s.nextHeight);

    view.insert(makeGrid());
    prev_ =
        makeArrow(view, s.prevImage, s.prevWidth, s.prevHeight, screenLeft + s.prevWidth / 2 + s.prevOffsetX,
                  centerY + s.prevOffsetY, &LevelGrid::onPrevTap);
    next_ =
        makeArrow(view, s.nextImage, s.nextWidth, s.nextHeight, screenRight - s.nextWidth / 2 + s.nextOffsetX,
                  centerY + s.nextOffsetY, &LevelGrid::onNextTap);
    updateArrows();
}

std::shared_ptr<engine::Image> LevelGrid::makeArrow(engine::Group& view, const std::string& file, double w,
                                                    double h, double x, double y,
                                                    void (LevelGrid::*onTap)()) {
    auto arrow = engine::newImageRect(&view, picture(file), w, h);
    arrow->x = x;
    arrow->y = y;
    engine::Guard guard = life_.guard();
    arrow->addTapListener([this, guard, onTap](engine::TapEvent&) {
        if (engine::guardAlive(guard)) (this->*onTap)();
        return true;
    });
    return arrow;
}

std::shared_ptr<engine::Group> LevelGrid::makeGrid() {
    const LevelManagerSettings& s = m_.settings;
    auto group = engine::newGroup();
    const int places = s.numPages * s.numRows * s.numCols;
    for (int n = 1; n <= std::min(s.totalLevels, places); ++n)
        makeTile(*group, n, tilePlace(s, n, centerX, centerY, screenWidth));
    group->x = -(m_.currentPage - 1) * screenWidth;
    grid_ = group;
    return group;
}

void LevelGrid::makeTile(engine::Group& group, int level, const TilePlace& place) {
    const LevelManagerSettings& s = m_.settings;
    // A level the loaded lists do not reach is as in a new record.
    const size_t i = size_t(level) - 1;
    const bool locked = i < m_.levelLocked.size() ? bool(m_.levelLocked[i]) : m_.newLocked(level);
    const int stars = i < m_.starsOnLevel.size() ? m_.starsOnLevel[i] : 0;

    // The parts in this order, each drawn over the one before.
    auto tile = engine::newImageRect(&group, picture(s.levelSquareImage), s.tileWidth, s.tileHeight);
    tile->x = place.x;
    tile->y = place.y;
    tile->fields.levelNum = level;

    if (s.showLevelNum && (!locked || s.showLevelNumWhenLocked)) {
        const double x = place.x + s.levelNumTextXOffset, y = place.y + s.levelNumTextYOffset;
        const std::string text = std::to_string(level);
        newNumberText(&group, text, x, y, s.levelNumFontSize);
    }

    if (locked) {
        auto lock = engine::newImageRect(&group, picture(s.lockImage), s.lockWidth, s.lockHeight);
        lock->x = place.x + s.lockOffsetX;
        lock->y = place.y + s.lockOffsetY;
        return;  // a locked tile has no stars and takes no taps
    }

    for (int star = 1; star <= s.maxStars; ++star) {
        const std::string& file = star > stars ? s.emptyStarImage : s.starImage;
        auto img = engine::newImageRect(&group, picture(file), s.starWidth, s.starHeight);
        img->x = place.x - s.tileWidth / 2 + star * s.tileWidth / 4 + s.starOffsetX;
        img->y = place.y + s.tileHeight / 2 - s.starHeight / 2 + s.starOffsetY;
    }

    engine::Guard guard = life_.guard();
    std::weak_ptr<engine::DisplayObject> self = tile;
    tile->addTapListener([this, guard, level, self](engine::TapEvent&) {
        if (engine::guardAlive(guard))
            if (auto t = self.lock()) onTileTap(level, t);
        return true;
    });
}

void LevelGrid::onTileTap(int level, const std::shared_ptr<engine::DisplayObject>& tile) {
    // One tap opens one level: further taps during the pop, on this tile or another, are
    // ignored.
    if (opening_) return;
    opening_ = true;
    const LevelManagerSettings& s = m_.settings;

    // The page the tile stands on. It is the page shown, but for a tap during a slide,
    // when currentPage already names the page coming in while the tapped tile is on the
    // page going out: the chooser should reopen where the level was picked.
    m_.storePage(tilePlace(s, level, centerX, centerY, screenWidth).page);
    m_.playSound(m_.selectSound);
    m_.currentLevel = level;

    engine::TweenParams pop;
    pop.to.xScale = POP_SCALE;
    pop.to.yScale = POP_SCALE;
    pop.time = POP_MS;
    pop.guard = life_.guard();
    pop.onComplete = [this](engine::DisplayObject&) { m_.openPlayScene(); };
    rt().tweens().to(tile, std::move(pop));
}

// While a level opens the page stays as it is.
void LevelGrid::onNextTap() {
    if (opening_) return;
    if (m_.currentPage >= m_.settings.numPages) return;
    ++m_.currentPage;
    slide(-screenWidth);
    m_.playSound(m_.nextPageSound);
}

void LevelGrid::onPrevTap() {
    if (opening_) return;
    if (m_.currentPage <= 1) return;
    --m_.currentPage;
    slide(screenWidth);
    m_.playSound(m_.prevPageSound);
}

// Both arrows stay hidden while the grid moves, so no second slide can start.
void LevelGrid::slide(double dx) {
    hideArrows();
    auto group = grid_.lock();
    if (!group) return;
    engine::TweenParams p;
    p.to.x = group->x + dx;
    p.time = m_.settings.slideTime;
    p.guard = life_.guard();
    p.onComplete = [this](engine::DisplayObject&) { updateArrows(); };
    rt().tweens().to(group, std::move(p));
}

void LevelGrid::updateArrows() {
    if (auto prev = prev_.lock()) prev->isVisible = m_.currentPage != 1;
    if (auto next = next_.lock()) next->isVisible = m_.currentPage < m_.settings.numPages;
}

void LevelGrid::hideArrows() {
    if (auto prev = prev_.lock()) prev->isVisible = false;
    if (auto next = next_.lock()) next->isVisible = false;
}

}  // namespace mm
