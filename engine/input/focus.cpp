#include "engine/input/focus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/input/input.h"

namespace engine {

namespace {
Point centre(const Bounds& b) {
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

bool passedBy(const DisplayObject& o) {
    for (const DisplayObject* p = &o; p; p = p->parent())
        if (p->skipFocus || !p->isVisible || p->alpha <= 0) return true;
    return false;
}

void collect(const ObjPtr& o, std::vector<ObjPtr>& out) {
    if (o->skipFocus || !o->isVisible || o->alpha <= 0) return;
    if (FocusRing::isTarget(*o)) out.push_back(o);
    if (o->kind() == Kind::Group)
        for (auto& c : static_cast<Group&>(*o).children()) collect(c, out);
}
}  // namespace

FocusRing::FocusRing(Context c) : c_(std::move(c)) {}

FocusRing::~FocusRing() {
    if (ring_ && !ring_->removed()) ring_->removeSelf();
}

bool FocusRing::isTarget(const DisplayObject& o) {
    if (o.hasTapListeners()) return true;
    if (!o.hasTouchListeners()) return false;
    return o.kind() != Kind::Button || static_cast<const Button&>(o).hasAction();
}

bool FocusRing::onScreen(const DisplayObject& o, const Bounds& screen) const {
    Bounds b = o.stageBounds();
    if (b.empty || !o.onStage() || passedBy(o)) return false;
    Point p = centre(b);
    return p.x >= screen.xMin && p.x <= screen.xMax && p.y >= screen.yMin && p.y <= screen.yMax;
}

std::vector<ObjPtr> FocusRing::targets() const {
    std::vector<ObjPtr> all;
    if (!c_.stage) return all;
    for (auto& layer : c_.stage->children())
        if (layer != ring_) collect(layer, all);
    const Bounds screen = c_.screen ? c_.screen() : Bounds{};
    std::erase_if(all, [&](const ObjPtr& o) { return !onScreen(*o, screen); });
    // Rows from the top: a target joins the row of the one above it when its centre lies
    // within the upper half of that one's height; each row from the left.
    std::stable_sort(all.begin(), all.end(), [](const ObjPtr& a, const ObjPtr& b) {
        return centre(a->stageBounds()).y < centre(b->stageBounds()).y;
    });
    std::vector<ObjPtr> out;
    size_t rowStart = 0;
    double rowLimit = 0;
    for (size_t i = 0; i <= all.size(); ++i) {
        bool newRow = i == all.size() || i == rowStart || centre(all[i]->stageBounds()).y > rowLimit;
        if (newRow && i > rowStart) {
            std::stable_sort(all.begin() + long(rowStart), all.begin() + long(i),
                             [](const ObjPtr& a, const ObjPtr& b) {
                                 return centre(a->stageBounds()).x < centre(b->stageBounds()).x;
                             });
            out.insert(out.end(), all.begin() + long(rowStart), all.begin() + long(i));
            rowStart = i;
        }
        if (i < all.size() && i == rowStart) {
            Bounds b = all[i]->stageBounds();
            rowLimit = centre(b).y + b.height() / 2;
        }
    }
    return out;
}

DisplayObject* FocusRing::focused() const {
    auto o = focus_.lock();
    if (!o) return nullptr;
    const Bounds screen = c_.screen ? c_.screen() : Bounds{};
    return onScreen(*o, screen) && isTarget(*o) ? o.get() : nullptr;
}

void FocusRing::moveTo(const ObjPtr& o) {
    focus_ = o;
    if (o) {
        last_ = centre(o->stageBounds());
        hasLast_ = true;
    }
    drawRing();
}

ObjPtr FocusRing::nearest(const std::vector<ObjPtr>& from) const {
    ObjPtr best;
    double bestD = std::numeric_limits<double>::max();
    for (auto& o : from) {
        Point p = centre(o->stageBounds());
        double d = std::hypot(p.x - last_.x, p.y - last_.y);
        if (d < bestD) {
            bestD = d;
            best = o;
        }
    }
    return best;
}

void FocusRing::next() {
    auto all = targets();
    if (all.empty()) return moveTo(nullptr);
    DisplayObject* f = focused();
    if (!f) return moveTo(hasLast_ ? nearest(all) : all.front());
    auto it = std::find_if(all.begin(), all.end(), [&](const ObjPtr& o) { return o.get() == f; });
    if (it == all.end() || ++it == all.end()) it = all.begin();
    moveTo(*it);
}

void FocusRing::toward(Dir d) {
    auto all = targets();
    if (all.empty()) return moveTo(nullptr);
    DisplayObject* f = focused();
    if (!f) return moveTo(hasLast_ ? nearest(all) : all.front());
    Point from = centre(f->stageBounds());
    ObjPtr best;
    double bestScore = std::numeric_limits<double>::max();
    for (auto& o : all) {
        if (o.get() == f) continue;
        Point p = centre(o->stageBounds());
        double dx = p.x - from.x, dy = p.y - from.y;
        double along = d == Dir::Right ? dx : d == Dir::Left ? -dx : d == Dir::Down ? dy : -dy;
        double across = (d == Dir::Left || d == Dir::Right) ? std::abs(dy) : std::abs(dx);
        if (along <= 1) continue;
        // Straight ahead before aside: a step across costs twice a step along.
        double score = along + 2 * across;
        if (score < bestScore) {
            bestScore = score;
            best = o;
        }
    }
    if (best) moveTo(best);
}

bool FocusRing::choose() {
    DisplayObject* f = focused();
    if (!f || !c_.input || (c_.inputBlocked && c_.inputBlocked())) return false;
    auto keep = f->shared_from_this();
    Point p = centre(f->stageBounds());
    // Straight to the target: what lies over its centre (a lifted tile, a passing animal)
    // is not what the ring shows.
    TouchEvent t{TouchPhase::Began, p.x, p.y, p.x, p.y, TOUCH_ID, 0, f};
    if (f->hasTouchListeners()) {
        f->deliverTouch(t);
        t.phase = TouchPhase::Ended;
        if (!keep->removed()) keep->deliverTouch(t);
        if (c_.input->focus(TOUCH_ID) == keep.get()) c_.input->setFocus(nullptr, TOUCH_ID);
    }
    TapEvent tap{p.x, p.y, 1, 0, keep.get()};
    if (!keep->removed() && keep->hasTapListeners()) keep->deliverTap(tap);
    return true;
}

bool FocusRing::onKey(const KeyEvent& e) {
    const std::string& k = e.keyName;
    const bool chooses = k == "enter" || k == "space";
    // The ring moves as a key goes down; a choice is made as it comes up, as a tap's is
    // when the finger lifts.
    if (e.phase != (chooses ? "up" : "down")) return chooses && focused();
    if (k == "tab") {
        next();
    } else if (k == "right") {
        toward(Dir::Right);
    } else if (k == "left") {
        toward(Dir::Left);
    } else if (k == "down") {
        toward(Dir::Down);
    } else if (k == "up") {
        toward(Dir::Up);
    } else if (chooses) {
        // With scanning the ring shows what Space takes; the first press of a key shows it.
        if (!focused()) {
            next();
            return true;
        }
        choose();
        return true;
    } else {
        return false;
    }
    lastScan_ = -1;  // scanning waits a whole period after a key moved the ring
    return true;
}

void FocusRing::update(double now) {
    if (scanning_) {
        if (lastScan_ < 0 || !focused()) {
            if (lastScan_ < 0) lastScan_ = now;
            if (!focused() && now - lastScan_ >= SCAN_PERIOD_MS) {
                next();
                lastScan_ = now;
            }
        } else if (now - lastScan_ >= SCAN_PERIOD_MS) {
            next();
            lastScan_ = now;
        }
    }
    drawRing();
}

void FocusRing::drawRing() {
    DisplayObject* f = focused();
    if (!f) {
        if (ring_) ring_->isVisible = false;
        return;
    }
    if (!ring_) {
        if (!c_.stage) return;
        ring_ = newGroup(c_.stage);
        ring_->skipFocus = true;
        // Four dark bars outside four bright ones: seen on the sky and on the grass alike.
        for (int i = 0; i < 8; ++i) {
            auto bar = newRect(ring_.get(), 0, 0, 1, 1);
            bar->fill = i < 4 ? Color{0.13, 0.11, 0.3, 1} : Color{1, 0.84, 0.1, 1};
            bar->anchorX = 0;
            bar->anchorY = 0;
        }
    }
    if (c_.stage->children().back() != ring_) ring_->toFront();
    Bounds b = f->stageBounds();
    last_ = centre(b);
    hasLast_ = true;
    ring_->isVisible = true;
    auto place = [&](int i, double grow, double width) {
        double x0 = b.xMin - RING_GAP - grow, y0 = b.yMin - RING_GAP - grow;
        double x1 = b.xMax + RING_GAP + grow, y1 = b.yMax + RING_GAP + grow;
        double w = x1 - x0, h = y1 - y0;
        const double rect[4][4] = {
            {x0, y0, w, width}, {x0, y1 - width, w, width}, {x0, y0, width, h}, {x1 - width, y0, width, h}};
        for (int k = 0; k < 4; ++k) {
            auto& bar = *ring_->child(i + k);
            bar.x = rect[k][0];
            bar.y = rect[k][1];
            bar.xScale = rect[k][2];
            bar.yScale = rect[k][3];
        }
    };
    place(0, RING_WIDTH, RING_WIDTH + 2 * RING_EDGE);
    place(4, RING_WIDTH - RING_EDGE, RING_WIDTH);
}

}  // namespace engine
