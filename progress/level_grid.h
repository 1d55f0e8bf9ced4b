// The level chooser's paged grid, drawn by a mode's level manager: twelve wooden tiles to a
// page (an open level shows its number and three stars, bright for those earned; a locked
// one shows a lock), all pages side by side in one group that slides by a screen width,
// and two arrows fixed at the screen's edges that turn the pages. A tap on an open tile
// stores the page, makes the level the manager's current level and opens the play scene.
//
//   LevelGrid grid(zorb_levelmanager_addition());
//   grid.init(scene.view());   // loads the progress record, then builds grid and arrows
//
// The grid belongs to one chooser visit; the manager it draws from outlives it. Nothing of
// the grid (a slide's end, the pop of a tapped tile) fires once the grid object is gone.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/display/resources.h"
#include "engine/platform/guard.h"
#include "progress/level_manager.h"

namespace mm {

// Where the tile of a level stands: its page, row and column (each from 1) and the stage
// position of its centre. Pure: from the settings (with the measured sizes) and the
// screen's centre and width.
struct TilePlace {
    int page = 0, row = 0, col = 0;
    double x = 0, y = 0;
};
TilePlace tilePlace(const LevelManagerSettings& s, int level, double centerX, double centerY,
                    double screenWidth);

class LevelGrid {
  public:
    // Pictures are shown at their natural size times this.
    static constexpr double IMAGE_SCALE = 1.4;
    static constexpr double POP_SCALE = 1.2;
    static constexpr double POP_MS = 50;

    explicit LevelGrid(LevelManager& manager);
    LevelGrid(const LevelGrid&) = delete;
    LevelGrid& operator=(const LevelGrid&) = delete;

    LevelManager& manager() const { return m_; }

    // Loads the progress, measures the pictures, inserts the grid group and then the two
    // arrows into the view, and shows the arrows that lead somewhere.
    void init(engine::Group& view);
    // The grid group for the progress as loaded, moved so that currentPage is on screen.
    std::shared_ptr<engine::Group> makeGrid();

    void onTileTap(int level, const std::shared_ptr<engine::DisplayObject>& tile);
    void onPrevTap();
    void onNextTap();
    // The previous arrow shows on every page but the first, the next arrow on every page
    // but the last.
    void updateArrows();
    void hideArrows();

    // The natural size of a picture times IMAGE_SCALE.
    static engine::Size measureImage(const std::string& file);

    engine::Group* grid() const { return grid_.get(); }
    engine::Image* prevArrow() const { return prev_.get(); }
    engine::Image* nextArrow() const { return next_.get(); }
    // True from a tap on an open tile until the grid is gone: the level is opening.
    bool opening() const { return opening_; }

  private:
    void makeTile(engine::Group& group, int level, const TilePlace& place);
    void slide(double dx);
    std::shared_ptr<engine::Image> makeArrow(engine::Group& view, const std::string& file, double w, double h,
                                             double x, double y, void (LevelGrid::*onTap)());
    std::string picture(const std::string& file) const { return m_.settings.imagePrefix + file; }

    LevelManager& m_;
    engine::Handle<engine::Group> grid_;
    engine::Handle<engine::Image> prev_, next_;
    bool opening_ = false;
    engine::Lifetime life_;
};

}  // namespace mm
