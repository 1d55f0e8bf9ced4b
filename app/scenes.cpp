#include "app/scenes.h"

#include "app/scene_names.h"
#include "app/standin_scenes.h"

namespace mm {

void registerScenes(engine::SceneManager& manager) {
    manager.registerScene(SCENE_MENU, [] { return makeStandInMenu(); });
    for (const ModeScenes& m : modeScenes()) {
        std::string mode = m.mode;
        manager.registerScene(m.chooser, [mode] { return makeStandInChooser(mode); });
        // A play scene and its twin are one scene built under two names.
        manager.registerScene(m.play, [mode] { return makeStandInPlay(mode); });
        manager.registerScene(m.twin, [mode] { return makeStandInPlay(mode); });
    }
}

}  // namespace mm
