// Starting a sound card or a display quietly: libraries print their own search on standard
// error (ALSA's eight lines when there is no card 0, a complaint that XDG_RUNTIME_DIR is not
// set), which on a child's or a parent's terminal reads like a fault. The game says in one
// line of its own what it runs without; the libraries' words are kept for the log.
#pragma once
#include <functional>
#include <string>

namespace engine {

// Runs `start` with the process's standard error sent aside, then hands each line written
// there to `keep`. When standard error cannot be sent aside, `start` runs as it is.
void quietly(const std::function<void()>& start, const std::function<void(const std::string&)>& keep);

}  // namespace engine
