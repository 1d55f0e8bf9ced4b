#include "engine/platform/window_size.h"

#include <algorithm>
#include <cmath>

namespace engine {

WindowSize defaultWindowSize(WindowSize display, WindowSize usable, WindowSize frame) {
    // The shape nearer the display's, measured as a ratio so that 16:9 and 4:3 are judged
    // alike from either side; a portrait display gets the 4:3 window, the nearer landscape.
    double shape = display.w > 0 && display.h > 0 ? double(display.w) / display.h : 4.0 / 3.0;
    bool wide = std::abs(std::log(shape / (16.0 / 9.0))) < std::abs(std::log(shape / (4.0 / 3.0)));
    const int aw = wide ? 16 : 4, ah = wide ? 9 : 3;
    const WindowSize cap = wide ? MAX_WIDE_WINDOW : MAX_SQUARE_WINDOW;
    int roomW = std::min(cap.w, usable.w - frame.w);
    int roomH = std::min(cap.h, usable.h - frame.h);
    // Whole steps of the shape, so that the window is exactly 16:9 or 4:3.
    int steps = std::max(0, std::min(roomW / aw, roomH / ah));
    WindowSize s{steps * aw, steps * ah};
    s.w = std::max(s.w, MIN_WINDOW.w);
    s.h = std::max(s.h, MIN_WINDOW.h);
    return s;
}

}  // namespace engine
