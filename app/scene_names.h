// The scenes of the game: the menu and, per mode, a chooser, a play scene and its twin,
// named after the modes (app/mode_info.h).
#pragma once
#include <string>
#include <vector>

#include "app/mode_info.h"

namespace mm {

inline const std::string SCENE_MENU = "scene_menu";

const ModeInfo* modeByMode(const std::string& mode);
const ModeInfo* modeByScene(const std::string& scene);
// Every scene's name: the menu first, then each mode's chooser, play scene and twin.
std::vector<std::string> allSceneNames();
// Those names in one line, for messages: "scene_menu, scene_chooseLevel_count, ...".
std::string sceneNameList();

// The scene a next button leads to from a play scene or its twin.
std::string twinOf(const std::string& playOrTwin);

}  // namespace mm
