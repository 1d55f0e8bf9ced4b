// Math Meadow in a browser: the page (web/boot.js) has loaded the records from the browser's
// storage into /data and the packed assets into /assets before this runs. The browser calls
// one frame at each of its animation frames; nothing here may block.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "app/i18n.h"
#include "engine/platform/browser.h"
#include "engine/render/renderer.h"
#include "game/app.h"
#include "game/control.h"
#include "game/report.h"
#include "progress/history.h"

namespace {

std::unique_ptr<mm::App> gApp;
std::unique_ptr<mm::Controller> gControl;
// How long the last frames took to run and draw (ms), for the page's figures.
double gFrameMs[60] = {};
uint64_t gFrames = 0;
bool gStopped = false;  // another tab plays: this one stays still

// The page is JavaScript: clang-format would break its operators.
// clang-format off
// The drawing buffer is the canvas's CSS size times the device's pixel ratio, so that every
// edge is sharp, but at most 4096 pixels on a side and 8.3 million in all (a 4K screen): each
// pixel costs 4 bytes in each of WebGL's two buffers, the pictures are kept scaled to the
// screen's size, and many phones' GPUs draw nothing larger than 4096.
EM_JS(void, mm_drawing_size, (int* w, int* h, double* ratio, double* left, double* top), {
    const box = Module["canvas"].getBoundingClientRect();
    HEAPF64[left >> 3] = box.left;
    HEAPF64[top >> 3] = box.top;
    const cw = Math.max(1, box.width), ch = Math.max(1, box.height);
    const r = Math.max(0.25, Math.min(window.devicePixelRatio || 1, 4096 / Math.max(cw, ch),
                                      Math.sqrt(8294400 / (cw * ch))));
    HEAP32[w >> 2] = Math.max(1, Math.round(cw * r));
    HEAP32[h >> 2] = Math.max(1, Math.round(ch * r));
    HEAPF64[ratio >> 3] = r;
});
// ?calm=1 or ?scan=1 in the page's address; calm also when the system asks for less motion.
EM_JS(int, mm_page_asks, (const char* what), {
    var name = UTF8ToString(what);
    if (new URLSearchParams(location.search).get(name) === "1") return 1;
    return name === "calm" && window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches ? 1 : 0;
});
// The page's ?lang=CODE, and the browser's languages colon-separated.
EM_JS(void, mm_page_languages, (char* asked, int askedSize, char* browser, int browserSize), {
    stringToUTF8(new URLSearchParams(window.location.search).get("lang") || "", asked, askedSize);
    stringToUTF8((navigator.languages || [navigator.language || ""]).join(":"), browser, browserSize);
});
EM_JS(void, mm_page_event, (const char* what, const char* detail), {
    if (Module["mmEvent"]) Module["mmEvent"](UTF8ToString(what), UTF8ToString(detail));
});
// clang-format on

char* copied(const std::string& s) {
    char* out = static_cast<char*>(std::malloc(s.size() + 1));
    if (out) std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

struct DrawingSize {
    int w = 1, h = 1;
    double ratio = 1;          // device pixels per CSS pixel
    double left = 0, top = 0;  // where the canvas sits on the page (the safe area's inset)
};
DrawingSize drawingSize() {
    DrawingSize d;
    mm_drawing_size(&d.w, &d.h, &d.ratio, &d.left, &d.top);
    return d;
}

// The window is the drawing buffer, in device pixels; the page's style sizes the canvas.
// It follows the page: a resize, a turn of the device, another pixel ratio (a zoom).
void fitCanvas() {
    SDL_Window* w = SDL_GetWindowFromID(1);
    if (!w) return;
    const DrawingSize d = drawingSize();
    int cw = 0, ch = 0;
    SDL_GetWindowSize(w, &cw, &ch);
    if (cw != d.w || ch != d.h) SDL_SetWindowSize(w, d.w, d.h);
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void*) {
    fitCanvas();
    return EM_FALSE;
}

// A hidden tab pauses the game as a minimised window does, at once: the browser stops the
// animation frames while it is hidden, so an event queued for the next frame would come late.
EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (gApp && !gStopped) gApp->runtime().setPaused(e->hidden);
    if (e->hidden) engine::browser::persistSoon();
    return EM_FALSE;
}

void end() {
    emscripten_cancel_main_loop();
    gControl.reset();
    gApp.reset();  // the history and the records are closed and written
    engine::browser::persistSoon();
    mm_page_event("ended", "");
}

void step() {
    if (!gApp) return;
    // The browser calls at its screen's rate (60 a second or more); the game runs at its own
    // 30, and between its frames nothing is drawn or sent to the screen.
    static double last = -1e9;
    const double start = emscripten_get_now();
    if (start - last < engine::Runtime::FRAME_MS - 4) return;
    last = start;
    // The canvas may change size with no resize of the window (the safe area's insets).
    fitCanvas();
    gApp->runtime().frame();
    gFrameMs[gFrames++ % 60] = emscripten_get_now() - start;
    static bool first = true;
    if (first) {
        first = false;
        mm_page_event("shown", "");
    }
    if (gApp->runtime().quitRequested()) end();
}

}  // namespace

