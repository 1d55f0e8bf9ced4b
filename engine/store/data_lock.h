// One game at a time per data directory: two games on the same records would each rewrite
// the other's files. The lock is an flock on DIR/.lock, which the system frees whenever the
// process ends, so a kill -9 never leaves the records locked.
#pragma once
#include <filesystem>
#include <string>

namespace engine {

struct DataLock {
    // Failed: the directory let no lock file be made there (read-only, say): the game goes
    // on without. Refused: something that is no lock file of ours stands at its name and
    // could not be replaced: the game does not start.
    enum class State { Taken, Busy, Failed, Refused } state = State::Failed;
    // Busy: who holds it; Failed, Refused: why it could not be taken.
    std::string message;
};

// Takes the lock for the rest of the process (the directory is made when missing), and
// then removes what saves of earlier runs left under temporary names. A ".lock" that is not
// a regular file of ours alone (a link, a FIFO, a file with a second name, another user's) is
// replaced by a new one in one rename, never followed or written.
DataLock lockDataDir(const std::filesystem::path& dir);

}  // namespace engine
