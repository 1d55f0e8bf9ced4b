#include "engine/platform/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace engine {

namespace {
std::string because(int e, const char* step) {
    return std::string(std::strerror(e)) + " (" + step + ")";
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
    if (::stat(dest.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return "not a regular file";

    static std::atomic<unsigned long> count{0};
    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = dest.parent_path() / ("." + dest.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                                     "-" + std::to_string(++count));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return because(errno, "creating the temporary file");

    auto fail = [&](int e, const char* step) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return because(e, step);
    };
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno, "writing the temporary file");
        if (n == 0) return fail(EIO, "writing the temporary file");
        done += size_t(n);
    }
    // A full disk may only show itself here, when the data reaches the file system.
    if (::fsync(fd) != 0 && errno != EINVAL) return fail(errno, "syncing the temporary file");
    int closed = ::close(fd);
    int closeError = errno;
    fd = -1;
    if (closed != 0) return fail(closeError, "closing the temporary file");
    if (::rename(temp.c_str(), dest.c_str()) != 0) return fail(errno, "renaming it into place");
    return {};
}

}  // namespace engine
