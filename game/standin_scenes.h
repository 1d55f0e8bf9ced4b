// Minimal play scenes for the modes not built yet: each registers its back-key target,
// shows its name and offers the way forward that the full scene will offer.
#pragma once
#include <memory>
#include <string>

#include "engine/scene/scene.h"

namespace mm {

std::unique_ptr<engine::Scene> makeStandInPlay(const std::string& mode);

}  // namespace mm
