// The default window: the display's own shape, fitted to what the desktop leaves free with
// the window's frame, at most 1280x720 (960x720 at 4:3), never under 480x360.
#include <gtest/gtest.h>

#include "engine/platform/window_size.h"

namespace {

using engine::WindowSize;

// The expected sizes are the largest whole multiple of 16x9 or 4x3 that fits once the frame is
// taken off. First row: 1280x720 less 16x48 leaves 1264x672; 672 / 9 gives 74 whole steps, fewer
// than 1264 / 16 = 79, hence 74 * 16 by 74 * 9 = 1184x666. The nearer ratio picks the shape:
// 1280x1024 is 1.25, closer to 1.33 than to 1.78.
TEST(DefaultWindowSize, FitsTheDisplayInItsOwnShape) {
    struct Case {
        const char* what;
        WindowSize display, usable, frame, expected;
    } cases[] = {
        {"720p display, room for the frame taken off the height", {1280, 720}, {1280, 720}, {16, 48}, {1184, 666}},
        {"720p display, no frame", {1280, 720}, {1280, 720}, {0, 0}, {1280, 720}},
        {"1080p display: capped", {1920, 1080}, {1920, 1080}, {16, 48}, {1280, 720}},
        {"1080p display with a panel: still capped", {1920, 1080}, {1920, 1040}, {16, 48}, {1280, 720}},
        {"1024x768: 4:3 and capped at 960x720", {1024, 768}, {1024, 768}, {16, 48}, {960, 720}},
        {"1366x768 is nearest 16:9", {1366, 768}, {1366, 768}, {16, 48}, {1280, 720}},
        {"1366x768 with a panel", {1366, 768}, {1366, 740}, {16, 48}, {1216, 684}},
        {"portrait 720x1280: a 4:3 window as wide as it fits", {720, 1280}, {720, 1280}, {16, 48}, {704, 528}},
        {"800x600", {800, 600}, {800, 600}, {16, 48}, {736, 552}},
        {"800x600, no frame", {800, 600}, {800, 600}, {0, 0}, {800, 600}},
        {"tiny 400x300: never under the minimum", {400, 300}, {400, 300}, {16, 48}, {480, 360}},
        {"5:4 is nearer 4:3", {1280, 1024}, {1280, 1024}, {16, 48}, {960, 720}},
        {"21:9 is nearer 16:9", {2560, 1080}, {2560, 1080}, {16, 48}, {1280, 720}},
        {"no display size known: 4:3, from the usable area", {0, 0}, {1024, 768}, {0, 0}, {960, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowSize s = engine::defaultWindowSize(c.display, c.usable, c.frame);
        EXPECT_EQ(s.w, c.expected.w);
        EXPECT_EQ(s.h, c.expected.h);
        EXPECT_GE(s.w, engine::MIN_WINDOW.w);
        EXPECT_GE(s.h, engine::MIN_WINDOW.h);
        // At the minimum the window may exceed the desktop, as when 400x300 gives 480x360, so
        // shape and fit are checked only above it.
        if (s.w > engine::MIN_WINDOW.w) {
            // Above the minimum the window is exactly 16:9 or 4:3.
            EXPECT_TRUE(s.w * 9 == s.h * 16 || s.w * 3 == s.h * 4) << s.w << "x" << s.h;
            // The frame counts toward the fit: in the portrait row 704 + 16 is exactly the 720
            // available.
            EXPECT_LE(s.w + c.frame.w, c.usable.w);
            EXPECT_LE(s.h + c.frame.h, c.usable.h);
        }
    }
}

}  // namespace
