// The level chooser of a mode, "scene_chooseLevel_<word>": one scene built once per mode,
// each with its mode's level manager and title. Over the background and the flying animals
// the manager draws its paged grid of level tiles with the page arrows; a back button leads
// to the menu, and the title names the mode. The progress record is reloaded on every
// entry, so the grid always shows the stars and unlocks as stored.
#pragma once
#include <memory>
#include <string>

#include "engine/scene/scene.h"

namespace mm {

// The title of a mode's chooser ("Levels - Addition"); empty for an unknown mode.
std::string chooserTitle(const std::string& mode);

// The chooser of a mode (its identifier, e.g. "counting"); nullptr for an unknown mode.
std::unique_ptr<engine::Scene> makeChooserScene(const std::string& mode);

}  // namespace mm