// The page's hooks: the game's state as the control mode reports it, the parents' report as a
// page, and the back key (the browser's back button).
extern "C" {
EMSCRIPTEN_KEEPALIVE char* mm_state_json() {
    if (!gControl) return copied("{\"ok\":false,\"error\":\"not running\"}");
    nlohmann::json j = gControl->state();
    // Where the content's units fall on the page, in CSS pixels: the letterbox is made on the
    // drawing buffer's device pixels, as the game draws it.
    int w = 0, h = 0;
    if (SDL_Window* win = SDL_GetWindowFromID(1)) SDL_GetWindowSize(win, &w, &h);
    const DrawingSize d = drawingSize();
    const double r = d.ratio;
    const engine::Letterbox lb =
        engine::Letterbox::fit(w, h, engine::Runtime::CONTENT_WIDTH, engine::Runtime::CONTENT_HEIGHT);
    j["page"] = {{"scale", lb.scale / r},
                 {"offsetX", d.left + lb.offsetX / r},
                 {"offsetY", d.top + lb.offsetY / r},
                 {"width", int(std::lround(w / r))},
                 {"height", int(std::lround(h / r))},
                 {"pixelRatio", r},
                 {"buffer", {{"width", w}, {"height", h}}}};
    j["paused"] = gApp->runtime().paused();
    double sum = 0, most = 0;
    const uint64_t n = std::min<uint64_t>(gFrames, 60);
    for (uint64_t i = 0; i < n; ++i) {
        sum += gFrameMs[i];
        most = std::max(most, gFrameMs[i]);
    }
    j["frameMs"] = {{"mean", n ? sum / double(n) : 0.0}, {"max", most}, {"frames", gFrames}};
    return copied(j.dump());
}

EMSCRIPTEN_KEEPALIVE char* mm_report_html() {
    if (!gApp) return copied("");
    const mm::Report report = mm::buildReport(gApp->runtime().store(), mm::history::now());
    return copied(mm::htmlReport(report));
}

EMSCRIPTEN_KEEPALIVE void mm_back() {
    if (!gApp) return;
    gApp->runtime().input().queueKey({"back", "down"});
    gApp->runtime().input().queueKey({"back", "up"});
}

// Another tab plays now: this one stops where it is and writes nothing more.
EMSCRIPTEN_KEEPALIVE void mm_stop() {
    if (!gApp) return;
    gStopped = true;
    gApp->runtime().setPaused(true);
    emscripten_pause_main_loop();
}

EMSCRIPTEN_KEEPALIVE void mm_free(void* p) {
    std::free(p);
}
}

int main() {
    mm::AppOptions o;
    o.dataDir = "/data";
    o.assetDir = "/assets";
    const DrawingSize d = drawingSize();
    o.screenWidth = d.w;
    o.screenHeight = d.h;
    o.screenGiven = true;
    o.renderer = engine::RendererRequest::Gpu;
    o.calm = mm_page_asks("calm") != 0;
    o.scan = mm_page_asks("scan") != 0;
    // ?lang=CODE when the game has it, else the first of the browser's languages it has, else
    // English (a page has no environment to read).
    char asked[64] = {0}, browser[512] = {0};
    mm_page_languages(asked, int(sizeof asked), browser, int(sizeof browser));
    if (auto code = mm::i18n::match(asked)) {
        o.language = *code;
        o.languageFrom = "?lang";
    }
    std::istringstream wanted{std::string(browser)};
    for (std::string tag; o.language.empty() && std::getline(wanted, tag, ':');)
        if (auto code = mm::i18n::match(tag)) {
            o.language = *code;
            o.languageFrom = "navigator.languages";
        }
    if (o.language.empty()) {
        o.language = "en";
        o.languageFrom = "default";
    }
    gApp = std::make_unique<mm::App>(o);
    if (const std::string& why = gApp->runtime().windowError(); !why.empty()) {
        mm_page_event("failed", why.c_str());
        gApp.reset();
        return 1;
    }
    gControl = std::make_unique<mm::Controller>(*gApp);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onResize);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
    fitCanvas();
    mm_page_event("started", "");
    // 0: called at each of the browser's animation frames (step keeps to the game's rate);
    // false: main returns and the page keeps running.
    emscripten_set_main_loop(step, 0, false);
    // Every second animation frame only (a 60 Hz screen's 30): the page wakes half as often.
    emscripten_set_main_loop_timing(EM_TIMING_RAF, 2);
    return 0;
}
