/*
 * Reports when the boxes of display objects start and stop overlapping; it moves nothing. Each
 * step() drops bodies whose object is gone, reads the stage positions, and compares every pair
 * with the overlaps remembered from the step before. Changes are gathered first and reported
 * afterwards, because listeners may add or remove bodies. Bodies are looked up by object address
 * but paired by serial number, so a replaced body starts with no remembered overlaps.
 */
#include "engine/physics/physics.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// A box thinner than a content unit would slip between the steps of a drag.
constexpr double MIN_HALF_SIZE = 0.5;

bool objectAlive(const std::weak_ptr<DisplayObject>& w) {
    auto o = w.lock();
    return o && !o->removed();
}

// A centre with half extents, in stage coordinates.
struct Box {
    double x, y, hw, hh;
};

// The comparison is strict, so boxes that merely touch do not overlap: centres 10 apart with half
// widths of 5 each give 10 < 10, which is false.
bool overlap(const Box& a, const Box& b) {
    return std::abs(a.x - b.x) < a.hw + b.hw && std::abs(a.y - b.y) < a.hh + b.hh;
}
}  // namespace

// The two arguments are ignored, and addBody() also sets the world running.
void PhysicsWorld::start(double, double) {
    running_ = true;
}

// The key is only compared, never dereferenced, so a pointer to a destroyed object is harmless
// here.
const PhysicsWorld::Body* PhysicsWorld::find(const DisplayObject* obj) const {
    for (auto& b : bodies_)
        if (b.key == obj) return &b;
    return nullptr;
}

bool PhysicsWorld::addBody(const ObjPtr& obj, BodyType type, SensorBox box) {
    if (!obj || obj->removed()) return false;
    running_ = true;
    // An object has at most one body: adding it again replaces the old one and forgets its
    // overlaps. If it still overlaps something at the next step, Began is reported again.
    removeBody(obj.get());
    box.halfWidth = std::max(box.halfWidth, MIN_HALF_SIZE);
    box.halfHeight = std::max(box.halfHeight, MIN_HALF_SIZE);
    bodies_.push_back({++nextSerial_, obj, obj.get(), type, box});
    return true;
}

bool PhysicsWorld::hasBody(const DisplayObject* obj) const {
    const Body* b = find(obj);
    return b && objectAlive(b->obj);
}

size_t PhysicsWorld::bodyCount() const {
    return size_t(
        std::count_if(bodies_.begin(), bodies_.end(), [](const Body& b) { return objectAlive(b.obj); }));
}

// The pairs vanish without an Ended report.
void PhysicsWorld::forgetOverlaps(uintptr_t serial) {
    std::erase_if(overlapping_, [serial](const auto& p) { return p.first == serial || p.second == serial; });
}

void PhysicsWorld::setBodyType(const DisplayObject* obj, BodyType type) {
    for (auto& b : bodies_)
        if (b.key == obj && b.type != type) {
            b.type = type;
            // The type decides which pairs count, so they are judged afresh at the next step.
            // Setting the type a body already has leaves its overlaps alone.
            forgetOverlaps(b.serial);
        }
}

std::optional<BodyType> PhysicsWorld::bodyType(const DisplayObject* obj) const {
    if (const Body* b = find(obj)) return b->type;
    return std::nullopt;
}

void PhysicsWorld::removeBody(const DisplayObject* obj) {
    for (size_t i = 0; i < bodies_.size(); ++i)
        if (bodies_[i].key == obj) {
            forgetOverlaps(bodies_[i].serial);
            bodies_.erase(bodies_.begin() + long(i));
            return;
        }
}

int PhysicsWorld::addCollisionListener(std::function<void(CollisionEvent&)> fn, Guard guard) {
    listeners_.push_back({nextListener_, std::move(fn), std::move(guard)});
    return nextListener_++;
}

void PhysicsWorld::removeCollisionListener(int id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

// Listeners with a dead guard stay in the list until the next step(), so they are left out of the
// count here.
size_t PhysicsWorld::collisionListenerCount() const {
    return size_t(std::count_if(listeners_.begin(), listeners_.end(),
                                [](const Listener& l) { return guardAlive(l.guard); }));
}

void PhysicsWorld::step(double) {
    std::erase_if(listeners_, [](const Listener& l) { return !guardAlive(l.guard); });
    if (!running_) return;
    // Going backwards, an erase shifts only entries already visited. Forgetting the overlaps first
    // keeps pairs of vanished bodies from piling up.
    for (size_t i = bodies_.size(); i-- > 0;)
        if (!objectAlive(bodies_[i].obj)) {
            forgetOverlaps(bodies_[i].serial);
            bodies_.erase(bodies_.begin() + long(i));
        }

    // boxes[i] belongs to bodies_[i], so bodies_ must not change until the pair loop is over. The
    // sweep above left only live objects, which is why lock() is used without a test.
    std::vector<Box> boxes;
    boxes.reserve(bodies_.size());
    for (auto& b : bodies_) {
        Point p = b.obj.lock()->stagePosition();
        boxes.push_back({p.x + b.box.offsetX, p.y + b.box.offsetY, b.box.halfWidth, b.box.halfHeight});
    }
    struct Pending {
        CollisionPhase phase;
        uintptr_t a, b;
    };
    // Serials are kept rather than pointers or indexes, which a listener that changes bodies_
    // would make stale.
    std::vector<Pending> pending;
    for (size_t i = 0; i < bodies_.size(); ++i)
        for (size_t j = i + 1; j < bodies_.size(); ++j) {
            const Body &a = bodies_[i], &b = bodies_[j];
            // The smaller serial goes first, so a pair has one key whichever body comes first: 7
            // and 3 are stored as (3, 7).
            const std::pair<uintptr_t, uintptr_t> key = std::minmax(a.serial, b.serial);
            // At least one of the two must be Dynamic; other pairs never count as overlapping.
            bool now =
                (a.type == BodyType::Dynamic || b.type == BodyType::Dynamic) && overlap(boxes[i], boxes[j]);
            bool was = overlapping_.count(key) > 0;
            // Only changes are reported: boxes that overlap for ten steps give one Began at the
            // first and one Ended when they part.
            if (now == was) continue;
            if (now)
                overlapping_.insert(key);
            else
                overlapping_.erase(key);
            pending.push_back({now ? CollisionPhase::Began : CollisionPhase::Ended, a.serial, b.serial});
        }

    // Resolve both objects at each report: an earlier listener may have removed either one.
    auto resolve = [this](uintptr_t serial) -> ObjPtr {
        for (auto& b : bodies_)
            if (b.serial == serial) {
                auto o = b.obj.lock();
                return (o && !o->removed()) ? o : nullptr;
            }
        return nullptr;
    };
    for (auto& c : pending) {
        ObjPtr a = resolve(c.a), b = resolve(c.b);
        // A report is dropped, Ended included, once either object is gone.
        if (!a || !b) continue;
        CollisionEvent e{c.phase, a, b};
        // Copied because a listener may add or remove listeners. The guard is tested right before
        // each call, as an earlier listener may have ended it.
        auto ls = listeners_;
        for (auto& l : ls)
            if (guardAlive(l.guard)) l.fn(e);
    }
}

}  // namespace engine
