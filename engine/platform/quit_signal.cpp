#include "engine/platform/quit_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

namespace engine::quit_signal {

namespace {
using Clock = std::chrono::steady_clock;

std::atomic<int> gSignal{0};
std::atomic<int> gCount{0};
std::atomic<bool> gInstalled{false};
std::atomic<bool> gEnding{false};
int gWake[2] = {-1, -1};
// The terminal's standard error as it was at install: the start-up sends fd 2 to the log
// for a while (the libraries' noise), and the watchdog's last line must still be seen.
int gErr = -1;

// Held by every file replacement, and taken for good by the watchdog before it ends the
// process. Recursive: a write may run inside another (a record kept aside while loading).
std::recursive_mutex& writeLock() {
    static std::recursive_mutex m;
    return m;
}

struct Bound {
    Clock::time_point at;
    std::string message;
};
std::mutex gBoundMutex;
std::optional<Bound> gBound;

void wake() {
    char c = 'w';
    // Non-blocking: a full pipe already wakes the watchdog.
    [[maybe_unused]] ssize_t n = ::write(gWake[1], &c, 1);
}

void onSignal(int sig) {
    const int saved = errno;
    int none = 0;
    gSignal.compare_exchange_strong(none, sig);
    gCount.fetch_add(1);
    wake();
    errno = saved;
}

[[noreturn]] void endNow(int status, const std::string& line) {
    writeLock().lock();  // a file being replaced is finished first
    if (!line.empty()) [[maybe_unused]]
        ssize_t n = ::write(gErr >= 0 ? gErr : STDERR_FILENO, line.data(), line.size());
    ::_exit(status);
}

void watch() {
    // The signals go to the game's thread, whose loop looks for them.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::optional<Clock::time_point> signalled;
    for (;;) {
        std::optional<Clock::time_point> next;
        bool waiting;
        {
            std::lock_guard<std::mutex> l(gBoundMutex);
            waiting = gBound.has_value();
            if (gBound) next = gBound->at;
        }
        const int sig = gSignal.load();
        if (sig && !signalled) signalled = Clock::now();
        if (sig) {
            // Nothing has started while a step of the start-up blocks, and a second signal
            // means it: no grace then.
            const auto end = *signalled + std::chrono::milliseconds(gEnding.load() ? ENDING_MS : GRACE_MS);
            if (waiting || gCount.load() > 1 || Clock::now() >= end)
                endNow(128 + sig,
                       "mathmeadow: ended by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")\n");
            next = next ? std::min(*next, end) : end;
        }
        std::optional<Bound> bound;
        {
            std::lock_guard<std::mutex> l(gBoundMutex);
            bound = gBound;
        }
        if (bound && Clock::now() >= bound->at) endNow(1, bound->message + "\n");
        int timeout = -1;
        if (next) {
            auto ms = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
            timeout = int(std::clamp<long long>(ms, 0, 60000));
        }
        pollfd p{gWake[0], POLLIN, 0};
        if (::poll(&p, 1, timeout) > 0) {
            char buf[64];
            while (::read(gWake[0], buf, sizeof buf) > 0) {
            }
        }
    }
}
}  // namespace

void install() {
    if (gInstalled.exchange(true)) return;
    if (::pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) {
        gInstalled = false;
        return;
    }
    gErr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    std::thread(watch).detach();
}

bool installed() {
    return gInstalled.load();
}

int pending() {
    return gSignal.load();
}

void ending() {
    if (gEnding.exchange(true) || !installed()) return;
    wake();
}

WriteGuard::WriteGuard() {
    writeLock().lock();
}
WriteGuard::~WriteGuard() {
    writeLock().unlock();
}

Deadline::Deadline(int ms, std::string message) {
    {
        std::lock_guard<std::mutex> l(gBoundMutex);
        gBound = Bound{Clock::now() + std::chrono::milliseconds(ms), std::move(message)};
    }
    if (installed()) wake();
}

Deadline::~Deadline() {
    std::lock_guard<std::mutex> l(gBoundMutex);
    gBound.reset();
}

}  // namespace engine::quit_signal
