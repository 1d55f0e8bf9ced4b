// A headless Chromium for the tests of the report's page: found on the PATH, run on a file
// with its own empty profile, nothing fetched in the background, and the sandbox off only
// where it cannot run (as root).
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/fixtures.h"

namespace mmtest {

// Standard output of a shell command, and its exit status in `status`.
inline std::string capture(const std::string& cmd, int& status) {
    std::string out;
    status = -1;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[1 << 16];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int st = pclose(p);
    status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

class Chromium {
  public:
    // Empty when Chromium is not installed.
    static std::string find() {
        int status = -1;
        std::string path = capture("command -v chromium 2>/dev/null", status);
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
        return status == 0 ? path : "";
    }

    explicit Chromium(std::string binary) : binary_(std::move(binary)) {}

    // The document the browser built from the page; `status` is its exit status.
    std::string dumpDom(const std::filesystem::path& page, int& status) const {
        return capture(command() + " --dump-dom " + url(page) + " 2>/dev/null", status);
    }
    // A PNG of the page at 1100 x 1500; the exit status.
    int screenshot(const std::filesystem::path& page, const std::filesystem::path& png) const {
        int status = -1;
        capture(command() + " --hide-scrollbars --window-size=1100,1500 --screenshot='" + png.string() +
                    "' " + url(page) + " 2>/dev/null",
                status);
        return status;
    }

  private:
    std::string command() const {
        std::string c = "timeout 120 '" + binary_ +
                        "' --headless --disable-gpu --no-first-run --disable-background-networking"
                        " --disable-component-update --disable-sync --user-data-dir='" +
                        profile_.path().string() + "'";
        if (::geteuid() == 0) c += " --no-sandbox";  // the sandbox refuses to run as root
        return c;
    }
    static std::string url(const std::filesystem::path& page) { return "'file://" + page.string() + "'"; }

    std::string binary_;
    TempDir profile_;
};

}  // namespace mmtest
