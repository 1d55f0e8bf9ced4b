// Lifetime guards: an owner (a scene, a component) holds a Lifetime; timers, tweens and
// listeners it starts hold a Guard and die silently once the owner is gone.
#pragma once
#include <memory>

namespace engine {

using Guard = std::weak_ptr<const void>;

class Lifetime {
public:
    Lifetime() : token_(std::make_shared<char>(0)) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    Guard guard() const { return token_; }
    // Ends everything guarded so far; later guards are fresh.
    void end() { token_ = std::make_shared<char>(0); }

private:
    std::shared_ptr<const void> token_;
};

// True when the guard was never set (no owner) or its owner is still alive.
inline bool guardAlive(const Guard& g) {
    Guard empty;
    bool neverSet = !g.owner_before(empty) && !empty.owner_before(g);
    return neverSet || !g.expired();
}

}  // namespace engine
