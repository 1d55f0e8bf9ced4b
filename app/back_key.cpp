/*
 * Sends the back key to the target the current scene has set: another scene, or "exit" to quit.
 */
#include "app/back_key.h"

#include "app/globals.h"

namespace mm::backKey {

namespace {
std::optional<std::string> gTarget;
// Not owned; it belongs to the runtime, so reset must clear it when the run ends.
engine::SceneManager* gManager = nullptr;
}  // namespace

void reset() {
    gTarget.reset();
    gManager = nullptr;
}

void init(engine::SceneManager& manager) {
    log("backKey : init()");
    gManager = &manager;
    rt().input().addKeyListener(onKeyEvent);
    log("backKey : registerKeyEvent()");
}

void gotoScene(const std::string& target) { gTarget = target; }

const std::optional<std::string>& sceneName() { return gTarget; }

bool onKeyEvent(const engine::KeyEvent& e) {
    bool back = e.keyName == BACK && e.phase == UP;
    bool simulatorB = e.keyName == "b" && e.phase == UP && rt().environment() == SIMULATOR;
    if (!back && !simulatorB) return false;
    log("backKey : backKey pressed");
    // Without a target the key is still reported as handled, so pressing it does nothing.
    if (!gTarget) return true;
    if (*gTarget == "exit") {
        rt().requestQuit(0);
        return true;
    }
    if (gManager) gManager->gotoScene(*gTarget, {engine::SceneOptions::Effect::Fade, -1});
    return true;
}

}  // namespace mm::backKey
