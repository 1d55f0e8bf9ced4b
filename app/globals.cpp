#include "app/globals.h"

#include <algorithm>
#include <ctime>

#include "engine/physics/physics.h"

namespace mm {

double centerX = 512, centerY = 384, screenLeft = 0, screenTop = 0, screenWidth = 1024, screenHeight = 768,
       screenRight = 1024, screenBottom = 768;

engine::SoundHandle soundBackground;
int soundBackgroundChannel = 0;
bool muteBackgroundMusic = false;
bool calmMotion = false;
int multiplicator = 1;
std::string profileName;

void initGlobals(engine::Runtime& r) {
    // The physics world serves only to detect overlaps of sensor bodies.
    r.physics().start(0, 0);
    // No status bar exists on the desktop; nothing to hide.
    refreshScreenMetrics(r);
    soundBackground = r.audio().loadStream("audio/bg_music.mp3");
    // These variables outlive a runtime, so a second start has to put them back by hand; their
    // initialisers run once per process.
    soundBackgroundChannel = 0;
    muteBackgroundMusic = false;
    multiplicator = 1;
}

double moveTime(double ms) {
    return calmMotion ? std::min(ms, CALM_MOVE_MS) : ms;
}

// The order matters: each width or height uses the origin just read, and the right and bottom
// edges use both. The origin counts twice because the bands on opposite sides are equal: on a
// canvas 1024 wide, an origin of -100 gives a width of 1224 and a right edge of 1124.
void refreshScreenMetrics(engine::Runtime& r) {
    centerX = r.contentCenterX();
    centerY = r.contentCenterY();
    screenLeft = r.screenOriginX();
    screenTop = r.screenOriginY();
    screenWidth = engine::Runtime::CONTENT_WIDTH - 2 * screenLeft;
    screenRight = screenLeft + screenWidth;
    screenHeight = engine::Runtime::CONTENT_HEIGHT - 2 * screenTop;
    screenBottom = screenTop + screenHeight;
    r.setReportedContentSize(screenWidth, screenHeight);
    r.takeLayout();
}

int mRandom(int n) { return rt().random().uniform(1, n); }
int mRandom(int m, int n) { return rt().random().uniform(m, n); }

std::string formatLogLine(const std::string& message, std::time_t when) {
    std::tm tm{};
    localtime_r(&when, &tm);
    // The format yields 17 characters, which fit here with their terminator.
    char buf[32];
    std::strftime(buf, sizeof buf, "%d/%m/%y %H:%M:%S", &tm);
    return std::string(buf) + "  " + message;
}

// The date is read from the wall clock: it is only printed, never used by the game.
void log(const std::string& message) { rt().log().trace(formatLogLine(message, std::time(nullptr))); }

void print(const std::string& line) { rt().log().print(line); }

void trace(const std::string& line) { rt().log().trace(line); }

engine::Color rgb(double r, double g, double b) { return {r / 255.0, g / 255.0, b / 255.0, 1}; }

void positionObj(engine::DisplayObject* o, double x, double y) {
    if (!o) return;
    o->x = x;
    o->y = y;
}

void centerObj(engine::DisplayObject* o) { positionObj(o, centerX, centerY); }

// Multiplies the present scale instead of setting it, so calls add up: 0.5 twice leaves a quarter
// of the size.
void scaleObj(engine::DisplayObject* o, double f) {
    if (!o) return;
    o->xScale *= f;
    o->yScale *= f;
}

void removeObj(engine::DisplayObject* o) {
    if (o) o->removeSelf();
}

void removeGroup(engine::Group* g) { removeObj(g); }

void removeGroupChildren(engine::Group* g) {
    if (g) g->removeChildren();
}

void removeAllListeners(engine::DisplayObject* o) {
    if (o) o->removeAllListeners();
}

// Goes through the direct children; listeners on the group itself are not removed here.
void removeTableListeners(engine::Group* g) {
    if (!g) return;
    for (auto& c : g->children()) c->removeAllListeners();
}

void disposeAudio(engine::SoundHandle h) { rt().audio().dispose(h); }

void cancelTimer(const engine::TimerHandle& t) {
    if (t) rt().timers().cancel(t);
}

// The handles stay in the list after cancelling; emptying it is left to the caller.
void cancelAllTimers(const std::vector<engine::TimerHandle>* timers) {
    if (!timers) return;
    for (auto& t : *timers) cancelTimer(t);
}

WidthHeight getWidthHeight(const std::string& file) {
    // Loaded off-stage, measured and dropped again.
    auto probe = std::make_shared<engine::Image>(file);
    WidthHeight wh{probe->width(), probe->height(), file};
    probe->removeSelf();
    return wh;
}

void DragObject(const engine::ObjPtr& obj, DragFn onBegan, DragFn onMoved, DragFn onEnded) {
    if (!obj) return;
    // The listener is stored on the object itself, so a shared pointer in it would keep the object
    // alive for good.
    std::weak_ptr<engine::DisplayObject> weak = obj;
    obj->addTouchListener([weak, onBegan, onMoved, onEnded](engine::TouchEvent& e) {
        auto o = weak.lock();
        if (!o) return true;
        auto& f = o->fields;
        switch (e.phase) {
            case engine::TouchPhase::Began:
                rt().input().setFocus(o.get(), e.id);
                f.isFocus = true;
                // Remembers where inside the object it was grabbed, so that it doesn't jump to the
                // finger: an object at x 100 touched at 130 stores 30, and a finger at 200 then
                // puts it at 170.
                f.x0 = e.x - o->x;
                f.y0 = e.y - o->y;
                // Moved by the code only from now on; nothing switches it back.
                rt().physics().setBodyType(o.get(), engine::BodyType::Kinematic);
                if (onBegan) onBegan(*o);
                break;
            case engine::TouchPhase::Moved:
                // A finger that slides onto the object without having pressed it must not drag it;
                // the offsets would be stale.
                if (!f.isFocus) break;
                o->x = e.x - f.x0;
                o->y = e.y - f.y0;
                if (onMoved) onMoved(*o);
                break;
            case engine::TouchPhase::Ended:
            case engine::TouchPhase::Cancelled:
                if (!f.isFocus) break;
                rt().input().setFocus(nullptr, e.id);
                // Focus and flag are cleared before the callback, so onEnded already sees the drag
                // as over. A cancelled touch ends the same way as a lifted finger.
                f.isFocus = false;
                if (onEnded) onEnded(*o);
                break;
        }
        return true;
    });
}

}  // namespace mm
