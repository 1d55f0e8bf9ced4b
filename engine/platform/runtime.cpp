#include "engine/platform/runtime.h"

#include <SDL.h>
#include <dlfcn.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/physics/physics.h"
#include "engine/platform/file_write.h"
#include "engine/platform/quiet_start.h"
#include "engine/platform/quit_signal.h"
#include "engine/platform/window_icon.h"
#include "engine/platform/window_size.h"
#include "engine/render/png_file.h"
#include "engine/render/renderer.h"

namespace engine {

namespace {
Runtime* gCurrent = nullptr;
std::uint64_t gRuns = 0;

std::string keyName(SDL_Keycode k) {
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return "back";
        case SDLK_F11: return "f11";
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return "enter";
        case SDLK_SPACE: return "space";
        default: break;
    }
    const char* n = SDL_GetKeyName(k);
    std::string s = n ? n : "";
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}
// An X error (a request about a window that the window manager's frame took away with it,
// in a storm of unmaps and maps) ends the process by default. It is an event to live
// through: logged, the first few in full and then at each power of ten, and ignored.
std::function<void(const std::string&)> gXLog;
unsigned long gXErrors = 0;

// Xlib's XErrorEvent, as its header lays it out (the header itself would bring its macros).
struct XError {
    int type;
    void* display;
    unsigned long resourceid;
    unsigned long serial;
    unsigned char error_code, request_code, minor_code;
};
using XErrorHandler = int (*)(void*, XError*);
using XGetErrorText = int (*)(void*, int, char*, int);
XGetErrorText gXErrorText = nullptr;

int onXError(void* display, XError* e) {
    ++gXErrors;
    bool shown = gXErrors <= 5;
    for (unsigned long p = 10; p <= gXErrors && !shown; p *= 10) shown = gXErrors == p;
    if (shown && gXLog) {
        char what[128] = "";
        if (gXErrorText) gXErrorText(display, e->error_code, what, sizeof what);
        char where[96];
        std::snprintf(where, sizeof where, " (request %u.%u, resource 0x%lx)", e->request_code, e->minor_code,
                      e->resourceid);
        gXLog("X error " + std::to_string(gXErrors) + " lived through: " + what + where);
    }
    return 0;
}

// SDL loads Xlib itself; the handler is set through the library SDL loaded.
void liveThroughXErrors(std::function<void(const std::string&)> log) {
    gXLog = std::move(log);
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!lib) return;
    gXErrorText = reinterpret_cast<XGetErrorText>(dlsym(lib, "XGetErrorText"));
    using SetHandler = XErrorHandler (*)(XErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "XSetErrorHandler"))) set(onXError);
    dlclose(lib);  // still loaded: SDL holds it
}

// How long the window's creation may wait for the window manager; tests shorten it.
int windowWaitMs() {
    const char* v = std::getenv("MATHMEADOW_WINDOW_WAIT_MS");
    long ms = v && *v ? std::strtol(v, nullptr, 10) : 0;
    return ms > 0 && ms < 3600000 ? int(ms) : 15000;
}
}  // namespace

Runtime& Runtime::current() {
    if (!gCurrent) {
        std::fprintf(stderr, "engine: no runtime exists\n");
        std::abort();
    }
    return *gCurrent;
}

bool Runtime::exists() { return gCurrent != nullptr; }

