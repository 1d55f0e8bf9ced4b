#include "app/scenes.h"

#include <map>

#include "app/constants.h"
#include "app/scene_names.h"
#include "app/standin_scenes.h"
#include "menu/menu_scene.h"
#include "modes/addition/addition.h"
#include "modes/division/division.h"
#include "modes/drag_match/drag_match_scene.h"
#include "modes/missing_number/missing_number.h"
#include "modes/multiplication/multiplication.h"
#include "modes/subtraction/subtraction.h"
#include "progress/chooser_scene.h"

namespace mm {

namespace {
// The drag-and-match modes, by mode identifier: the description that sets up the play scene.
const DragMatchMode* dragMatchMode(const std::string& mode) {
    static const std::map<std::string, const DragMatchMode& (*)()> modes = {
        {ADDITION, addition::mode},
        {SUBTRACTION, subtraction::mode},
        {MULTIPLICATION, multiplication::mode},
        {DIVISION, division::mode},
        {MISSING_NUMBER, missingNumber::mode},
    };
    auto it = modes.find(mode);
    return it == modes.end() ? nullptr : &it->second();
}
}  // namespace

void registerScenes(engine::SceneManager& manager) {
    manager.registerScene(SCENE_MENU, [] { return makeMenuScene(); });
    for (const ModeScenes& m : modeScenes()) {
        std::string mode = m.mode;
        manager.registerScene(m.chooser, [mode] { return makeChooserScene(mode); });
        // A play scene and its twin are one scene built under two names. The modes whose
        // play scene is not built yet show a stand-in.
        engine::SceneManager::Factory play;
        if (const DragMatchMode* d = dragMatchMode(mode))
            play = [d] { return makeDragMatchScene(*d); };
        else
            play = [mode] { return makeStandInPlay(mode); };
        manager.registerScene(m.play, play);
        manager.registerScene(m.twin, play);
    }
}

}  // namespace mm
