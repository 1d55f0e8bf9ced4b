#include "engine/platform/log.h"

#include <cstdio>

namespace engine {

void LogSink::print(const std::string& line) {
    if (echo_ == Echo::Stdout) {
        std::fprintf(stdout, "%s\n", line.c_str());
        std::fflush(stdout);
    } else if (echo_ == Echo::Stderr) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    keep(line);
}

void LogSink::keep(const std::string& line) {
    if (capture_) pending_.push_back(line);
    if (history_.size() >= 10000) history_.erase(history_.begin(), history_.begin() + 5000);
    history_.push_back(line);
}

std::vector<std::string> LogSink::drain() {
    std::vector<std::string> out;
    out.swap(pending_);
    return out;
}

}  // namespace engine