Runtime::Runtime(RuntimeOptions opts)
    : opts_(std::move(opts)),
      serial_(++gRuns),
      random_(opts_.seed),
      screenW_(opts_.screenWidth),
      screenH_(opts_.screenHeight) {
#if defined(__GLIBC__)
    // One heap for every thread, set before any starts: pixels the renderer reads on helper
    // threads would otherwise go to arenas of their own, which keep them long after they are
    // freed (a window resized again and again grew by half and stayed so).
    mallopt(M_ARENA_MAX, 1);
#endif
    gCurrent = this;
    log_.setEcho(opts_.echo);
    log_.setCapture(opts_.captureLog);
    log_.setTraceEcho(opts_.echoTrace);
    auto logFn = [this](const std::string& l) { log_.print(l); };
    resources_ = std::make_unique<Resources>(opts_.assetRoot, logFn);
    Resources::setCurrent(resources_.get());
    input_ = std::make_unique<Input>();
    stage_ = std::make_shared<Group>();
    stage_->isStage = true;
    sceneLayer_ = newGroup(stage_.get());
    overlayLayer_ = newGroup(stage_.get());
    scenes_ = std::make_unique<SceneManager>(*sceneLayer_, logFn);
    physics_ = std::make_unique<PhysicsWorld>();
    focusRing_ = std::make_unique<FocusRing>(FocusRing::Context{
        stage_.get(), input_.get(), [this] { return visibleArea(); }, [this] { return scenes_->transitioning(); }});
    input_->addKeyListener([this](const KeyEvent& e) { return focusRing_->onKey(e); });

    // What the libraries print while they look for a display or a sound card goes to the log.
    auto keepFn = [this](const std::string& l) { log_.keep(l); };
    if (!opts_.headless) quietly([this] { openWindow(); }, keepFn);
    const Audio::Backend backend =
        opts_.headless || opts_.mute ? Audio::Backend::Headless : Audio::Backend::Device;
    auto startAudio = [&] {
        audio_ = std::make_unique<Audio>(
            backend, opts_.assetRoot, [this] { return now_; }, logFn);
    };
    backend == Audio::Backend::Device ? quietly(startAudio, keepFn) : startAudio();
    store_ = std::make_unique<RecordStore>(opts_.dataDir.empty() ? RecordStore::defaultDataDir() : opts_.dataDir,
                                           logFn);
    clock_.start(SDL_GetTicks64());
}

Runtime::~Runtime() {
    // Scenes first: their teardown may still touch timers, audio and the stage.
    scenes_.reset();
    frameListeners_.clear();
    timers_.cancelAll();
    tweens_.clear();
    overlayLayer_->removeChildren();
    sceneLayer_->removeChildren();
    stage_->removeChildren();
    physics_.reset();
    audio_.reset();
    store_.reset();
    windowDraw_.reset();
    offDraw_.reset();
    if (offRenderer_) SDL_DestroyRenderer(offRenderer_);
    if (offSurface_) SDL_FreeSurface(offSurface_);
    if (windowRenderer_) SDL_DestroyRenderer(windowRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    resources_.reset();
    input_.reset();
    if (gCurrent == this) gCurrent = nullptr;
}

PhysicsWorld& Runtime::physics() { return *physics_; }

namespace {
// SDL's video drivers that draw where nobody sees: chosen when there is no display.
bool showsNothing(const std::string& driver) { return driver.empty() || driver == "offscreen" || driver == "dummy"; }

std::string displayName() {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) return "DISPLAY is not set";
    return std::string("DISPLAY=") + d + " cannot be reached";
}

std::string glRendererString() {
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* s = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
    return s ? reinterpret_cast<const char*>(s) : "";
}
}  // namespace

SDL_Window* Runtime::makeWindow() {
    Uint32 flags = SDL_WINDOW_RESIZABLE | (opts_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Under X the creation waits for the window manager to show the window, and one that
    // never does would hold the game there for ever.
    const int waitMs = windowWaitMs();
    quit_signal::Deadline bound(waitMs, "mathmeadow: the window manager did not show the window within " +
                                            std::to_string(waitMs / 1000) +
                                            " s; ending (--headless runs the game without a window)");
    SDL_Window* w = SDL_CreateWindow(opts_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screenW_,
                                     screenH_, flags);
    // Below this the buttons and the cards grow too small to touch; a smaller --screen is
    // still taken as it was asked for.
    if (w) SDL_SetWindowMinimumSize(w, std::min(MIN_WINDOW.w, screenW_), std::min(MIN_WINDOW.h, screenH_));
    return w;
}

namespace {
// The default window for the display the window opens on, given its frame.
WindowSize fittedWindow(WindowSize frame) {
    SDL_DisplayMode mode{};
    SDL_Rect usable{};
    WindowSize display{}, room{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) display = {mode.w, mode.h};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) room = {usable.w, usable.h};
    if (room.w <= 0 || room.h <= 0) room = display;
    return defaultWindowSize(display, room, frame);
}
}  // namespace

