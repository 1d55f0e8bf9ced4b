/*
 * Takes an exclusive flock on a file in the data directory and hands back a state with a message.
 * The lock alone decides who holds the records; the pid in the file only lets a second game name
 * the holder. Temporary files are removed only on the path where the lock was taken.
 */
#include "engine/store/data_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/platform/log.h"
#include "engine/store/record_store.h"

namespace engine {

DataLock lockDataDir(const std::filesystem::path& dir) {
    // State starts as Failed, so the failure paths below set only the message.
    DataLock out;
    std::error_code ec;
    // An error here is not checked: a directory that is still missing makes the open below fail.
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path file = dir / ".lock";
    // Kept open for the rest of the process on purpose: closing it would free the lock.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        out.message = "could not lock " + engine::quoted(dir.string(), 400) + " (" + std::strerror(errno) +
                      "); going on without: a second game on the same records would not be stopped";
        return out;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, since later calls may overwrite errno.
        const int e = errno;
        if (e == EWOULDBLOCK) {
            char pid[32] = "";
            ssize_t n = ::pread(fd, pid, sizeof pid - 1, 0);
            // A failed or empty read gives an empty text, and the message then names no process.
            pid[n > 0 ? n : 0] = '\0';
            std::string holder = pid;
            while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
            out.state = DataLock::State::Busy;
            out.message = "another game is already playing with the records in " +
                          engine::quoted(dir.string(), 400) +
                          (holder.empty() ? std::string() : " (process " + holder + ")") +
                          "; one game at a time per data directory and profile";
        } else {
            out.message = "could not lock " + engine::quoted(dir.string(), 400) + " (" + std::strerror(e) +
                          "); going on without: a second game on the same records would not be stopped";
        }
        ::close(fd);
        return out;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied first: "99\n" written over "12345\n" would leave "99\n45\n".
    if (::ftruncate(fd, 0) == 0) [[maybe_unused]]
        ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
    out.state = DataLock::State::Taken;
    // No other game uses these records now: whatever a save left under a temporary name is
    // a leftover, whoever's pid it carries.
    RecordStore::removeLeftoverTemps(dir);
    return out;
}

}  // namespace engine
