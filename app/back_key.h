// The hardware back key: one app-wide handler; every scene, when built, says where the
// key leads from it.
#pragma once
#include <optional>
#include <string>

#include "engine/input/events.h"
#include "engine/scene/scene.h"

namespace mm {

inline const std::string BACK = "back";
inline const std::string UP = "up";
inline const std::string KEY = "key";
inline const std::string ENVIRONMENT = "environment";
inline const std::string SIMULATOR = "simulator";

namespace backKey {

void init(engine::SceneManager& manager);
void gotoScene(const std::string& target);
const std::optional<std::string>& sceneName();
bool onKeyEvent(const engine::KeyEvent& e);
// Forgets the target and the manager (a fresh start of the app).
void reset();

}  // namespace backKey
}  // namespace mm