void Runtime::openWindow() {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // antialiasing off
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        windowError_ = "no display could be opened (" + displayName() + ": " + SDL_GetError() + ")";
        return;
    }
    sdlVideo_ = true;
    const char* chosen = SDL_GetCurrentVideoDriver();
    std::string driver = chosen ? chosen : "";
    if (driver == "x11") liveThroughXErrors([this](const std::string& l) { log_.print(l); });
    if (showsNothing(driver)) {
        windowError_ = "no display could be opened (" + displayName() + ", and SDL fell back to its \"" + driver +
                       "\" video driver, which shows nothing)";
        return;
    }
    if (!opts_.screenGiven) {
        WindowSize s = fittedWindow(FRAME_ALLOWANCE);
        screenW_ = s.w;
        screenH_ = s.h;
    }
    RendererPick pick = pickBeforeGl(opts_.renderer, gpuDevicePresent());
    if (!pick.software) {
        window_ = makeWindow();
        if (window_) windowRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (windowRenderer_) {
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(windowRenderer_, &info);
            std::string name = info.name ? info.name : "";
            pick = pickAfterGl(opts_.renderer, name, name.rfind("opengl", 0) == 0 ? glRendererString() : "");
        } else {
            pick = {true, std::string("no accelerated renderer: ") + SDL_GetError()};
        }
        if (pick.software) {
            // The window was made for OpenGL; the software path gets a plain one.
            if (windowRenderer_) SDL_DestroyRenderer(windowRenderer_);
            if (window_) SDL_DestroyWindow(window_);
            windowRenderer_ = nullptr;
            window_ = nullptr;
        }
    }
    if (pick.software) {
        // Frames go to the window through X shared memory, not through a GL texture.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        window_ = makeWindow();
        if (window_) windowRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!window_ || !windowRenderer_) {
        windowError_ = std::string("cannot open a window: ") + SDL_GetError();
        return;
    }
    if (!opts_.screenGiven && !opts_.fullscreen) {
        // The frame's real size, where the window manager tells it already.
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 && top + left + bottom + right > 0) {
            WindowSize s = fittedWindow({left + right, top + bottom});
            if (s.w != screenW_ || s.h != screenH_) {
                SDL_SetWindowSize(window_, s.w, s.h);
                SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
            }
        }
    }
    setWindowIcon(window_, opts_.assetRoot, [this](const std::string& l) { log_.print(l); });
    softwareWindow_ = pick.software;
    rendererKind_ = pick.software ? "software" : "gpu";
    log_.print("renderer: " + rendererKind_ + " (" + pick.reason + ")" +
               (opts_.startNote.empty() ? "" : "; " + opts_.startNote));
    Uint32 format = SDL_GetWindowPixelFormat(window_);
    if (pick.software)
        if (SDL_Surface* s = SDL_GetWindowSurface(window_)) format = s->format->format;
    // Only the software path's framebuffer keeps the last frame; a GPU's back buffer does not.
    windowDraw_ = std::make_unique<Renderer>(windowRenderer_, *resources_, format, pick.software);
    // Full screen, or a window the window manager sized otherwise: the metrics start from
    // what the window really shows.
    syncScreenSize();
}

void Runtime::syncScreenSize() {
    if (!windowRenderer_) return;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(windowRenderer_, &w, &h) == 0) setScreenSize(w, h);
}

Bounds Runtime::visibleArea() const {
    Bounds b;
    b.add(Point{screenOriginX(), screenOriginY()});
    b.add(Point{CONTENT_WIDTH - screenOriginX(), CONTENT_HEIGHT - screenOriginY()});
    return b;
}

