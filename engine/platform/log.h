// Console output of the game: every line goes to the sink's outputs and, when
// capturing is on, into a buffer the automation interface drains.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace engine {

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
