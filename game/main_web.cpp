// Math Meadow in a browser: the page (web/boot.js) has loaded the records from the browser's
// storage into /data and the packed assets into /assets before this runs. The browser calls
// one frame at each of its animation frames; nothing here may block.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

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

// The page is JavaScript: clang-format would break its operators.
// clang-format off
EM_JS(int, mm_viewport_width, (), { return Math.max(1, Math.floor(window.innerWidth)); });
EM_JS(int, mm_viewport_height, (), { return Math.max(1, Math.floor(window.innerHeight)); });
// ?calm=1 or ?scan=1 in the page's address; calm also when the system asks for less motion.
EM_JS(int, mm_page_asks, (const char* what), {
    var name = UTF8ToString(what);
    if (new URLSearchParams(location.search).get(name) === "1") return 1;
    return name === "calm" && window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches ? 1 : 0;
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

// The canvas follows the page's size: a resize or a turn of the device.
void fitCanvas() {
    SDL_Window* w = SDL_GetWindowFromID(1);
    if (!w) return;
    const int vw = mm_viewport_width(), vh = mm_viewport_height();
    int cw = 0, ch = 0;
    SDL_GetWindowSize(w, &cw, &ch);
    if (cw != vw || ch != vh) SDL_SetWindowSize(w, vw, vh);
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void*) {
    fitCanvas();
    return EM_FALSE;
}

// A hidden tab pauses the game as a minimised window does, at once: the browser stops the
// animation frames while it is hidden, so an event queued for the next frame would come late.
EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (gApp) gApp->runtime().setPaused(e->hidden);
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
    const double start = emscripten_get_now();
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
    // Where the content's units fall on the page, in CSS pixels.
    int w = 0, h = 0;
    if (SDL_Window* win = SDL_GetWindowFromID(1)) SDL_GetWindowSize(win, &w, &h);
    const engine::Letterbox lb =
        engine::Letterbox::fit(w, h, engine::Runtime::CONTENT_WIDTH, engine::Runtime::CONTENT_HEIGHT);
    j["page"] = {
        {"scale", lb.scale}, {"offsetX", lb.offsetX}, {"offsetY", lb.offsetY}, {"width", w}, {"height", h}};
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

EMSCRIPTEN_KEEPALIVE void mm_free(void* p) {
    std::free(p);
}
}

int main() {
    mm::AppOptions o;
    o.dataDir = "/data";
    o.assetDir = "/assets";
    o.screenWidth = mm_viewport_width();
    o.screenHeight = mm_viewport_height();
    o.screenGiven = true;
    o.renderer = engine::RendererRequest::Gpu;
    o.calm = mm_page_asks("calm") != 0;
    o.scan = mm_page_asks("scan") != 0;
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
    // 0: at the browser's own frame rate; false: main returns and the page keeps running.
    emscripten_set_main_loop(step, 0, false);
    return 0;
}
