// One game at a time per data directory: two games on the same records would each rewrite
// the other's files. The lock is an flock on DIR/.lock, which the system frees whenever the
// process ends, so a kill -9 never leaves the records locked.
#pragma once
#include <filesystem>
#include <string>

namespace engine {

struct DataLock {
    enum class State { Taken, Busy, Failed } state = State::Failed;
    // Busy: who holds it; Failed: why it could not be taken (the game goes on without it).
    std::string message;
};

// Takes the lock for the rest of the process (the directory is made when missing), and
// then removes what saves of earlier runs left under temporary names.
DataLock lockDataDir(const std::filesystem::path& dir);

}  // namespace engine
