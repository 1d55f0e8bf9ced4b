// Named scenes with the life-cycle create, show (will, did), hide (will, did), destroy.
// Every entry builds a new scene object from its factory: nothing of an earlier visit lives on.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/display/display.h"
#include "engine/platform/guard.h"

namespace engine {

enum class ScenePhase { Will, Did };

class Scene {
public:
    virtual ~Scene() = default;
    virtual void create() {}
    virtual void show(ScenePhase) {}
    virtual void hide(ScenePhase) {}
    virtual void destroy() {}
    // Asked when the screen changed size: true when the scene may be made again at once,
    // to fit the new screen, with nothing lost (it keeps what the new one must carry on).
    // Otherwise it keeps its layout, clipped to the area it was made for, until the next
    // scene change.
    virtual bool layOutAgain() { return false; }

    Group& view() { return *view_; }
    const std::shared_ptr<Group>& viewPtr() const { return view_; }
    const std::string& name() const { return name_; }
    // Ends with the scene: guard the scene's timers and listeners with it.
    Guard guard() const { return life_.guard(); }

private:
    friend class SceneManager;
    std::shared_ptr<Group> view_ = std::make_shared<Group>();
    std::string name_;
    Lifetime life_;
};

struct SceneOptions {
    enum class Effect { None, Fade };
    Effect effect = Effect::None;
    double time = -1;  // < 0: the default fade duration
};

class SceneManager {
public:
    using Factory = std::function<std::unique_ptr<Scene>()>;
    static constexpr double DEFAULT_FADE_MS = 400;

    SceneManager(Group& sceneLayer, std::function<void(const std::string&)> log);
    ~SceneManager();

    void registerScene(const std::string& name, Factory f);
    bool hasScene(const std::string& name) const { return factories_.count(name) > 0; }
    // Asks for a change to the named scene. The change is made at one fixed point of the
    // frame (update), never inside the caller: the scene asking finishes its handler first.
    // While a change is asked for or runs, a new request is dropped (one log line) and false
    // is returned; so is an unknown name.
    bool gotoScene(const std::string& name, SceneOptions opts = {});
    void setRecycleOnSceneChange(bool on) { recycle_ = on; }
    // Runs before each scene is built: what every new scene's layout reads (the screen
    // metrics) is brought up to date there, in one place.
    void setBeforeCreate(std::function<void()> fn) { beforeCreate_ = std::move(fn); }
    // Runs each time a scene has become the current one, with its name.
    void setOnCurrent(std::function<void(const std::string&)> fn) { onCurrent_ = std::move(fn); }
    // Releases every scene that is not the current one.
    void removeHidden();
    // Makes a change asked for since the last call (build, create, hide "will", show
    // "will"), then advances the running one; the runtime calls it once per frame.
    void update(double now);

    Scene* current() const { return current_.get(); }
    std::string currentName() const { return current_ ? current_->name() : std::string(); }
    bool transitioning() const { return pending_ != nullptr || queued_.has_value(); }
    // A change asked for and not yet made: the scene coming in is not built yet.
    bool changeQueued() const { return queued_.has_value(); }
    size_t hiddenCount() const { return hidden_.size(); }

  private:
    void begin(const std::string& name, SceneOptions opts);
    void finish();
    void release(std::unique_ptr<Scene> s);
    Group& layer_;
    std::function<void(const std::string&)> log_;
    std::map<std::string, Factory> factories_;
    std::unique_ptr<Scene> current_;
    std::vector<std::unique_ptr<Scene>> hidden_;
    struct Change {
        std::unique_ptr<Scene> next;
        double duration = 0;
        double start = -1;
    };
    std::unique_ptr<Change> pending_;
    struct Request {
        std::string name;
        SceneOptions opts;
    };
    std::optional<Request> queued_;
    bool recycle_ = false;
    std::function<void()> beforeCreate_;
    std::function<void(const std::string&)> onCurrent_;
};

}  // namespace engine
