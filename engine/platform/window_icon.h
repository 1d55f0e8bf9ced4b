// The window's icon, read from the asset tree, so that the task bar and the window switcher
// show the game's own picture rather than a generic one.
#pragma once
#include <filesystem>
#include <functional>
#include <string>

struct SDL_Window;

namespace engine {

// Relative to the asset root; the generator draws it with the other pictures.
inline constexpr const char* WINDOW_ICON_FILE = "images/icon/128.png";

// Sets the icon of `window` from `assetRoot`/WINDOW_ICON_FILE. When the picture cannot be
// read the window keeps the system's icon, `log` gets one line naming the file and the
// cause, and the result is false.
bool setWindowIcon(SDL_Window* window, const std::filesystem::path& assetRoot,
                   const std::function<void(const std::string&)>& log);

}  // namespace engine
