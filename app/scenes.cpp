#include "app/scenes.h"

#include "app/scene_names.h"
#include "app/standin_scenes.h"
#include "menu/menu_scene.h"
#include "modes/addition/addition.h"
#include "modes/drag_match/drag_match_scene.h"
#include "progress/chooser_scene.h"

namespace mm {

void registerScenes(engine::SceneManager& manager) {
    manager.registerScene(SCENE_MENU, [] { return makeMenuScene(); });
    for (const ModeScenes& m : modeScenes()) {
        std::string mode = m.mode;
        manager.registerScene(m.chooser, [mode] { return makeChooserScene(mode); });
        // A play scene and its twin are one scene built under two names.
        manager.registerScene(m.play, [mode] { return makeStandInPlay(mode); });
        manager.registerScene(m.twin, [mode] { return makeStandInPlay(mode); });
    }
    // Addition's play scene and its twin: one drag-and-match scene under both names.
    for (const std::string& name : {std::string("scene_addition"), std::string("scene_addition2")})
        manager.registerScene(name, [] { return makeDragMatchScene(addition::mode()); });
}

}  // namespace mm
