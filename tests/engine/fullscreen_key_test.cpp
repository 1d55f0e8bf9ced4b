// The keys that switch between a window and full screen, on their press, so that a quick
// Alt+Enter whose Alt comes up before the Enter still counts.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/platform/runtime.h"

namespace {

TEST(FullscreenKey, F11OrAltEnterOnThePress) {
    struct Case {
        const char* what;
        Uint32 type;
        SDL_Keycode key;
        Uint16 mod;
        Uint8 repeat;
        bool toggles;
    } cases[] = {
        {"F11 pressed", SDL_KEYDOWN, SDLK_F11, KMOD_NONE, 0, true},
        {"F11 released", SDL_KEYUP, SDLK_F11, KMOD_NONE, 0, false},
        {"F11 held down (repeat)", SDL_KEYDOWN, SDLK_F11, KMOD_NONE, 1, false},
        {"Alt+Enter pressed", SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT, 0, true},
        {"Right Alt + keypad Enter", SDL_KEYDOWN, SDLK_KP_ENTER, KMOD_RALT, 0, true},
        {"Enter released after its Alt", SDL_KEYUP, SDLK_RETURN, KMOD_NONE, 0, false},
        {"Enter alone", SDL_KEYDOWN, SDLK_RETURN, KMOD_NONE, 0, false},
        {"Ctrl+Enter", SDL_KEYDOWN, SDLK_RETURN, KMOD_LCTRL, 0, false},
        {"Alt+F", SDL_KEYDOWN, SDLK_f, KMOD_LALT, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_KeyboardEvent key{};
        key.type = c.type;
        key.state = c.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        key.repeat = c.repeat;
        key.keysym.sym = c.key;
        key.keysym.mod = c.mod;
        EXPECT_EQ(engine::togglesFullscreen(key), c.toggles);
    }
}

}  // namespace
