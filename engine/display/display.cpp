#include "engine/display/display.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/display/resources.h"
#include "engine/input/events.h"
#include "engine/input/input.h"

namespace engine {

namespace {
// Counts objects constructed and not yet destroyed, whether or not they are on the tree.
std::atomic<long> gLive{0};

// All four corners are needed because a rotation can make any of them the extreme one: a 100 x 20
// rectangle turned by 90 degrees spans 20 x 100.
Bounds transformRect(const Affine& m, const Bounds& r) {
    Bounds out;
    if (r.empty) return out;
    out.add(m.apply({r.xMin, r.yMin}));
    out.add(m.apply({r.xMax, r.yMin}));
    out.add(m.apply({r.xMin, r.yMax}));
    out.add(m.apply({r.xMax, r.yMax}));
    return out;
}

Bounds anchoredRect(double w, double h, double ax, double ay) {
    Bounds b;
    b.add(Point{-ax * w, -ay * h});
    b.add(Point{(1 - ax) * w, (1 - ay) * h});
    return b;
}
}  // namespace

// A button's pictures are centred on their own origin, so they must follow when the button's
// anchor moves. With width 100 and anchorX 0 the shift is +50, and the pictures cover 0 to 100
// like the button's own rectangle.
Affine Group::childTransform() const {
    if (kind() != Kind::Button) return {};
    return Affine::translate((0.5 - anchorX) * width(), (0.5 - anchorY) * height());
}

const char* kindName(Kind k) {
    switch (k) {
        case Kind::Group: return "group";
        case Kind::Image: return "image";
        case Kind::Text: return "text";
        case Kind::Rect: return "rect";
        case Kind::Button: return "button";
    }
    return "?";
}

const char* phaseName(TouchPhase p) {
    switch (p) {
        case TouchPhase::Began: return "began";
        case TouchPhase::Moved: return "moved";
        case TouchPhase::Ended: return "ended";
        case TouchPhase::Cancelled: return "cancelled";
    }
    return "?";
}

DisplayObject::DisplayObject() { ++gLive; }
DisplayObject::~DisplayObject() { --gLive; }
long DisplayObject::liveCount() { return gLive.load(); }

double DisplayObject::contentWidth() const { return stageBounds().width(); }
double DisplayObject::contentHeight() const { return stageBounds().height(); }

// Needs an object owned by a shared_ptr. One without a parent is still marked removed, and a
// second call does nothing.
void DisplayObject::removeSelf() {
    if (removed_) return;
    auto keep = shared_from_this();  // the parent may hold the last reference
    if (parent_) parent_->detach(this);
    markRemoved();
}

// Clearing the listeners also releases whatever they captured. It can happen in the middle of a
// delivery, since deliverTouch() and deliverTap() run on copies.
void DisplayObject::markRemoved() {
    removed_ = true;
    touch_.clear();
    tap_.clear();
    fields.isFocus = false;
}

// detach() clears parent_ and erases what may be the last reference, so both the parent and a
// shared pointer are saved first. The object is not marked removed in between, so insertAt()
// accepts it again.
void DisplayObject::toFront() {
    if (!parent_) return;
    Group* p = parent_;
    auto self = shared_from_this();
    p->detach(this);
    p->insertAt(-1, self);
}

void DisplayObject::toBack() {
    if (!parent_) return;
    Group* p = parent_;
    auto self = shared_from_this();
    p->detach(this);
    p->insertAt(0, self);
}

// The rightmost factor applies first: scale, then rotation, then position. With x = 10, xScale = 2
// and no rotation, local 3 lands at 16 in the parent.
Affine DisplayObject::localTransform() const {
    return Affine::translate(x, y) * Affine::rotateDegrees(rotation) * Affine::scale(xScale, yScale);
}

Affine DisplayObject::stageTransform() const {
    Affine m = localTransform();
    // childTransform() sits between the parent's transform and the child's, which is how a
    // button's centring offset reaches its pictures.
    for (const Group* p = parent_; p; p = p->parent_) m = p->localTransform() * p->childTransform() * m;
    return m;
}

Point DisplayObject::stagePosition() const { return stageTransform().apply({0, 0}); }

Bounds DisplayObject::localRect() const { return anchoredRect(width(), height(), anchorX, anchorY); }

Bounds DisplayObject::stageBounds() const { return transformRect(stageTransform(), localRect()); }

bool DisplayObject::hitLocal(Point p) const { return localRect().contains(p); }

bool DisplayObject::onStage() const {
    const DisplayObject* o = this;
    while (o->parent_) o = o->parent_;
    // The loop ends at the topmost ancestor, which must be the group flagged as the stage. A
    // detached object is its own topmost ancestor and so fails.
    return o->kind() == Kind::Group && static_cast<const Group*>(o)->isStage && !removed_;
}

// Alpha plays no part: a fully transparent object still counts as shown.
bool DisplayObject::shownOnStage() const {
    for (const DisplayObject* o = this; o; o = o->parent_)
        if (!o->isVisible) return false;
    return onStage();
}

// Returns true once the event is consumed. If a handler removes the object, that counts as
// consumed too and the remaining listeners are skipped. The target is set again for each listener
// in case the one before changed it.
bool DisplayObject::deliverTouch(TouchEvent& e) {
    auto keep = shared_from_this();
    auto listeners = touch_;  // a handler may add or drop listeners
    for (auto& fn : listeners) {
        if (removed_) return true;
        e.target = this;
        if (fn(e)) return true;
    }
    return false;
}

// Follows the same rules as deliverTouch().
bool DisplayObject::deliverTap(TapEvent& e) {
    auto keep = shared_from_this();
    auto listeners = tap_;
    for (auto& fn : listeners) {
        if (removed_) return true;
        e.target = this;
        if (fn(e)) return true;
    }
    return false;
}

// ---- Group

Bounds Group::localRect() const {
    Bounds b;
    // Invisible children count towards the extent as well, so hiding one does not change the
    // group's size.
    for (auto& c : children_) b.add(transformRect(c->localTransform(), c->localRect()));
    return b;
}

double Group::width() const { return localRect().width(); }
double Group::height() const { return localRect().height(); }

Bounds Group::stageBounds() const {
    Bounds b;
    // Joining the children's own stage boxes gives a tighter result for a rotated group than
    // transforming its local rectangle, whose empty corners would be included.
    for (auto& c : children_) b.add(c->stageBounds());
    return b;
}

bool Group::hitLocal(Point p) const {
    for (auto& c : children_) {
        if (!c->isVisible && !c->isHitTestable) continue;
        // The point is carried into the child's coordinates, and nested groups repeat the step. A
        // gap between children is therefore not a hit, even inside the group's rectangle.
        if (c->hitLocal(c->localTransform().inverse().apply(p))) return true;
    }
    return false;
}

void Group::insertAt(int index, const ObjPtr& obj) {
    if (!obj || obj.get() == this || obj->removed()) return;
    // Detaching comes before the index is examined, so the index refers to the list without the
    // object. In A, B, C, moving A to index 2 leaves B, C first and then appends, giving B, C, A.
    if (obj->parent_) obj->parent_->detach(obj.get());
    obj->parent_ = this;
    if (index < 0 || index >= numChildren())
        children_.push_back(obj);
    else
        children_.insert(children_.begin() + index, obj);
}

void Group::detach(DisplayObject* o) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const ObjPtr& c) { return c.get() == o; });
    if (it == children_.end()) return;
    // Must come before the erase, which may destroy the object.
    o->parent_ = nullptr;
    children_.erase(it);
}

