// The display tree: groups, images, texts, rectangles and buttons. The tree owns its
// objects; everything else keeps weak handles (Handle) and checks them before use.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/geometry.h"

namespace engine {

class Group;
struct TouchEvent;
struct TapEvent;

enum class Kind { Group, Image, Text, Rect, Button };
const char* kindName(Kind k);

struct Color {
    double r = 1, g = 1, b = 1, a = 1;
};

// Typed fields the game attaches to its objects; the automation dump shows the set ones.
struct ObjectFields {
    std::optional<int> id;
    std::optional<std::string> name;
    std::optional<int> value;
    std::optional<std::string> belongTo;
    std::optional<int> levelNum;
    std::optional<std::string> color;
    std::optional<double> speed;
    // Drag state kept on the dragged object.
    bool isFocus = false;
    double x0 = 0, y0 = 0;
};

using TouchListener = std::function<bool(TouchEvent&)>;
using TapListener = std::function<bool(TapEvent&)>;

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
public:
    DisplayObject();
    virtual ~DisplayObject();
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    virtual Kind kind() const = 0;

    double x = 0, y = 0;
    double rotation = 0;  // degrees, clockwise on screen
    double xScale = 1, yScale = 1;
    double alpha = 1;
    bool isVisible = true;
    bool isHitTestable = false;  // hit-test even when invisible or fully transparent
    bool skipFocus = false;      // keys and switches pass it, and all it holds, by
    double anchorX = 0.5, anchorY = 0.5;
    ObjectFields fields;

    // Unscaled size in content units (a group: the extent of its children).
    virtual double width() const = 0;
    virtual double height() const = 0;
    double contentWidth() const;  // stage-axis extent, after every transform
    double contentHeight() const;

    Group* parent() const { return parent_; }
    bool removed() const { return removed_; }
    // Takes the object (and its children) off the tree; listeners are dropped.
    void removeSelf();
    void toFront();
    void toBack();

    Affine localTransform() const;
    Affine stageTransform() const;
    Point localToStage(Point p) const { return stageTransform().apply(p); }
    Point stageToLocal(Point p) const { return stageTransform().inverse().apply(p); }
    Point stagePosition() const;  // the object's reference point (x, y) on the stage
    virtual Bounds stageBounds() const;
    // Whether the object is shown: visible itself and in every ancestor, and on the stage.
    bool shownOnStage() const;
    bool onStage() const;

    void addTouchListener(TouchListener fn) { touch_.push_back(std::move(fn)); }
    void addTapListener(TapListener fn) { tap_.push_back(std::move(fn)); }
    void removeAllListeners() {
        touch_.clear();
        tap_.clear();
    }
    bool hasTouchListeners() const { return !touch_.empty(); }
    bool hasTapListeners() const { return !tap_.empty(); }
    bool deliverTouch(TouchEvent& e);
    bool deliverTap(TapEvent& e);

    // Point in the object's own drawn area, given in its local coordinates.
    virtual bool hitLocal(Point local) const;
    // The drawn rectangle in local coordinates (after the anchor, before x/y/scale).
    virtual Bounds localRect() const;

    static long liveCount();

protected:
    friend class Group;
    virtual void markRemoved();
    Group* parent_ = nullptr;
    bool removed_ = false;
    std::vector<TouchListener> touch_;
    std::vector<TapListener> tap_;
};

using ObjPtr = std::shared_ptr<DisplayObject>;

// A weak handle to a display object: empty once the object left the tree for good.
template <class T = DisplayObject>
class Handle {
public:
    Handle() = default;
    Handle(const std::shared_ptr<T>& p) : p_(p) {}
    template <class U>
    Handle(const std::shared_ptr<U>& p) : p_(std::static_pointer_cast<T>(p)) {}
    std::shared_ptr<T> lock() const {
        auto s = p_.lock();
        return (s && !s->removed()) ? s : nullptr;
    }
    explicit operator bool() const { return lock() != nullptr; }
    T* get() const {
        auto s = lock();
        return s.get();
    }
    T* operator->() const { return get(); }
    void reset() { p_.reset(); }

private:
    std::weak_ptr<T> p_;
};

class Group : public DisplayObject {
public:
    Kind kind() const override { return Kind::Group; }
    double width() const override;
    double height() const override;
    Bounds localRect() const override;
    bool hitLocal(Point local) const override;
    Bounds stageBounds() const override;

    // Appends the object (taking it from its old group first) and returns it.
    template <class T>
    std::shared_ptr<T> insert(std::shared_ptr<T> obj) {
        insertAt(-1, obj);
        return obj;
    }
    void insertAt(int index, const ObjPtr& obj);  // index -1: on top
    int numChildren() const { return static_cast<int>(children_.size()); }
    const ObjPtr& child(int i) const { return children_.at(static_cast<size_t>(i)); }
    const std::vector<ObjPtr>& children() const { return children_; }
    // From the children's coordinates to the group's: none for a group; a button lays its
    // pictures out around its anchored rectangle's centre.
    Affine childTransform() const;
    void removeChildren();
    int indexOf(const DisplayObject* o) const;

