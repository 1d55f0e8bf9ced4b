// A physics world used only to tell when sensor boxes start or stop overlapping. Each body
// follows its display object's stage position every frame, so overlaps are what is seen.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/platform/guard.h"

class b2World;
class b2Body;

namespace engine {

enum class BodyType { Dynamic, Kinematic, Static };

struct SensorBox {
    double halfWidth = 10, halfHeight = 10;
    double offsetX = 0, offsetY = 0;
};

struct CollisionEvent {
    std::string phase;  // "began" or "ended"
    ObjPtr object1, object2;
};

class PhysicsWorld {
  public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Starting an already running world only sets its gravity again.
    void start(double gravityX = 0, double gravityY = 0);
    bool running() const { return running_; }

    bool addBody(const ObjPtr& obj, BodyType type, SensorBox box);
    // A removed object has no body from the moment it is removed; the world lets go of the
    // Box2D body at its next step.
    bool hasBody(const DisplayObject* obj) const;
    void setBodyType(const DisplayObject* obj, BodyType type);
    std::optional<BodyType> bodyType(const DisplayObject* obj) const;
    void removeBody(const DisplayObject* obj);
    size_t bodyCount() const;

    int addCollisionListener(std::function<void(CollisionEvent&)> fn, Guard guard = {});
    void removeCollisionListener(int id);
    size_t collisionListenerCount() const;

    // Moves bodies to their objects, drops bodies of removed objects, steps, then hands
    // the overlaps that began or ended to the listeners.
    void step(double dtMs);

  private:
    struct Body;
    Body* find(const DisplayObject* obj) const;
    void destroy(size_t index);
    std::unique_ptr<b2World> world_;
    std::vector<std::unique_ptr<Body>> bodies_;
    struct Listener {
        int id;
        std::function<void(CollisionEvent&)> fn;
        Guard guard;
    };
    std::vector<Listener> listeners_;
    int nextListener_ = 1;
    uintptr_t nextSerial_ = 0;
    bool running_ = false;
    class Contacts;
    std::unique_ptr<Contacts> contacts_;
};

}  // namespace engine