void Runtime::setScreenSize(int w, int h) {
    if (w <= 0 || h <= 0 || (w == screenW_ && h == screenH_)) return;
    screenW_ = w;
    screenH_ = h;
    if (!layoutTaken_) return;  // nothing is laid out yet: the first layout takes this size
    screenChanged_ = true;
    layOutAgainDue_ = true;
    clip_ = layoutArea_;
}

void Runtime::takeLayout() {
    layoutArea_ = visibleArea();
    layoutTaken_ = true;
    screenChanged_ = false;
    clip_.reset();
}

void Runtime::layOutAgainIfDue() {
    // Not in the middle of a change: the scene coming in was made for the old screen, and
    // the next change lays out anew anyway.
    if (!layOutAgainDue_ || scenes_->transitioning()) return;
    layOutAgainDue_ = false;
    Scene* s = scenes_->current();
    if (s && s->layOutAgain()) scenes_->gotoScene(s->name());
}

double Runtime::pointsPerUnit() const {
    int w = screenW_, h = screenH_;
    // A window's points are what a finger and the page measure (CSS pixels in a browser),
    // which a high-density screen draws with more pixels.
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    const double s = Letterbox::fit(w, h, CONTENT_WIDTH, CONTENT_HEIGHT).scale;
    return s > 0 ? s : 1;
}

double Runtime::screenOriginX() const {
    Letterbox lb = Letterbox::fit(screenW_, screenH_, CONTENT_WIDTH, CONTENT_HEIGHT);
    return lb.offsetX == 0 ? 0.0 : -lb.offsetX / lb.scale;
}

double Runtime::screenOriginY() const {
    Letterbox lb = Letterbox::fit(screenW_, screenH_, CONTENT_WIDTH, CONTENT_HEIGHT);
    return lb.offsetY == 0 ? 0.0 : -lb.offsetY / lb.scale;
}

int Runtime::addFrameListener(std::function<void(double)> fn, Guard guard) {
    auto l = std::make_shared<FrameListener>();
    l->id = nextFrameListener_++;
    l->fn = std::move(fn);
    l->guard = std::move(guard);
    frameListeners_.push_back(l);
    return l->id;
}

void Runtime::removeFrameListener(int id) {
    for (auto& l : frameListeners_)
        if (l->id == id) l->dead = true;
}

size_t Runtime::frameListenerCount() const {
    return size_t(std::count_if(frameListeners_.begin(), frameListeners_.end(),
                                [](auto& l) { return !l->dead && guardAlive(l->guard); }));
}

void Runtime::noteQuitSignal() {
    if (quit_ || !quit_signal::pending()) return;
    quit_signal::ending();
    log_.print("quit: signal " + std::to_string(quit_signal::pending()) + " (" +
               strsignal(quit_signal::pending()) + ")");
    requestQuit(0);
}

void Runtime::setPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (paused) {
        clock_.pause(SDL_GetTicks64());
        pausedChannels_.clear();
        for (int ch = 1; ch <= audio_->channelCount(); ++ch)
            if (audio_->isChannelPlaying(ch)) {
                audio_->pause(ch);
                pausedChannels_.push_back(ch);
            }
        log_.print("paused: the window is out of sight (game time " + std::to_string(std::lround(now_)) + " ms)");
    } else {
        clock_.resume(SDL_GetTicks64());
        // Only what the pause stopped: a channel the game paused itself stays paused.
        for (int ch : pausedChannels_)
            if (audio_->isChannelPaused(ch)) audio_->resume(ch);
        pausedChannels_.clear();
        // The window's pixels may have gone while it was away.
        if (windowDraw_) windowDraw_->invalidate();
        log_.print("resumed (game time " + std::to_string(std::lround(now_)) + " ms)");
    }
}

