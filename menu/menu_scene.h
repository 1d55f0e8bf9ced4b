// The main menu, "scene_menu": the first scene and the hub every chooser returns to. Six
// mode buttons lead to the level choosers, each choice scheduling an advert; the menu also
// starts the background music once for the run, offers the music switch and keeps a
// rocking sun, three bobbing animals and the flying animals going while it is shown.
#pragma once
#include <memory>

#include "engine/scene/scene.h"

namespace mm {

std::unique_ptr<engine::Scene> makeMenuScene();

}  // namespace mm
