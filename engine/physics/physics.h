// Tells when sensor boxes start or stop overlapping, nothing more: no forces, no motion.
// Each body sits on its display object's stage position every step, so overlaps are what
// the child sees. Boxes stay upright (nothing that has a body turns).
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "engine/display/display.h"
#include "engine/platform/guard.h"

namespace engine {

// Two bodies overlap only when at least one of them is dynamic. A drag turns its object
// kinematic, so two dragged tiles never meet.
enum class BodyType { Dynamic, Kinematic, Static };

struct SensorBox {
    double halfWidth = 10, halfHeight = 10;
    double offsetX = 0, offsetY = 0;  // from the object's stage position to the box's centre
};

enum class CollisionPhase { Began, Ended };

struct CollisionEvent {
    CollisionPhase phase;
    ObjPtr object1, object2;
};

class PhysicsWorld {
  public:
    // Gravity is taken for the callers' sake and moves nothing: every body is held at its
    // object. Starting an already running world changes nothing.
    void start(double gravityX = 0, double gravityY = 0);
    bool running() const { return running_; }

    bool addBody(const ObjPtr& obj, BodyType type, SensorBox box);
    // A removed object has no body from the moment it is removed; the world lets go of
    // what it kept for it at its next step.
    bool hasBody(const DisplayObject* obj) const;
    // A change of type forgets the body's overlaps without telling: those that still hold
    // begin again at the next step.
    void setBodyType(const DisplayObject* obj, BodyType type);
    std::optional<BodyType> bodyType(const DisplayObject* obj) const;
    void removeBody(const DisplayObject* obj);
    size_t bodyCount() const;

    int addCollisionListener(std::function<void(CollisionEvent&)> fn, Guard guard = {});
    void removeCollisionListener(int id);
    size_t collisionListenerCount() const;

    // Drops bodies of removed objects, then hands the overlaps that began or ended since
    // the last step to the listeners. A body that goes ends its overlaps without a report.
    void step(double dtMs);

  private:
    struct Body {
        // Overlaps name bodies by this serial, never by address: a body made while reports
        // are being handed out may reuse the memory of one just dropped.
        uintptr_t serial = 0;
        std::weak_ptr<DisplayObject> obj;
        const DisplayObject* key = nullptr;
        BodyType type = BodyType::Dynamic;
        SensorBox box;
    };
    const Body* find(const DisplayObject* obj) const;
    void forgetOverlaps(uintptr_t serial);
    std::vector<Body> bodies_;
    std::set<std::pair<uintptr_t, uintptr_t>> overlapping_;  // lower serial first
    struct Listener {
        int id;
        std::function<void(CollisionEvent&)> fn;
        Guard guard;
    };
    std::vector<Listener> listeners_;
    int nextListener_ = 1;
    uintptr_t nextSerial_ = 0;
    bool running_ = false;
};

}  // namespace engine