void Group::removeChildren() {
    auto kids = std::move(children_);
    children_.clear();
    for (auto& c : kids) {
        // A child may outlive this call through a reference held elsewhere, so it must not go on
        // pointing at its old group.
        c->parent_ = nullptr;
        c->markRemoved();
    }
}

int Group::indexOf(const DisplayObject* o) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == o) return static_cast<int>(i);
    return -1;
}

void Group::markRemoved() {
    DisplayObject::markRemoved();
    // Descendants stay attached to their groups and are only marked, which is enough for every
    // Handle to them to read as empty.
    for (auto& c : children_) c->markRemoved();
}

// ---- Image, Text

Image::Image(std::string file, double w, double h) : file_(std::move(file)) {
    auto size = Resources::current().imageSize(file_);
    missing_ = !size;
    // A picture that cannot be found gets a 64 x 64 placeholder size, so layout still has
    // something to work with.
    nw_ = size ? size->w : 64;
    nh_ = size ? size->h : 64;
    // Each side falls back by itself: a width of 200 with the default height keeps the natural
    // height and does not preserve proportions. Zero is taken as a real size.
    w_ = w >= 0 ? w : nw_;
    h_ = h >= 0 ? h : nh_;
}

Text::Text(std::string text, FontKind font, double size, bool embossed)
    : text_(std::move(text)), font_(font), size_(size), embossed_(embossed) {
    measure();
}

