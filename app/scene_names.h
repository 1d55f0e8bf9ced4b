// The 22 scenes of the game: the menu and, per mode, a chooser, a play scene and its twin.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace mm {

struct ModeScenes {
    std::string mode;     // mode identifier
    std::string word;     // the word in scene and record names ("count" for counting)
    std::string chooser;  // "scene_chooseLevel_<word>"
    std::string play;     // "scene_<word>"
    std::string twin;     // "scene_<word>2"
};

inline const std::string SCENE_MENU = "scene_menu";

const std::array<ModeScenes, 7>& modeScenes();
const ModeScenes* modeByMode(const std::string& mode);
const ModeScenes* modeByScene(const std::string& scene);
// Every scene's name: the menu first, then each mode's chooser, play scene and twin.
std::vector<std::string> allSceneNames();
// Those names in one line, for messages: "scene_menu, scene_chooseLevel_count, ...".
std::string sceneNameList();

// The scene a next button leads to from a play scene or its twin.
std::string twinOf(const std::string& playOrTwin);

}  // namespace mm
