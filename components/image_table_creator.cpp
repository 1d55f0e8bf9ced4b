/*
 * Computes centred grid positions and applies them either to a group's existing children or to
 * pictures it creates. Both paths share one placement function with a 1-based index, and differ in
 * how they order an incomplete last row.
 */
#include "components/image_table_creator.h"

#include <algorithm>

namespace mm::imageTableCreator {

Place tablePlace(int i, int n, double centerX, int columns, double pitchX, double pitchY, double firstRowY,
                 ShortRow shortRow) {
    // At least 1, because c is a divisor below.
    const int c = std::max(columns, 1);
    auto span = [&](int k) { return pitchX * (std::min(k, c) - 1); };
    const int full = c * (n / c);
    const int rest = n - full;
    double x;
    if (n < c) {
        x = centerX - span(n) / 2 + pitchX * ((i - 1) % n);
    } else if (i <= full) {
        x = centerX - span(c) / 2 + pitchX * ((i - 1) % c);
    } else {
        // With n = 8 and c = 3, full is 6 and rest is 2: by remainder, item 7 gets slot 1 and item
        // 8 slot 0; in order, they get 0 and 1.
        int slot = shortRow == ShortRow::ByRemainder ? i % rest : i - 1 - full;
        x = centerX - span(rest) / 2 + pitchX * slot;
    }
    int row = (i - 1) / c + 1;
    return {x, firstRowY + (row - 1) * pitchY};
}

engine::Group& new2(engine::Group& group, int n, double centerX, int columns, double pitchX, double pitchY,
                    double firstRowY) {
    // Callers pass the child count; never reach past the children that exist.
    int count = std::min(n, group.numChildren());
    for (int i = 1; i <= count; ++i) {
        // Centred for n, not count: 3 children with n = 5 in five columns fill the first three of
        // five places.
        Place p = tablePlace(i, n, centerX, columns, pitchX, pitchY, firstRowY, ShortRow::InOrder);
        auto& child = group.child(i - 1);
        child->x = p.x;
        child->y = p.y;
    }
    return group;
}

std::shared_ptr<engine::Group> create(std::shared_ptr<engine::Group> group, const std::string& file,
                                      double centerX, double width, double height, int n, int columns,
                                      double pitchX, double pitchY, double firstRowY) {
    if (!group) group = engine::newGroup();
    // Counts only the new pictures, not children the group already has.
    for (int i = 1; i <= n; ++i) {
        auto picture = engine::newImageRect(group.get(), file, width, height);
        Place p = tablePlace(i, n, centerX, columns, pitchX, pitchY, firstRowY, ShortRow::ByRemainder);
        picture->x = p.x;
        picture->y = p.y;
    }
    return group;
}

}  // namespace mm::imageTableCreator
