/*
 * Walks the records once with a cursor: each record becomes a button placed at the cursor and
 * inserted in the group, and that button's displayed size then moves the cursor on. Nothing is
 * measured ahead, so a row's height comes from its last button alone.
 */
#include "components/my_grid_view.h"

#include <algorithm>
#include <cmath>

namespace mm::MyGridView {

std::shared_ptr<engine::Group> create(std::shared_ptr<engine::Group> group, double startX, double startY,
                                      const std::vector<ImageParam>& records, int columns, double gapX,
                                      double gapY, ReleaseFn onRelease, std::optional<bool> visible,
                                      double anchorX) {
    if (!group) group = engine::newGroup();
    // Keeps i % c from dividing by zero; 0 or fewer columns give one button per row.
    const int c = std::max(columns, 1);
    double cx = startX, cy = startY;
    int i = 0;
    for (const ImageParam& r : records) {
        ++i;
        engine::ButtonOptions opts;
        opts.defaultFile = r.filename;
        opts.width = r.width;
        opts.height = r.height;
        if (onRelease) opts.onRelease = onRelease;
        auto button = engine::newButton(nullptr, std::move(opts));
        button->fields.id = i;
        button->x = cx;
        button->y = cy;
        button->xScale = r.xScale;
        button->yScale = r.yScale;
        button->anchorX = anchorX;
        if (visible) button->isVisible = *visible;
        group->insert(button);
        // Displayed size in the group's own units: the parent's transform does not count.
        double shownW = button->width() * std::abs(button->xScale);
        // The magnitude counts, so a mirrored picture still moves the cursor forward: 80 high at
        // scale -0.5 takes 40.
        double shownH = button->height() * std::abs(button->yScale);
        cx += shownW + gapX;
        if (i % c == 0) {
            cx = startX;
            cy += shownH + gapY;
        }
    }
    return group;
}

}  // namespace mm::MyGridView
