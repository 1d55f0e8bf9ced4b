// A game in the control mode that runs until it is killed, its standard input held open:
// the first of two games on one data directory.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/fixtures.h"

namespace mmtest {

class RunningGame {
  public:
    // Waits up to 6 s for the game to be ready; its output goes to `out` (beside the data
    // directory when not given).
    explicit RunningGame(const std::filesystem::path& data, std::filesystem::path out = {})
        : out_(out.empty() ? data.parent_path() / "first.out" : std::move(out)) {
        int in[2];
        if (pipe(in) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            close(in[1]);
            std::string args = std::string(MATHMEADOW_BINARY) + " --headless --control --data-dir '" +
                               data.string() + "' > '" + out_.string() + "' 2>&1";
            execl("/bin/sh", "sh", "-c", ("exec " + args).c_str(), nullptr);
            _exit(127);
        }
        close(in[0]);
        stdin_ = in[1];
        for (int i = 0; i < 300 && !ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~RunningGame() { kill9(); }
    RunningGame(const RunningGame&) = delete;
    RunningGame& operator=(const RunningGame&) = delete;
    bool ready() const { return readFile(out_).find("\"ready\"") != std::string::npos; }
    std::string output() const { return readFile(out_); }
    void kill9() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        close(stdin_);
        pid_ = -1;
    }

  private:
    std::filesystem::path out_;
    pid_t pid_ = -1;
    int stdin_ = -1;
};

}  // namespace mmtest
