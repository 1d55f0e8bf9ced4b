// The registration of the modes: one line each, in the order of their scenes (the chooser,
// the play scene and its twin of each, after the menu). Everything else of a mode is in its
// folder under modes/.
#include "app/mode_info.h"
#include "modes/addition/addition.h"
#include "modes/comparison/comparison_scene.h"
#include "modes/counting/counting_scene.h"
#include "modes/division/division.h"
#include "modes/missing_number/missing_number.h"
#include "modes/multiplication/multiplication.h"
#include "modes/subtraction/subtraction.h"

namespace mm {

std::vector<ModeInfo> registeredModes() {
    return {
        counting::info(),       missingNumber::info(), addition::info(),   subtraction::info(),
        multiplication::info(), division::info(),      comparison::info(),
    };
}

}  // namespace mm
