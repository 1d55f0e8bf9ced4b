// Ending on SIGTERM or SIGINT (a desktop's log-out, Ctrl+C) within a second, whatever the
// game is doing. The handler only notes the signal: the game's loop sees it at the next
// frame and ends as on a window close. Where the loop cannot see it (a frame that takes
// long, a call that blocks), a watchdog thread ends the process GRACE_MS after the signal,
// never in the middle of a file being replaced. Once the loop has seen the signal it ends in
// order (a tenth of a second here, a few tenths on a busy machine): the watchdog then waits up to
// ENDING_MS, against an end that hangs, and does not cut a slow but orderly end short. Every
// record is saved as it changes, so nothing is lost either way.
#pragma once
#include <string>

namespace engine::quit_signal {

inline constexpr int GRACE_MS = 500;
inline constexpr int ENDING_MS = 2000;

// Installs the handlers and starts the watchdog; once per process, later calls do nothing.
// A process that never calls it keeps the signals' usual actions.
void install();
bool installed();
// The signal that asked the game to end, or 0.
int pending();
// Called by the game's loop when it has seen the signal and begins its orderly end.
void ending();

// Held while a file is being replaced: the watchdog waits for its end before it ends the
// process. Nothing happens when install was never called, but the guard costs no more.
class WriteGuard {
  public:
    WriteGuard();
    ~WriteGuard();
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;
};

// Held around a step that may block for ever before anything of the game has started (the
// window's creation, which waits for the window manager to show it): a signal then ends the
// process at once, and a step still running after `ms` ends it with `message` on standard
// error and status 1. Without install it only marks the step.
class Deadline {
  public:
    Deadline(int ms, std::string message);
    ~Deadline();
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
};

}  // namespace engine::quit_signal
