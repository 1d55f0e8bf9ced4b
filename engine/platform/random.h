// The game's one random source: uniform whole numbers, repeatable when seeded.
#pragma once
#include <cstdint>
#include <optional>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(std::optional<uint64_t> seed = std::nullopt) { reseed(seed); }
    void reseed(std::optional<uint64_t> seed) {
        gen_.seed(seed ? *seed : std::random_device{}());
        draws_ = 0;
    }
    // A whole number from lo to hi, both included (lo <= hi).
    int uniform(int lo, int hi) {
        ++draws_;
        if (hi <= lo) return lo;
        return std::uniform_int_distribution<int>(lo, hi)(gen_);
    }
    double uniformReal() {
        ++draws_;
        return std::uniform_real_distribution<double>(0.0, 1.0)(gen_);
    }
    // How many numbers were drawn since seeding (tests count draws with it).
    uint64_t draws() const { return draws_; }

private:
    std::mt19937_64 gen_;
    uint64_t draws_ = 0;
};

}  // namespace engine