void Runtime::frame() {
    noteQuitSignal();
    if (paused_) {
        // Nothing runs while nobody sees it; only the window's events, to come back.
        if (window_) pumpSdlEvents();
        return;
    }
    // The music is decoded once the first frame is on the screen, not before it.
    if (frames_ > 0) audio_->finishLoading();
    if (opts_.headless || !window_) {
        now_ += FRAME_MS;
    } else {
        now_ = clock_.now(SDL_GetTicks64());
    }
    ++frames_;
    timers_.setNow(now_);
    tweens_.setNow(now_);
    // 1. input
    if (window_) {
        pumpSdlEvents();
        if (paused_) return;
        syncScreenSize();
    }
    input_->deliverQueued(
        *stage_, now_, [this] { return scenes_->transitioning(); },
        [this] { return scenes_->changeQueued(); });
    // 2. timers, 3. tweens
    timers_.update(now_);
    tweens_.update(now_);
    // 4. frame listeners
    // Listeners added by a listener start next frame; removed ones are only marked dead.
    for (size_t i = 0, n = frameListeners_.size(); i < n; ++i) {
        auto l = frameListeners_[i];
        if (!l->dead && guardAlive(l->guard)) l->fn(now_);
    }
    std::erase_if(frameListeners_, [](auto& l) { return l->dead || !guardAlive(l->guard); });
    // 5. physics
    physics_->step(FRAME_MS);
    // 6. scene transition (a scene made again for a new screen replaces the old at once)
    layOutAgainIfDue();
    scenes_->update(now_);
    focusRing_->update(now_);
    audio_->update();
    // 7. draw
    if (windowDraw_) {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(windowRenderer_, &w, &h);
        windowDraw_->setLetterbox(Letterbox::fit(w, h, CONTENT_WIDTH, CONTENT_HEIGHT));
        windowDraw_->setContentClip(clip_);
        // The software path draws into the window's surface, which a new size replaces.
        if (softwareWindow_) windowDraw_->setTargetSurface(SDL_GetWindowSurface(window_));
        DrawResult d = windowDraw_->draw(*stage_);
        // A frame in which nothing changed is not sent again.
        if (!d.drawn) return;
        if (softwareWindow_ && !d.full) {
            // Only what changed goes to the window.
            SDL_RenderFlush(windowRenderer_);
            SDL_UpdateWindowSurfaceRects(window_, d.rects.data(), int(d.rects.size()));
        } else {
            SDL_RenderPresent(windowRenderer_);
        }
    }
}

void Runtime::advance(double ms) {
    double target = now_ + ms - 1e-6;
    do {
        frame();
    } while (now_ < target && !quit_ && !paused_);
}

int Runtime::run() {
    // A window run that got no window has nothing to show and would hear no quit: the
    // reason is in windowError() for the caller to tell.
    if (!opts_.headless && !windowDraw_) return 1;
    while (!quit_) {
        if (paused_) {
            // Asleep until the window is back: no frames, next to no processor time, and
            // awake often enough to see a quit signal at once (the watchdog's grace is short).
            SDL_Event ev;
            if (SDL_WaitEventTimeout(&ev, 50)) handleEvent(ev);
            noteQuitSignal();
            continue;
        }
        uint64_t start = SDL_GetTicks64();
        frame();
        if (quit_) break;
        uint64_t spent = SDL_GetTicks64() - start;
        if (spent < uint64_t(FRAME_MS)) SDL_Delay(Uint32(uint64_t(FRAME_MS) - spent));
    }
    return exitCode_;
}

// On the key's press: by its release the Alt of a quick Alt+Enter may already be up.
bool togglesFullscreen(const SDL_KeyboardEvent& key) {
    if (key.type != SDL_KEYDOWN || key.repeat) return false;
    return key.keysym.sym == SDLK_F11 ||
           ((key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT));
}

void Runtime::toggleFullscreen() {
    if (!window_) return;
    bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

Point Runtime::windowToContent(int x, int y) const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(windowRenderer_, &w, &h);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    double pxPerPoint = ww > 0 ? double(w) / ww : 1;
    Letterbox lb = Letterbox::fit(w, h, CONTENT_WIDTH, CONTENT_HEIGHT);
    return {(x * pxPerPoint - lb.offsetX) / lb.scale, (y * pxPerPoint - lb.offsetY) / lb.scale};
}

