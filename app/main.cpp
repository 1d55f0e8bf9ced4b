// Math Meadow: starts the game in a window, or headless under the control mode.
#include <SDL.h>

#include <filesystem>
#include <iostream>

#include "app/app.h"
#include "app/control.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    bool help = false;
    auto opts = mm::parseArgs(args, error, help);
    if (!opts) {
        if (help) {
            std::cout << mm::usage();
            return 0;
        }
        std::cerr << "mathmeadow: " << error << "\n" << mm::usage();
        return 2;
    }
    if (opts->control && !opts->headless) {
        std::cerr << "mathmeadow: --control needs --headless\n" << mm::usage();
        return 2;
    }
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
    mm::App app(*opts, ec ? std::filesystem::path() : exe.parent_path());
    if (const std::string& why = app.runtime().windowError(); !why.empty()) {
        std::cerr << "mathmeadow: " << why << "; --headless runs the game without a window\n";
        return 1;
    }
    if (opts->control) {
        mm::Controller control(app);
        return control.run(std::cin, std::cout);
    }
    if (opts->headless) {
        // Without the control mode a headless run shows the first frame and ends.
        app.runtime().frame();
        return 0;
    }
    return app.runtime().run();
}