void Text::setText(std::string t) {
    text_ = std::move(t);
    measure();
}

void Text::setAnyScript(bool on) {
    anyScript_ = on;
    measure();
}

void Text::setOutline(Color color, double width) {
    outlineColor_ = color;
    outline_ = std::max(0.0, width);
    measure();
}

void Text::measure() {
    Size s = Resources::current().textSize(text_, font_, size_, anyScript_);
    w_ = s.w + 2 * outline_;
    h_ = s.h + 2 * outline_;
}

// ---- Button

Button::Button(ButtonOptions opts) : opts_(std::move(opts)) {}

// Setup is split from construction because attach() calls shared_from_this(), which works only
// once a shared_ptr owns the button. A button built by the constructor alone has no pictures and
// no touch listener.
std::shared_ptr<Button> Button::create(ButtonOptions opts) {
    auto b = std::make_shared<Button>(std::move(opts));
    b->attach();
    return b;
}

void Button::attach() {
    idle_ = std::make_shared<Image>(opts_.defaultFile);
    // The idle picture is created at its natural size first, because that size is the default for
    // the button. Both pictures are then given the final size.
    w_ = opts_.width >= 0 ? opts_.width : idle_->naturalWidth();
    h_ = opts_.height >= 0 ? opts_.height : idle_->naturalHeight();
    idle_->setSize(w_, h_);
    insert(idle_);
    if (!opts_.overFile.empty()) {
        over_ = std::make_shared<Image>(opts_.overFile, w_, h_);
        over_->isVisible = false;
        insert(over_);
    }
    // The listener is stored in the button itself, so a strong pointer here would keep the button
    // alive for as long as the listener stayed.
    std::weak_ptr<DisplayObject> weak = shared_from_this();
    addTouchListener([weak](TouchEvent& e) {
        auto self = weak.lock();
        return self && static_cast<Button*>(self.get())->onTouch(e);
    });
}

// These overrides use the button's set size rather than the extent of its children, so swapping
// pictures does not alter its touch area.
Bounds Button::localRect() const { return anchoredRect(w_, h_, anchorX, anchorY); }
bool Button::hitLocal(Point p) const { return localRect().contains(p); }
Bounds Button::stageBounds() const { return transformRect(stageTransform(), localRect()); }

const std::string& Button::currentFile() const {
    return (pressed_ && over_) ? opts_.overFile : opts_.defaultFile;
}

// Without a pressed picture the idle one stays visible, while pressed_ still follows the finger.
void Button::showPressed(bool on) {
    pressed_ = on;
    if (over_) {
        over_->isVisible = on;
        idle_->isVisible = !on;
    }
}

