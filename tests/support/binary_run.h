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
    std::vector<std::string> lines;  // standard output (and error, when merged), by lines
    std::string out;                 // standard output (and error, when merged), whole
    std::string err;                 // standard error, when kept apart
    int exitCode = -1;               // under `timeout`, 124 or 137 when the time ran out
};

enum class Stderr { Drop, Merge, Apart };

// `launcher` goes before the binary (a time limit, an environment).
inline BinaryRun runGame(const std::string& args, const std::string& input, const std::string& launcher = "",
                         Stderr how = Stderr::Drop) {
    TempDir tmp;
    auto in = tmp.path() / "in.txt";
    auto errFile = tmp.path() / "err.txt";
    writeFile(in, input);
    std::string redirect = how == Stderr::Drop    ? " 2>/dev/null"
                           : how == Stderr::Merge ? " 2>&1"
                                                  : " 2>" + errFile.string();
    std::string cmd = launcher + " " + std::string(MATHMEADOW_BINARY) + " " + args + " < " + in.string() + redirect;
    BinaryRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[1 << 16];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (how == Stderr::Apart) r.err = readFile(errFile);
    std::istringstream ss(r.out);
    for (std::string l; std::getline(ss, l);) r.lines.push_back(l);
    return r;
}

}  // namespace mmtest
