// The window's size when none is asked for: the largest of the display's own shape
// (16:9 or 4:3, whichever is nearer) that fits the usable area with its frame, no larger
// than 1280x720 (960x720 at 4:3) and never smaller than the smallest the window allows.
#pragma once

namespace engine {

struct WindowSize {
    int w = 0, h = 0;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

constexpr WindowSize MIN_WINDOW{480, 360};
constexpr WindowSize MAX_WIDE_WINDOW{1280, 720};
constexpr WindowSize MAX_SQUARE_WINDOW{960, 720};
// What a window manager's frame takes, before the window exists to say.
constexpr WindowSize FRAME_ALLOWANCE{16, 48};

// `display` is the display's whole size (its shape), `usable` what the desktop leaves free
// (without panels), `frame` the width and height the window's frame adds.
WindowSize defaultWindowSize(WindowSize display, WindowSize usable, WindowSize frame);

}  // namespace engine
