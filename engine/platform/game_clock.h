// The game clock of a window run: wall time since the start, less every stretch spent
// paused. While paused it stands still, and after a pause it goes on from where it
// stopped, so that nothing the game times runs unseen or jumps when the window is back.
#pragma once
#include <cstdint>

namespace engine {

class GameClock {
public:
    void start(std::uint64_t wallMs) {
        start_ = wallMs;
        pausedFor_ = 0;
        paused_ = false;
    }
    void pause(std::uint64_t wallMs) {
        if (paused_) return;
        paused_ = true;
        pausedAt_ = wallMs;
    }
    void resume(std::uint64_t wallMs) {
        if (!paused_) return;
        paused_ = false;
        if (wallMs > pausedAt_) pausedFor_ += wallMs - pausedAt_;
    }
    bool paused() const { return paused_; }
    // Milliseconds of game time at the given wall time.
    double now(std::uint64_t wallMs) const {
        std::uint64_t end = paused_ ? pausedAt_ : wallMs;
        std::uint64_t ran = end > start_ + pausedFor_ ? end - start_ - pausedFor_ : 0;
        return double(ran);
    }
    // Wall time spent paused so far (not counting a pause still running).
    std::uint64_t pausedFor() const { return pausedFor_; }

private:
    std::uint64_t start_ = 0, pausedAt_ = 0, pausedFor_ = 0;
    bool paused_ = false;
};

}  // namespace engine
