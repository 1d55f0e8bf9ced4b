/*
 * Decodes the icon picture into a temporary ARGB surface, gives it to the window, then frees it on
 * the way out.
 */
#include "engine/platform/window_icon.h"

#include <SDL.h>

#include "engine/render/png_file.h"

namespace engine {

bool setWindowIcon(SDL_Window* window, const std::filesystem::path& assetRoot,
                   const std::function<void(const std::string&)>& log) {
    // Without a window nothing is read or logged, unlike an unreadable picture.
    if (!window) return false;
    const std::filesystem::path file = assetRoot / WINDOW_ICON_FILE;
    std::string why;
    SDL_Surface* icon = readPng(file, SDL_PIXELFORMAT_ARGB8888, why);
    if (!icon) {
        // Calling an empty std::function throws, so a caller may pass none.
        if (log) log("no window icon: cannot load " + file.string() + " (" + why + ")");
        return false;
    }
    // SDL copies the pixels, so the surface can go at once.
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
    return true;
}

}  // namespace engine
