#include "engine/store/data_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/platform/log.h"
#include "engine/store/record_store.h"

namespace engine {

namespace {

// A lock file of ours: a regular file, of this user, with no other name (through a second
// name the pid written into it would overwrite another file).
bool oursAlone(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid();
}

// Puts an empty lock file of ours at `file` in one rename over whatever stands there, which is
// never opened or followed; 0 or the errno of the failure.
int replaceLockFile(const std::filesystem::path& file) {
    std::filesystem::path temp = file;
    temp += ".tmp-" + std::to_string(::getpid());
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return errno;
    ::close(fd);
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        return e;
    }
    return 0;
}

}  // namespace

DataLock lockDataDir(const std::filesystem::path& dir) {
    DataLock out;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path file = dir / ".lock";
    const std::string where = engine::quoted(dir.string(), 400);
    bool replaced = false;
    // A second round after a replacement, and after another game's replacement took the name
    // from under the file we locked.
    for (int round = 0; round < 4; ++round) {
        // Kept open for the rest of the process on purpose: closing it would free the lock.
        int fd =
            ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
        const int openError = fd < 0 ? errno : 0;
        struct stat st {};
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !oursAlone(st))) {
            ::close(fd);
            fd = -1;
        }
        if (fd < 0) {
            struct stat there {};
            if (::lstat(file.c_str(), &there) != 0) {
                // Nothing stands there: the directory lets no file be made.
                out.message = "could not lock " + where + " (" +
                              std::strerror(openError ? openError : errno) +
                              "); going on without: a second game on the same records would not be stopped";
                return out;
            }
            if (replaced) continue;
            if (int e = replaceLockFile(file); e != 0) {
                out.state = DataLock::State::Refused;
                out.message = "could not lock " + where +
                              ": its .lock is not a lock file of the game's and could "
                              "not be replaced (" +
                              std::strerror(e) + "); not starting without the lock";
                return out;
            }
            replaced = true;
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            if (e == EWOULDBLOCK) {
                char pid[32] = "";
                ssize_t n = ::pread(fd, pid, sizeof pid - 1, 0);
                pid[n > 0 ? n : 0] = '\0';
                std::string holder = pid;
                while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
                out.state = DataLock::State::Busy;
                out.message = "another game is already playing with the records in " + where +
                              (holder.empty() ? std::string() : " (process " + holder + ")") +
                              "; one game at a time per data directory and profile";
            } else {
                out.message = "could not lock " + where + " (" + std::strerror(e) +
                              "); going on without: a second game on the same records would not be stopped";
            }
            ::close(fd);
            return out;
        }
        // Locked, but only a lock on the file that still has the name counts.
        struct stat now {};
        if (::lstat(file.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
            ::close(fd);
            replaced = false;
            continue;
        }
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) == 0) [[maybe_unused]]
            ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
        out.state = DataLock::State::Taken;
        // No other game uses these records now: whatever a save left under a temporary name is
        // a leftover, whoever's pid it carries.
        RecordStore::removeLeftoverTemps(dir);
        return out;
    }
    out.state = DataLock::State::Refused;
    out.message = "could not lock " + where +
                  ": its .lock keeps changing under the game; not starting without the lock";
    return out;
}

}  // namespace engine
