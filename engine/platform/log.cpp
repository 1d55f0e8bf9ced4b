/*
 * A printed line is echoed first, then joins kept lines on one path: into the history and, while
 * capture is on, into the pending lines that a drain empties.
 */
#include "engine/platform/log.h"

#include <algorithm>
#include <cstdio>

namespace engine {

std::string quoted(std::string_view value, std::size_t max) {
    std::size_t n = std::min(value.size(), max);
    // Not in the middle of a UTF-8 sequence: back to the start of the character.
    if (n < value.size())
        while (n > 0 && (static_cast<unsigned char>(value[n]) & 0xC0) == 0x80) --n;
    std::string out = "\"";
    // Unsigned, so UTF-8 bytes from 0x80 up do not compare as negative and turn into "?".
    for (unsigned char c : value.substr(0, n)) out += c < 0x20 || c == 0x7f ? '?' : char(c);
    return out + (n < value.size() ? "...\"" : "\"");
}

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
    // The oldest half goes in one erase, so lines are rarely shifted: at 10000, 5001 remain after
    // the push.
    if (history_.size() >= 10000) history_.erase(history_.begin(), history_.begin() + 5000);
    history_.push_back(line);
}

std::vector<std::string> LogSink::drain() {
    std::vector<std::string> out;
    // The swap leaves nothing pending, so a captured line is handed out once.
    out.swap(pending_);
    return out;
}

}  // namespace engine
