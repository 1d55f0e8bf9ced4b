#include "engine/platform/window_icon.h"

#include <SDL.h>
#include <SDL_image.h>

namespace engine {

bool setWindowIcon(SDL_Window* window, const std::filesystem::path& assetRoot,
                   const std::function<void(const std::string&)>& log) {
    if (!window) return false;
    const std::filesystem::path file = assetRoot / WINDOW_ICON_FILE;
    SDL_Surface* icon = IMG_Load(file.c_str());
    if (!icon) {
        if (log) log("no window icon: cannot load " + file.string() + " (" + IMG_GetError() + ")");
        return false;
    }
    // SDL copies the pixels, so the surface can go at once.
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
    return true;
}

}  // namespace engine
