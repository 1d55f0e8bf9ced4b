// What makes a mode a mode: everything the menu, the chooser, the level manager, the
// completion, the report and the scene registry need to know of it, in one record. Each
// mode's folder under modes/ fills in its own; the game's top registers every mode with one
// line (game/modes.cpp), and the tables of the lower layers read them from here.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/scene.h"

namespace mm {

// A mode's buttons on the menu: the picture "images/btn-<picture>.png" (pressed
// "images/btn-<picture>2.png") and, above it, its label "images/text-<picture>.png".
struct MenuButton {
    std::string picture;
    double x = 0, pictureY = 0, labelY = 0;
    int order = 0;  // the menu makes its buttons in this order, so that the drawing order holds
};

struct ModeInfo {
    using SceneFactory = std::function<std::unique_ptr<engine::Scene>()>;

    // Filled in by the mode.
    std::string mode;  // identifier, e.g. "counting"
    std::string word;  // in its scene and record names, e.g. "count"
    int totalLevels = 0;
    std::string chooserTitle;            // "Levels - Count"
    bool chooserTellsLifeCycle = false;  // the chooser logs "<chooser> : create()" and the like
    std::function<void()> chooserBuilt;  // what the mode sets up each time its chooser is built
    // Completion.
    bool recordsMistakes = false;          // a wrong answer costs the unit its point of level score
    double smileyFinalScale = 0;           // the completion smiley grows from a tenth of its size to this
    double returnDelayMs = 0;              // from the finishing answer to the change to the chooser
    std::optional<MenuButton> menuButton;  // none: the menu offers no way to the mode
    // The parents' report and the cards.
    std::string reportTitle;   // "Missing number"
    std::string reportSign;    // the sign of its equations in the report, "" for none
    std::string cardSign;      // the sign written on a text card, "" for none
    std::string factWord;      // a one-number exercise reads "<factWord> N" in the report
    int exercisesPerUnit = 0;  // exercises solved to earn a heart
    // Builds the mode's play scene; the play scene and its twin are two names for it.
    SceneFactory makeScene;

    // Made from the word by the registry.
    std::string chooser;  // "scene_chooseLevel_<word>"
    std::string play;     // "scene_<word>"
    std::string twin;     // "scene_<word>2"
    std::string record;   // "zorblm_levels_<word>"
};

// What is wrong with a list of modes as registered, in one line; empty when nothing is. A
// mode must say everything the tables read of it (the completion values among them: a mode
// without a return delay would leave a full hearts bar with no way back), and identifiers
// and words must be unique.
std::string modeInfoProblem(const std::vector<ModeInfo>& modes);

// Every registered mode, in the order of their scenes, with its names filled in. The first
// call checks them and refuses (std::logic_error, after a log line) a list with a problem.
const std::vector<ModeInfo>& modeInfos();

// The registration: one line per mode, at the program's top (game/modes.cpp), which alone
// knows every mode's folder.
std::vector<ModeInfo> registeredModes();

}  // namespace mm
