// Runs the game binary as a child with a given standard input and collects its standard
// output by lines: for what only the real process shows (exit codes, blocking, limits).
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace mmtest {

struct BinaryRun {
    std::vector<std::string> lines;
    int exitCode = -1;  // under `timeout`, 124 or 137 when the time ran out
};

// `launcher` goes before the binary (a time limit, an environment); standard error is dropped.
inline BinaryRun runGame(const std::string& args, const std::string& input,
                         const std::string& launcher = "") {
    TempDir tmp;
    auto in = tmp.path() / "in.txt";
    writeFile(in, input);
    std::string cmd =
        launcher + " " + std::string(MATHMEADOW_BINARY) + " " + args + " < " + in.string() + " 2>/dev/null";
    BinaryRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[1 << 16];
    std::string acc;
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) acc.append(buf, n);
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream ss(acc);
    for (std::string l; std::getline(ss, l);) r.lines.push_back(l);
    return r;
}

}  // namespace mmtest
