// The scene registry: the one place that knows every scene of the game.
#pragma once
#include "engine/scene/scene.h"

namespace mm {
void registerScenes(engine::SceneManager& manager);
}
