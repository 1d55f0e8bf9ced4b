// Console output of the game: every line goes to the sink's outputs and, when
// capturing is on, into a buffer the automation interface drains.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The most of an outside value (an argument, a command's word, a path) that a message
// repeats: a hostile value of a megabyte must not come back as a megabyte.
inline constexpr std::size_t ECHO_MAX = 80;

// `value` in double quotes for a message: at most ECHO_MAX bytes of it, cut at a character's
// start and followed by "..." when cut, with control characters shown as "?".
std::string quoted(std::string_view value, std::size_t max = ECHO_MAX);

class LogSink {
  public:
    enum class Echo { Stdout, Stderr, None };
    void setEcho(Echo echo) { echo_ = echo; }
    void setCapture(bool on) { capture_ = on; }
    // Trace lines (what the game does, step by step) are echoed only when this is on; they
    // are kept and captured either way.
    void setTraceEcho(bool on) { traceEcho_ = on; }
    void trace(const std::string& line) { traceEcho_ ? print(line) : keep(line); }
    void print(const std::string& line);
    // A line for the record only: captured and kept like any other, never echoed.
    void keep(const std::string& line);
    bool capturing() const { return capture_; }
    std::vector<std::string> drain();
    // Every line printed so far in this run (tests read it; bounded to the last 10000 lines).
    const std::vector<std::string>& history() const { return history_; }

  private:
    Echo echo_ = Echo::Stdout;
    bool capture_ = false;
    bool traceEcho_ = true;
    std::vector<std::string> pending_;
    std::vector<std::string> history_;
};

}  // namespace engine
