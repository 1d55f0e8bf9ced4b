// Input events as the game sees them, in content units.
#pragma once
#include <string>

namespace engine {

class DisplayObject;

enum class TouchPhase { Began, Moved, Ended, Cancelled };
const char* phaseName(TouchPhase p);

struct TouchEvent {
    TouchPhase phase = TouchPhase::Began;
    double x = 0, y = 0;
    double xStart = 0, yStart = 0;
    int id = 0;
    double time = 0;
    DisplayObject* target = nullptr;  // the object being offered the event
};

struct TapEvent {
    double x = 0, y = 0;
    int numTaps = 1;
    double time = 0;
    DisplayObject* target = nullptr;
};

struct KeyEvent {
    std::string keyName;  // "back", "b", "f11", ...
    std::string phase;    // "down" or "up"
};

}  // namespace engine
