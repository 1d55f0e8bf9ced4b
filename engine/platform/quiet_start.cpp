#include "engine/platform/quiet_start.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

namespace engine {

void quietly(const std::function<void()>& start, const std::function<void(const std::string&)>& keep) {
    std::fflush(stderr);
    // A file, not a pipe: a library that writes more than a pipe holds must not block.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
    std::FILE* aside = file.get();
    const int saved = aside ? ::dup(STDERR_FILENO) : -1;
    if (saved < 0 || ::dup2(::fileno(aside), STDERR_FILENO) < 0) {
        if (saved >= 0) ::close(saved);
        start();
        return;
    }
    struct Restore {
        int saved;
        ~Restore() {
            std::fflush(stderr);
            ::dup2(saved, STDERR_FILENO);
            ::close(saved);
        }
    };
    {
        Restore restore{saved};
        start();
    }
    std::rewind(aside);
    // Bounded: the log wants the gist, not a flood.
    char line[512];
    for (int n = 0; n < 64 && std::fgets(line, sizeof line, aside); ++n) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (!text.empty() && keep) keep("stderr: " + text);
    }
}

}  // namespace engine