void Runtime::pumpSdlEvents() {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) handleEvent(ev);
}

void Runtime::handleEvent(const SDL_Event& ev) {
    switch (ev.type) {
        case SDL_QUIT: requestQuit(0); break;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN: setPaused(true); break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_EXPOSED: setPaused(false); break;
                case SDL_WINDOWEVENT_SIZE_CHANGED: syncScreenSize(); break;
                default: break;
            }
            // The window's pixels may be lost: the next frame draws and sends them all.
            if (windowDraw_) windowDraw_->invalidate();
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (ev.button.button == SDL_BUTTON_LEFT) {
                Point p = windowToContent(ev.button.x, ev.button.y);
                mouseDown_ = true;
                downX_ = p.x;
                downY_ = p.y;
                input_->queueTouch({TouchPhase::Began, p.x, p.y, p.x, p.y, 0, now_, nullptr});
            }
            break;
        case SDL_MOUSEMOTION:
            if (mouseDown_) {
                Point p = windowToContent(ev.motion.x, ev.motion.y);
                input_->queueTouch({TouchPhase::Moved, p.x, p.y, downX_, downY_, 0, now_, nullptr});
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (ev.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                Point p = windowToContent(ev.button.x, ev.button.y);
                mouseDown_ = false;
                input_->queueTouch({TouchPhase::Ended, p.x, p.y, downX_, downY_, 0, now_, nullptr});
                // A press and release close together is also a tap.
                if (std::hypot(p.x - downX_, p.y - downY_) < 12) input_->queueTap({p.x, p.y, 1, now_, nullptr});
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (ev.key.repeat) break;
            std::string name = keyName(ev.key.keysym.sym);
            if (togglesFullscreen(ev.key)) toggleFullscreen();
            input_->queueKey({name, ev.type == SDL_KEYDOWN ? "down" : "up"});
            break;
        }
        default: break;
    }
}

void Runtime::ensureOffscreen() {
    if (offRenderer_ && offSurface_->w == screenW_ && offSurface_->h == screenH_) return;
    // The screen's size changed: a new target of the new size.
    offDraw_.reset();
    if (offRenderer_) SDL_DestroyRenderer(offRenderer_);
    if (offSurface_) SDL_FreeSurface(offSurface_);
    offRenderer_ = nullptr;
    // The window's own format, so that offscreen draws cost what the window's cost.
    offSurface_ = SDL_CreateRGBSurfaceWithFormat(0, screenW_, screenH_, 32, SDL_PIXELFORMAT_RGB888);
    if (!offSurface_) return;
    offRenderer_ = SDL_CreateSoftwareRenderer(offSurface_);
    if (!offRenderer_) return;
    offDraw_ = std::make_unique<Renderer>(offRenderer_, *resources_, SDL_PIXELFORMAT_RGB888, true);
    offDraw_->setTargetSurface(offSurface_);
    offDraw_->setLetterbox(Letterbox::fit(screenW_, screenH_, CONTENT_WIDTH, CONTENT_HEIGHT));
}

void Runtime::renderOffscreen() {
    ensureOffscreen();
    if (!offDraw_) return;
    offDraw_->setContentClip(clip_);
    offDraw_->draw(*stage_);
    SDL_RenderFlush(offRenderer_);
}

bool Runtime::screenshot(const std::filesystem::path& png, std::string* error) {
    renderOffscreen();
    if (!offSurface_ || !offDraw_) {
        if (error) *error = std::string("cannot draw offscreen: ") + SDL_GetError();
        return false;
    }
    // Encoded in memory first, so that nothing touches the file until the picture is whole.
    std::string bytes, why;
    if (!encodePng(offSurface_, bytes, why)) {
        if (error) *error = "cannot encode the screenshot: " + why;
        return false;
    }
    if (std::string why = writeWholeFile(png, bytes); !why.empty()) {
        if (error) *error = "cannot write " + engine::quoted(png.string()) + ": " + why;
        return false;
    }
    return true;
}

}  // namespace engine
