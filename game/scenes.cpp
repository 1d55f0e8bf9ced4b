#include "game/scenes.h"

#include "app/constants.h"
#include "app/scene_names.h"
#include "game/standin_scenes.h"
#include "menu/menu_scene.h"
#include "modes/addition/addition.h"
#include "modes/comparison/comparison_scene.h"
#include "modes/counting/counting_scene.h"
#include "modes/drag_match/drag_match_scene.h"
#include "progress/chooser_scene.h"

namespace mm {

void registerScenes(engine::SceneManager& manager) {
    manager.registerScene(SCENE_MENU, [] { return makeMenuScene(); });
    for (const ModeScenes& m : modeScenes()) {
        std::string mode = m.mode;
        manager.registerScene(m.chooser, [mode] { return makeChooserScene(mode); });
        // A play scene and its twin are one scene built under two names. The modes whose
        // play scene is not built yet show a stand-in.
        engine::SceneManager::Factory play;
        if (mode == ADDITION)
            play = [] { return makeDragMatchScene(addition::mode()); };
        else if (mode == COUNTING)
            play = [] { return makeCountingScene(); };
        else if (mode == COMPARISON)
            play = [] { return makeComparisonScene(); };
        else
            play = [mode] { return makeStandInPlay(mode); };
        manager.registerScene(m.play, play);
        manager.registerScene(m.twin, play);
    }
}

}  // namespace mm
