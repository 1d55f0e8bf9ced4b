// The command line: one table of options gives both the parser (getopt_long, so that
// "--opt value" and "--opt=value" both work) and the --help text.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "game/app.h"

namespace mm {

struct ParsedArgs {
    enum class Action {
        Run,      // start the game with `options`
        Help,     // print helpText() and end with status 0
        Version,  // print versionText() and end with status 0
        Error,    // print `error` (one line) and a hint, and end with status 2
    };
    Action action = Action::Run;
    AppOptions options;
    std::string error;
};

ParsedArgs parseArgs(const std::vector<std::string>& args);

// Every option with its meaning and default, the keys, and where progress is kept.
std::string helpText();
// "mathmeadow 1.2.3"
std::string versionText();

}  // namespace mm