bool Button::onTouch(TouchEvent& e) {
    // A press or release action may remove the button, and this reference keeps it alive until the
    // method returns.
    auto keep = shared_from_this();
    Input& in = Input::current();
    bool focused = in.focus() == this;
    // Testing in local coordinates keeps the result right for a button that is moved, scaled or
    // rotated.
    bool inside = hitLocal(stageToLocal({e.x, e.y}));
    switch (e.phase) {
        case TouchPhase::Began:
            in.setFocus(this, e.id);
            showPressed(true);
            if (opts_.onPress) opts_.onPress(e);
            break;
        case TouchPhase::Moved:
            // Sliding off shows the idle picture and sliding back shows the pressed one; the focus
            // is kept throughout.
            if (focused) showPressed(inside);
            break;
        case TouchPhase::Ended:
            // A touch that ends here without this button holding the focus does not fire the
            // action.
            if (!focused) break;
            // Focus and picture are reset before the action runs, so the action finds the button
            // idle and may remove it or move the focus elsewhere.
            in.setFocus(nullptr, e.id);
            showPressed(false);
            if (inside && opts_.onRelease) {
                auto fn = opts_.onRelease;  // the action may replace or remove the button
                fn(e);
            }
            break;
        case TouchPhase::Cancelled:
            // A cancelled touch never fires the release action, even with the finger still inside.
            if (focused) in.setFocus(nullptr, e.id);
            showPressed(false);
            break;
    }
    // Every phase is consumed, so deliverTouch() stops here and does not reach listeners added
    // after this one.
    return true;
}

// ---- factories

std::shared_ptr<Group> newGroup(Group* parent) {
    // Without a parent the returned pointer is the only owner, so the caller must keep it or the
    // group is destroyed. The other factories behave the same way.
    auto g = std::make_shared<Group>();
    if (parent) parent->insert(g);
    return g;
}

std::shared_ptr<Image> newImage(Group* parent, const std::string& file) {
    auto i = std::make_shared<Image>(file);
    if (parent) parent->insert(i);
    return i;
}

std::shared_ptr<Image> newImageRect(Group* parent, const std::string& file, double w, double h) {
    auto i = std::make_shared<Image>(file, w, h);
    if (parent) parent->insert(i);
    return i;
}

static std::shared_ptr<Text> makeText(Group* parent, const std::string& text, double x, double y, FontKind font,
                                      double size, bool embossed) {
    auto t = std::make_shared<Text>(text, font, size, embossed);
    // This is where the anchor goes, which by default is the middle of the text rather than its
    // top left corner.
    t->x = x;
    t->y = y;
    if (parent) parent->insert(t);
    return t;
}

bool canDrawInSomeFace(const std::string& text, FontKind font) {
    return Resources::current().canDraw(text, font);
}

std::shared_ptr<Text> newText(Group* parent, const std::string& text, double x, double y, FontKind font,
                              double size) {
    return makeText(parent, text, x, y, font, size, false);
}

std::shared_ptr<Text> newEmbossedText(Group* parent, const std::string& text, double x, double y, FontKind font,
                                      double size) {
    return makeText(parent, text, x, y, font, size, true);
}

std::shared_ptr<Rect> newRect(Group* parent, double x, double y, double w, double h) {
    auto r = std::make_shared<Rect>(w, h);
    // The position is the rectangle's centre by default: 40 x 20 at (100, 50) covers 80 to 120
    // across and 40 to 60 down.
    r->x = x;
    r->y = y;
    if (parent) parent->insert(r);
    return r;
}

std::shared_ptr<Button> newButton(Group* parent, ButtonOptions opts) {
    // Goes through create() so that the pictures and the touch listener are in place before the
    // button joins the tree.
    auto b = Button::create(std::move(opts));
    if (parent) parent->insert(b);
    return b;
}

}  // namespace engine
