#include "game/scenes.h"

#include "app/scene_names.h"
#include "menu/menu_scene.h"
#include "progress/chooser_scene.h"

namespace mm {

void registerScenes(engine::SceneManager& manager) {
    manager.registerScene(SCENE_MENU, [] { return makeMenuScene(); });
    for (const ModeInfo& m : modeInfos()) {
        std::string mode = m.mode;
        manager.registerScene(m.chooser, [mode] { return makeChooserScene(mode); });
        // A play scene and its twin are one scene built under two names.
        manager.registerScene(m.play, m.makeScene);
        manager.registerScene(m.twin, m.makeScene);
    }
}

}  // namespace mm
