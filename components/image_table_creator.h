// Table layout: objects on rows of fixed pitch, every row centred on a given x.
//
//   new2(group, n, X, c, p, q, Y)  places children 1..n of `group` (exercise cards, trays);
//   create(group, file, X, w, h, n, c, p, q, Y)  makes n pictures of `file` at w x h, places
//   them and inserts them in order (the counting grid); a null group gets a new one.
//
// Object i (from 1) stands on row ceil(i / c), q apart from the first row at Y. A short
// last row is centred on its own width. `create` fills it in the order i mod R (R its
// length); `new2` keeps child order left to right there, since its children differ.
#pragma once
#include <memory>
#include <string>

#include "engine/display/display.h"

namespace mm::imageTableCreator {

enum class ShortRow { InOrder, ByRemainder };

struct Place {
    double x = 0, y = 0;
};

// Where object i of n goes. Columns below 1 count as 1.
Place tablePlace(int i, int n, double centerX, int columns, double pitchX, double pitchY, double firstRowY,
                 ShortRow shortRow);

engine::Group& new2(engine::Group& group, int n, double centerX, int columns, double pitchX, double pitchY,
                    double firstRowY);

std::shared_ptr<engine::Group> create(std::shared_ptr<engine::Group> group, const std::string& file,
                                      double centerX, double width, double height, int n, int columns,
                                      double pitchX, double pitchY, double firstRowY);

}  // namespace mm::imageTableCreator
