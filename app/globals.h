// App-wide state and helpers: screen metrics, the random source, the music state and the
// small shared functions the scenes and components call.
#pragma once
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/platform/runtime.h"

namespace mm {

// Screen metrics in content units: computed at start-up, and again before the next scene
// is made when the screen changed size (a scene keeps the metrics it was made with).
extern double centerX, centerY, screenLeft, screenTop, screenWidth, screenHeight, screenRight, screenBottom;

// Background music: loaded at start-up, channel 0 until the menu first starts it.
extern engine::SoundHandle soundBackground;
extern int soundBackgroundChannel;
extern bool muteBackgroundMusic;

// Calm motion (a parent's or the system's choice): no flying animals, no bobbing, the
// celebration shown still, and the exercises' own moves short. What is drawn at random is
// drawn all the same, so that a seeded run plays the same exercises either way.
extern bool calmMotion;
inline constexpr double CALM_MOVE_MS = 250;
// How long a move of the exercise takes: as given, or at most CALM_MOVE_MS when calm.
double moveTime(double ms);

// The multiplier of the next multiplication exercise, 1 to 10: it outlives the scenes, goes
// on from one visit to the next and is set back to 1 when the multiplication chooser is built.
extern int multiplicator;

// The name of the child whose progress this run keeps (--profile), shown on the menu; empty
// without a profile.
extern std::string profileName;

// Runs the start-up steps of the globals in their order (see app.cpp for the caller).
void initGlobals(engine::Runtime& rt);
// The screen metrics from the runtime's current screen; the scenes made from then on are
// laid out for it.
void refreshScreenMetrics(engine::Runtime& rt);

inline engine::Runtime& rt() { return engine::Runtime::current(); }

// Whole numbers from 1 to n, or from m to n, both ends included.
int mRandom(int n);
int mRandom(int m, int n);

// One console line of the game's trace: "dd/mm/yy HH:MM:SS  message". Kept in the log;
// on the terminal only with --echo-log.
void log(const std::string& message);
std::string formatLogLine(const std::string& message, std::time_t when);
// A line printed as it is, without the date: what a person should see (a missing file, a
// damaged record).
void print(const std::string& line);
// A trace line without the date ("levelNum", the comparison's first answer): like log().
void trace(const std::string& line);

struct ShuffleError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Fisher-Yates from the end: n-1 draws for n elements.
template <class T>
void shuffleTable(std::vector<T>* list) {
    if (!list) throw ShuffleError("table.shuffle() expected a table, got nil");
    for (size_t i = list->size(); i >= 2; --i) {
        size_t j = size_t(mRandom(int(i)));
        std::swap((*list)[i - 1], (*list)[j - 1]);
    }
}
template <class T>
void shuffleTable(std::vector<T>& list) {
    shuffleTable(&list);
}

template <class T>
void clearTable(std::vector<T>& t) {
    t.clear();
}

engine::Color rgb(double r, double g, double b);

void positionObj(engine::DisplayObject* o, double x, double y);
void centerObj(engine::DisplayObject* o);
void scaleObj(engine::DisplayObject* o, double factor);
void removeObj(engine::DisplayObject* o);
void removeGroup(engine::Group* g);
void removeGroupChildren(engine::Group* g);
void removeAllListeners(engine::DisplayObject* o);
void removeTableListeners(engine::Group* g);
void disposeAudio(engine::SoundHandle h);
void cancelTimer(const engine::TimerHandle& t);
void cancelAllTimers(const std::vector<engine::TimerHandle>* timers);
inline void cancelAllTimers(const std::vector<engine::TimerHandle>& timers) { cancelAllTimers(&timers); }

struct WidthHeight {
    double width = 0, height = 0;
    std::string filename;
};
WidthHeight getWidthHeight(const std::string& file);

using DragFn = std::function<void(engine::DisplayObject&)>;
// Makes the object follow the finger that touched it (see globals.cpp).
void DragObject(const engine::ObjPtr& obj, DragFn onBegan = {}, DragFn onMoved = {}, DragFn onEnded = {});

// Convenience overloads for owned pointers.
template <class T>
void removeObj(const std::shared_ptr<T>& o) {
    removeObj(o.get());
}
template <class T>
void scaleObj(const std::shared_ptr<T>& o, double f) {
    scaleObj(o.get(), f);
}
template <class T>
void positionObj(const std::shared_ptr<T>& o, double x, double y) {
    positionObj(o.get(), x, y);
}

}  // namespace mm
