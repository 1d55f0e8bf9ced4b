#include "game/scenes.h"

#include <map>

#include "app/constants.h"
#include "app/scene_names.h"
#include "menu/menu_scene.h"
#include "modes/addition/addition.h"
#include "modes/comparison/comparison_scene.h"
#include "modes/counting/counting_scene.h"
#include "modes/division/division.h"
#include "modes/drag_match/drag_match_scene.h"
#include "modes/missing_number/missing_number.h"
#include "modes/multiplication/multiplication.h"
#include "modes/subtraction/subtraction.h"
#include "progress/chooser_scene.h"

namespace mm {

namespace {
// Every mode's play scene, by mode identifier: the drag-and-match modes are one scene set up
// by each mode's description; the tap modes have scenes of their own.
engine::SceneManager::Factory playSceneOf(const std::string& mode) {
    static const std::map<std::string, const DragMatchMode& (*)()> dragMatch = {
        {ADDITION, addition::mode},
        {SUBTRACTION, subtraction::mode},
        {MULTIPLICATION, multiplication::mode},
        {DIVISION, division::mode},
        {MISSING_NUMBER, missingNumber::mode},
    };
    if (auto it = dragMatch.find(mode); it != dragMatch.end()) {
        const DragMatchMode* d = &it->second();
        return [d] { return makeDragMatchScene(*d); };
    }
    if (mode == COUNTING) return [] { return makeCountingScene(); };
    if (mode == COMPARISON) return [] { return makeComparisonScene(); };
    return {};
}
}  // namespace

void registerScenes(engine::SceneManager& manager) {
    manager.registerScene(SCENE_MENU, [] { return makeMenuScene(); });
    for (const ModeScenes& m : modeScenes()) {
        std::string mode = m.mode;
        manager.registerScene(m.chooser, [mode] { return makeChooserScene(mode); });
        // A play scene and its twin are one scene built under two names.
        engine::SceneManager::Factory play = playSceneOf(mode);
        manager.registerScene(m.play, play);
        manager.registerScene(m.twin, play);
    }
}

}  // namespace mm