    // The stage is the root group; objects below it are "on stage".
    bool isStage = false;

protected:
    friend class DisplayObject;
    void markRemoved() override;
    void detach(DisplayObject* o);
    std::vector<ObjPtr> children_;
};

enum class FontKind { Regular, Bold };

class Image : public DisplayObject {
public:
    // Natural size when w/h < 0; otherwise fitted to w x h.
    Image(std::string file, double w = -1, double h = -1);
    Kind kind() const override { return Kind::Image; }
    double width() const override { return w_; }
    double height() const override { return h_; }
    void setSize(double w, double h) {
        w_ = w;
        h_ = h;
    }
    const std::string& file() const { return file_; }
    double naturalWidth() const { return nw_; }
    double naturalHeight() const { return nh_; }
    bool missing() const { return missing_; }

private:
    std::string file_;
    double w_, h_, nw_, nh_;
    bool missing_ = false;
};

class Text : public DisplayObject {
public:
    Text(std::string text, FontKind font, double size, bool embossed = false);
    Kind kind() const override { return Kind::Text; }
    double width() const override { return w_; }
    double height() const override { return h_; }
    const std::string& text() const { return text_; }
    void setText(std::string t);
    // Its letters may be of any script (a child's name): where the game's face lacks one,
    // a face of the system that has them all draws it, and where none has, nothing is drawn
    // and it takes no room (canDrawInSomeFace tells beforehand).
    void setAnyScript(bool on);
    bool anyScript() const { return anyScript_; }
    FontKind font() const { return font_; }
    double size() const { return size_; }
    bool embossed() const { return embossed_; }
    Color fill{1, 1, 1, 1};
    void setFillColor(double r, double g, double b, double a = 1) { fill = {r, g, b, a}; }
    // A ring of `width` units (of the text's own) around every glyph, drawn under the fill:
    // what keeps a light number readable over a light sky. Its size counts in width() and
    // height(). 0: none.
    void setOutline(Color color, double width);
    double outlineWidth() const { return outline_; }
    Color outlineColor() const { return outlineColor_; }

private:
    void measure();
    std::string text_;
    FontKind font_;
    double size_;
    bool embossed_;
    bool anyScript_ = false;
    double outline_ = 0;
    Color outlineColor_{0, 0, 0, 1};
    double w_ = 0, h_ = 0;
};

class Rect : public DisplayObject {
public:
    Rect(double w, double h) : w_(w), h_(h) {}
    Kind kind() const override { return Kind::Rect; }
    double width() const override { return w_; }
    double height() const override { return h_; }
    Color fill{1, 1, 1, 1};
    double cornerRadius = 0;

private:
    double w_, h_;
};

struct ButtonOptions {
    std::string defaultFile;
    std::string overFile;     // pressed picture; empty: none
    double width = -1;        // < 0: the idle picture's natural size
    double height = -1;
    std::function<void(TouchEvent&)> onRelease;
    std::function<void(TouchEvent&)> onPress;
};

// A push button: idle picture, optional pressed picture while the finger is down, and a
// release action that fires only when the touch ends on the button.
class Button : public Group {
public:
    explicit Button(ButtonOptions opts);
    static std::shared_ptr<Button> create(ButtonOptions opts);
    Kind kind() const override { return Kind::Button; }
    double width() const override { return w_; }
    double height() const override { return h_; }
    Bounds localRect() const override;
    bool hitLocal(Point local) const override;
    Bounds stageBounds() const override;
    bool pressed() const { return pressed_; }
    // A button without one only shows itself (the hearts of the bar).
    bool hasAction() const { return bool(opts_.onRelease) || bool(opts_.onPress); }
    const ButtonOptions& options() const { return opts_; }
    void setOnRelease(std::function<void(TouchEvent&)> fn) { opts_.onRelease = std::move(fn); }
    const std::string& currentFile() const;

private:
    friend class DisplayObject;
    void attach();
    bool onTouch(TouchEvent& e);
    void showPressed(bool on);
    ButtonOptions opts_;
    double w_ = 0, h_ = 0;
    bool pressed_ = false;
    std::shared_ptr<Image> idle_, over_;
};

// Factories that insert into a parent when one is given.
std::shared_ptr<Group> newGroup(Group* parent = nullptr);
std::shared_ptr<Image> newImage(Group* parent, const std::string& file);
std::shared_ptr<Image> newImageRect(Group* parent, const std::string& file, double w, double h);
std::shared_ptr<Text> newText(Group* parent, const std::string& text, double x, double y, FontKind font,
                              double size);
std::shared_ptr<Text> newEmbossedText(Group* parent, const std::string& text, double x, double y,
                                      FontKind font, double size);
// Whether the game's face of `font`, or else one of the system's, has every letter of `text`:
// what a text of any script (Text::setAnyScript) needs to be drawn.
bool canDrawInSomeFace(const std::string& text, FontKind font);
std::shared_ptr<Rect> newRect(Group* parent, double x, double y, double w, double h);
std::shared_ptr<Button> newButton(Group* parent, ButtonOptions opts);

}  // namespace engine
