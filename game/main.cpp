// Math Meadow: starts the game in a window, or headless under the control mode.
#include <SDL.h>

#include <filesystem>
#include <iostream>

#include "app/i18n.h"
#include "engine/platform/quit_signal.h"
#include "engine/store/data_lock.h"
#include "game/app.h"
#include "game/control.h"
#include "game/options.h"
#include "game/profile.h"
#include "game/report.h"

int main(int argc, char** argv) {
    mm::ParsedArgs parsed = mm::parseArgs(std::vector<std::string>(argv + 1, argv + argc));
    switch (parsed.action) {
        case mm::ParsedArgs::Action::Help:
            std::cout << mm::helpText();
            return 0;
        case mm::ParsedArgs::Action::Version:
            std::cout << mm::versionText();
            return 0;
        case mm::ParsedArgs::Action::Error:
            std::cerr << "mathmeadow: " << parsed.error << " (see mathmeadow --help)\n";
            return 2;
        case mm::ParsedArgs::Action::Run:
            break;
    }
    const mm::AppOptions& opts = parsed.options;
    // A desktop's log-out (SIGTERM) or Ctrl+C ends the game within a second in every state.
    engine::quit_signal::install();
    if (opts.report) {
        // The parents' report in the parent's language, as the game would speak it.
        std::error_code exeError;
        const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", exeError);
        mm::i18n::use(mm::i18n::choose(opts.language).code,
                      mm::i18n::findLocaleDir(exeError ? std::filesystem::path() : exe.parent_path()));
        return mm::runReport(opts, std::cout, std::cerr);
    }
    // One game per data directory and profile: a second would rewrite the first one's records.
    engine::DataLock lock = engine::lockDataDir(mm::recordDir(opts.dataDir, opts.profile));
    if (lock.state == engine::DataLock::State::Busy || lock.state == engine::DataLock::State::Refused) {
        std::cerr << "mathmeadow: " << lock.message << "\n";
        return 1;
    }
    if (lock.state == engine::DataLock::State::Failed) std::cerr << "mathmeadow: " << lock.message << "\n";
    // After the lock: the history of a game still playing is not taken from under it.
    if (opts.forgetHistory) return mm::runForgetHistory(opts, std::cout, std::cerr);
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
    mm::App app(opts, ec ? std::filesystem::path() : exe.parent_path());
    if (const std::string& why = app.runtime().windowError(); !why.empty()) {
        std::cerr << "mathmeadow: " << why << "; --headless runs the game without a window\n";
        return 1;
    }
    if (opts.control) {
        mm::Controller control(app);
        return control.run(std::cin, std::cout);
    }
    if (opts.headless) {
        // Without the control mode a headless run shows the first frame and ends.
        app.runtime().frame();
        return 0;
    }
    return app.runtime().run();
}
