// The headless control mode: one command a line in, one JSON line out. Scenario tests,
// bots and benchmarks drive and inspect the running game through it.
#pragma once
#include <iosfwd>
#include <string>

#include <nlohmann/json.hpp>

#include "game/app.h"

namespace mm {

nlohmann::json dumpTree(const engine::DisplayObject& o);

class Controller {
public:
    explicit Controller(App& app) : app_(app) {}
    // Runs one command; `quit` turns true after "quit" or when the game exited by itself.
    nlohmann::json handle(const std::string& line, bool& quit);
    nlohmann::json ready();
    nlohmann::json state();
    // Reads commands until "quit", the end of input, or the game exiting by itself.
    int run(std::istream& in, std::ostream& out);
    // One command's line as it is read; the commands' table is in control.cpp.
    struct Call;

private:
    nlohmann::json answer(bool ok, const std::string& error = {});
    void addState(nlohmann::json& j);
    void frames(int n);
    App& app_;
};

}  // namespace mm
