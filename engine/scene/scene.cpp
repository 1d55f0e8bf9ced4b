#include "engine/scene/scene.h"

namespace engine {

SceneManager::SceneManager(Group& layer, std::function<void(const std::string&)> log)
    : layer_(layer), log_(std::move(log)) {}

SceneManager::~SceneManager() {
    queued_.reset();
    pending_.reset();
    hidden_.clear();
    current_.reset();
}

void SceneManager::registerScene(const std::string& name, Factory f) { factories_[name] = std::move(f); }

bool SceneManager::gotoScene(const std::string& requested, SceneOptions opts) {
    const std::string name = requested;  // a copy: the caller's string may go before the change is made
    if (pending_ || queued_) {
        log_("scene change to \"" + name + "\" ignored: a scene change is still running");
        return false;
    }
    if (factories_.find(name) == factories_.end()) {
        log_("scene change ignored: no scene named \"" + name + "\"");
        return false;
    }
    queued_ = Request{name, opts};
    return true;
}

void SceneManager::begin(const std::string& name, SceneOptions opts) {
    auto change = std::make_unique<Change>();
    change->duration = opts.effect == SceneOptions::Effect::None ? 0 : (opts.time < 0 ? DEFAULT_FADE_MS : opts.time);
    pending_ = std::move(change);

    if (beforeCreate_) beforeCreate_();
    // 1. build (its constructor registers what it needs), 2. create
    auto factory = factories_.at(name);
    std::unique_ptr<Scene> next = factory();
    next->name_ = name;
    pending_->next = std::move(next);
    Scene* b = pending_->next.get();
    layer_.insert(b->viewPtr());
    b->create();
    if (!pending_) return;  // torn down meanwhile (cannot normally happen)
    if (pending_->duration > 0) b->view().alpha = 0;
    // 3. hide (will) of the scene left, show (will) of the new one
    if (current_) current_->hide(ScenePhase::Will);
    b->show(ScenePhase::Will);
}

void SceneManager::update(double now) {
    if (queued_) {
        Request r = std::move(*queued_);
        queued_.reset();
        begin(r.name, r.opts);
    }
    if (!pending_) return;
    Change& c = *pending_;
    if (c.start < 0) c.start = now;
    double t = now - c.start;
    Scene* b = c.next.get();
    if (c.duration > 0 && t < c.duration) {
        // Fade: the old scene fades out over the first half, the new one in over the second.
        double half = c.duration / 2;
        if (t < half) {
            if (current_) current_->view().alpha = 1 - t / half;
            b->view().alpha = 0;
        } else {
            if (current_) current_->view().alpha = 0;
            b->view().alpha = (t - half) / half;
        }
        return;
    }
    finish();
}

void SceneManager::finish() {
    std::unique_ptr<Change> c = std::move(pending_);
    Scene* b = c->next.get();
    b->view().alpha = 1;
    std::unique_ptr<Scene> a = std::move(current_);
    current_ = std::move(c->next);
    if (onCurrent_) onCurrent_(current_->name());
    if (a) a->view().isVisible = false;
    // 5. hide (did) of the old scene, 6. show (did) of the new one
    if (a) a->hide(ScenePhase::Did);
    b->show(ScenePhase::Did);
    // 7. recycle the scene left
    if (a) {
        if (recycle_)
            release(std::move(a));
        else
            hidden_.push_back(std::move(a));
    }
}

void SceneManager::release(std::unique_ptr<Scene> s) {
    s->destroy();
    s->life_.end();
    s->view().removeSelf();
    s.reset();
}

void SceneManager::removeHidden() {
    auto old = std::move(hidden_);
    hidden_.clear();
    for (auto& s : old) release(std::move(s));
}

}  // namespace engine
