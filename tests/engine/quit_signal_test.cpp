// The watchdog behind SIGTERM: a loop that never looks ends after the short grace; a loop
// that has seen the signal and ends in order is not cut short, however slow its end.

#include "engine/platform/quit_signal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono;

// Runs a child that installs the handlers, gets SIGTERM, and then takes `endMs` to end by
// itself (status 0), having told the watchdog it is ending or not.
int childStatus(bool tellsItEnds, int endMs) {
    pid_t pid = ::fork();
    if (pid == 0) {
        engine::quit_signal::install();
        ::kill(::getpid(), SIGTERM);
        while (!engine::quit_signal::pending()) std::this_thread::sleep_for(milliseconds(1));
        if (tellsItEnds) engine::quit_signal::ending();
        std::this_thread::sleep_for(milliseconds(endMs));
        ::_exit(0);
    }
    int status = -1;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + status;
}

TEST(QuitSignal, TheWatchdogCutsShortOnlyALoopThatNeverLooked) {
    const int slow = engine::quit_signal::GRACE_MS * 2;  // past the grace, well within the end's bound
    static_assert(engine::quit_signal::GRACE_MS * 2 < engine::quit_signal::ENDING_MS);
    EXPECT_EQ(childStatus(false, slow), 128 + SIGTERM);
    EXPECT_EQ(childStatus(true, slow), 0);
    // An end that hangs is still ended, after the longer bound.
    EXPECT_EQ(childStatus(true, engine::quit_signal::ENDING_MS * 3), 128 + SIGTERM);
}

}  // namespace
