#include "engine/platform/file_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include "engine/platform/browser.h"
#include "engine/platform/quit_signal.h"

namespace engine {

namespace {
std::string because(int e, const char* step) {
    return std::string(std::strerror(e)) + " (" + step + ")";
}

// ".NAME.tmp-" : the start of every temporary name of a target.
std::string tempPrefix(const std::filesystem::path& dest) {
    return "." + dest.filename().string() + ".tmp-";
}

bool digits(std::string_view s) {
    if (s.empty() || s.size() > 20) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The pid in a temporary name of ours ("PREFIX<pid>-<n>"), or 0 when the name is not one.
pid_t tempOwner(std::string_view name, std::string_view prefix) {
    if (name.substr(0, prefix.size()) != prefix) return 0;
    name.remove_prefix(prefix.size());
    auto dash = name.find('-');
    if (dash == std::string_view::npos || !digits(name.substr(0, dash)) || !digits(name.substr(dash + 1)))
        return 0;
    long long pid = std::stoll(std::string(name.substr(0, dash)));
    return pid > 0 && pid <= INT_MAX ? pid_t(pid) : 0;
}

// What a killed writer left under a temporary name beside the target goes: a live
// process's may be a write in progress and stays.
void removeLeftovers(const std::filesystem::path& dest) {
    const std::filesystem::path dirPath = dest.parent_path().empty() ? "." : dest.parent_path();
    DIR* dir = ::opendir(dirPath.c_str());
    if (!dir) return;
    const std::string prefix = tempPrefix(dest);
    while (dirent* e = ::readdir(dir)) {
        pid_t pid = tempOwner(e->d_name, prefix);
        if (pid == 0 || pid == ::getpid()) continue;
        if (::kill(pid, 0) == 0 || errno == EPERM) continue;
        ::unlinkat(::dirfd(dir), e->d_name, 0);
    }
    ::closedir(dir);
}
}  // namespace

std::string writeWholeFile(const std::filesystem::path& target, std::string_view bytes) {
    if (target.empty() || !target.has_filename()) return "no file name";
    // The rename would replace a FIFO or a device node, and opening one could block: refuse
    // them. A symbolic link is followed, so that the file it names is the one replaced.
    std::filesystem::path dest = target;
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::error_code ec;
        auto resolved = std::filesystem::weakly_canonical(target, ec);
        if (!ec) dest = resolved;
    }
    const bool exists = ::stat(dest.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return "not a regular file";
    const std::filesystem::path dir = dest.parent_path().empty() ? "." : dest.parent_path();

    // Nothing is cut by a quit signal while the file is being replaced.
    quit_signal::WriteGuard guard;
    removeLeftovers(dest);

    // Without a name while it is written (O_TMPFILE), so that a kill in the middle leaves
    // nothing behind; where the file system cannot, under a temporary name.
    int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    const bool unnamed = fd >= 0;
    static std::atomic<unsigned long> count{0};
    std::filesystem::path temp;
    auto nextTemp = [&] {
        return dir / (tempPrefix(dest) + std::to_string(::getpid()) + "-" + std::to_string(++count));
    };
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = nextTemp();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return because(errno, "creating the temporary file");

    auto fail = [&](int e, const char* step) {
        if (fd >= 0) ::close(fd);
        if (!temp.empty()) ::unlink(temp.c_str());
        return because(e, step);
    };
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno, "writing the temporary file");
        if (n == 0) return fail(EIO, "writing the temporary file");
        done += size_t(n);
    }
    // A file replaced keeps its mode, and its owner where we may give it.
    if (exists) {
        if (::fchmod(fd, st.st_mode & 07777) != 0) return fail(errno, "keeping the file's mode");
        if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
            ::fchown(fd, st.st_uid, st.st_gid) != 0 && errno != EPERM)
            return fail(errno, "keeping the file's owner");
    }
    // A full disk may only show itself here, when the data reaches the file system.
    if (::fsync(fd) != 0 && errno != EINVAL) return fail(errno, "syncing the temporary file");
    if (unnamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        int linked = -1;
        for (int attempt = 0; attempt < 100 && linked != 0; ++attempt) {
            temp = nextTemp();
            linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW);
            if (linked != 0 && errno != EEXIST) break;
        }
        if (linked != 0) {
            int e = errno;
            temp.clear();  // nothing was named
            return fail(e, "naming the temporary file");
        }
    }
    int closed = ::close(fd);
    int closeError = errno;
    fd = -1;
    if (closed != 0) return fail(closeError, "closing the temporary file");
    // What took the file's place since the look above is not replaced either.
    if (::lstat(dest.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        ::unlink(temp.c_str());
        return "not a regular file";
    }
    if (::rename(temp.c_str(), dest.c_str()) != 0) return fail(errno, "renaming it into place");
    // In the browser the file is only in memory until the page copies it to its storage.
    browser::persistSoon();
    return {};
}

}  // namespace engine
