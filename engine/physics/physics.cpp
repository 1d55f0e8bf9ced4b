#include "engine/physics/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <optional>

namespace engine {

namespace {
// Box2D likes sizes of about a metre: 30 content units make one.
constexpr double UNITS_PER_METRE = 30.0;

b2BodyType toB2(BodyType t) {
    switch (t) {
        case BodyType::Dynamic:
            return b2_dynamicBody;
        case BodyType::Kinematic:
            return b2_kinematicBody;
        case BodyType::Static:
            return b2_staticBody;
    }
    return b2_dynamicBody;
}

double stageRotation(const DisplayObject& o) {
    double r = o.rotation;
    for (const Group* p = o.parent(); p; p = p->parent()) r += p->rotation;
    return r;
}
}  // namespace

struct PhysicsWorld::Body {
    // Contacts name bodies by this serial, never by address: a body made while reports are
    // being handed out may reuse the address of one just destroyed.
    uintptr_t serial = 0;
    std::weak_ptr<DisplayObject> obj;
    const DisplayObject* key = nullptr;
    b2Body* body = nullptr;
    BodyType type = BodyType::Dynamic;
};

class PhysicsWorld::Contacts : public b2ContactListener {
  public:
    struct Pending {
        bool began;
        uintptr_t a, b;
    };
    std::vector<Pending> pending;
    void BeginContact(b2Contact* c) override { push(c, true); }
    void EndContact(b2Contact* c) override { push(c, false); }

  private:
    void push(b2Contact* c, bool began) {
        pending.push_back({began, c->GetFixtureA()->GetBody()->GetUserData().pointer,
                           c->GetFixtureB()->GetBody()->GetUserData().pointer});
    }
};

PhysicsWorld::PhysicsWorld() : contacts_(std::make_unique<Contacts>()) {}

PhysicsWorld::~PhysicsWorld() {
    bodies_.clear();
    world_.reset();
}

void PhysicsWorld::start(double gx, double gy) {
    if (!world_) {
        world_ = std::make_unique<b2World>(b2Vec2(float(gx), float(gy)));
        world_->SetContactListener(contacts_.get());
    } else {
        world_->SetGravity(b2Vec2(float(gx), float(gy)));
    }
    running_ = true;
}

PhysicsWorld::Body* PhysicsWorld::find(const DisplayObject* obj) const {
    for (auto& b : bodies_)
        if (b->key == obj) return b.get();
    return nullptr;
}

bool PhysicsWorld::addBody(const ObjPtr& obj, BodyType type, SensorBox box) {
    if (!obj || obj->removed()) return false;
    if (!world_) start();
    if (find(obj.get())) removeBody(obj.get());
    auto b = std::make_unique<Body>();
    b->obj = obj;
    b->key = obj.get();
    b->type = type;
    b2BodyDef def;
    def.type = toB2(type);
    def.allowSleep = false;  // a sleeping body moved by hand never reports a contact
    def.awake = true;
    Point p = obj->stagePosition();
    def.position.Set(float(p.x / UNITS_PER_METRE), float(p.y / UNITS_PER_METRE));
    b->serial = ++nextSerial_;
    def.userData.pointer = b->serial;
    b->body = world_->CreateBody(&def);
    b2PolygonShape shape;
    shape.SetAsBox(float(std::max(box.halfWidth, 0.5) / UNITS_PER_METRE),
                   float(std::max(box.halfHeight, 0.5) / UNITS_PER_METRE),
                   b2Vec2(float(box.offsetX / UNITS_PER_METRE), float(box.offsetY / UNITS_PER_METRE)), 0);
    b2FixtureDef fd;
    fd.shape = &shape;
    fd.isSensor = true;
    fd.density = 1;
    b->body->CreateFixture(&fd);
    bodies_.push_back(std::move(b));
    return true;
}

namespace {
bool objectAlive(const std::weak_ptr<DisplayObject>& w) {
    auto o = w.lock();
    return o && !o->removed();
}
}  // namespace

bool PhysicsWorld::hasBody(const DisplayObject* obj) const {
    Body* b = find(obj);
    return b && objectAlive(b->obj);
}

size_t PhysicsWorld::bodyCount() const {
    return size_t(std::count_if(bodies_.begin(), bodies_.end(), [](auto& b) { return objectAlive(b->obj); }));
}

void PhysicsWorld::setBodyType(const DisplayObject* obj, BodyType type) {
    if (Body* b = find(obj)) {
        b->type = type;
        b->body->SetType(toB2(type));
        b->body->SetAwake(true);
    }
}

std::optional<BodyType> PhysicsWorld::bodyType(const DisplayObject* obj) const {
    if (Body* b = find(obj)) return b->type;
    return std::nullopt;
}

void PhysicsWorld::destroy(size_t i) {
    if (world_ && bodies_[i]->body) world_->DestroyBody(bodies_[i]->body);
    bodies_.erase(bodies_.begin() + long(i));
}

void PhysicsWorld::removeBody(const DisplayObject* obj) {
    for (size_t i = 0; i < bodies_.size(); ++i)
        if (bodies_[i]->key == obj) {
            destroy(i);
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

size_t PhysicsWorld::collisionListenerCount() const {
    return size_t(std::count_if(listeners_.begin(), listeners_.end(),
                                [](const Listener& l) { return guardAlive(l.guard); }));
}

void PhysicsWorld::step(double dtMs) {
    std::erase_if(listeners_, [](const Listener& l) { return !guardAlive(l.guard); });
    if (!world_ || !running_) return;
    for (size_t i = bodies_.size(); i-- > 0;) {
        auto o = bodies_[i]->obj.lock();
        if (!o || o->removed()) {
            destroy(i);
            continue;
        }
        Point p = o->stagePosition();
        b2Body* body = bodies_[i]->body;
        body->SetTransform(b2Vec2(float(p.x / UNITS_PER_METRE), float(p.y / UNITS_PER_METRE)),
                           float(stageRotation(*o) * b2_pi / 180.0));
        body->SetLinearVelocity(b2Vec2(0, 0));
        body->SetAwake(true);
    }
    contacts_->pending.clear();
    world_->Step(float(dtMs / 1000.0), 8, 3);
    auto pending = std::move(contacts_->pending);
    contacts_->pending.clear();
    for (auto& c : pending) {
        // Resolve both objects now: an earlier listener may have removed either one.
        auto resolve = [this](uintptr_t serial) -> ObjPtr {
            for (auto& b : bodies_)
                if (b->serial == serial) {
                    auto o = b->obj.lock();
                    return (o && !o->removed()) ? o : nullptr;
                }
            return nullptr;
        };
        ObjPtr a = resolve(c.a), b = resolve(c.b);
        if (!a || !b) continue;
        CollisionEvent e{c.began ? "began" : "ended", a, b};
        auto ls = listeners_;
        for (auto& l : ls)
            if (guardAlive(l.guard)) l.fn(e);
    }
}

}  // namespace engine
