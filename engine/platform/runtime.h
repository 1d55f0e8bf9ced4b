// The one runtime of the process: clock, stage, scenes, tweens, timers, input, audio,
// random source and console. A frame runs input, timers, tweens, frame listeners,
// physics, the scene transition, then draws. Headless runs advance the clock exactly.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/timers.h"
#include "engine/anim/tweens.h"
#include "engine/audio/audio.h"
#include "engine/display/display.h"
#include "engine/display/resources.h"
#include "engine/input/focus.h"
#include "engine/input/input.h"
#include "engine/platform/game_clock.h"
#include "engine/platform/guard.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "engine/render/renderer_choice.h"
#include "engine/scene/scene.h"
#include "engine/store/record_store.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
union SDL_Event;
struct SDL_KeyboardEvent;

namespace engine {

class Renderer;
class PhysicsWorld;

struct RuntimeOptions {
    bool headless = true;
    int screenWidth = 1024;
    int screenHeight = 768;
    // Whether the size above was asked for: a window run without it fits the display.
    bool screenGiven = false;
    bool fullscreen = false;
    std::optional<uint64_t> seed;
    std::string environment = "device";
    std::filesystem::path assetRoot = ".";
    std::filesystem::path dataDir;  // empty: the user's data directory
    LogSink::Echo echo = LogSink::Echo::Stdout;
    bool captureLog = false;
    bool echoTrace = true;  // the game's trace lines (LogSink::trace) echoed like any other
    bool mute = false;  // no sound card is opened: the game runs as usual, silently
    std::string title = "Math Meadow";
    RendererRequest renderer = RendererRequest::Auto;
    // Said on the renderer line after it (the game's language), when not empty.
    std::string startNote;
};

// Whether a key event switches between a window and full screen: F11, or Alt+Enter.
bool togglesFullscreen(const SDL_KeyboardEvent& key);

class Runtime {
public:
    static constexpr double CONTENT_WIDTH = 1024;
    static constexpr double CONTENT_HEIGHT = 768;
    static constexpr double FPS = 30;
    static constexpr double FRAME_MS = 1000.0 / FPS;

    explicit Runtime(RuntimeOptions opts);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& current();
    static bool exists();
    // A number no other runtime of this process has had: what a run hands out (a sound, a
    // record) can be told from what an earlier run at the same address handed out.
    std::uint64_t serial() const { return serial_; }

    const RuntimeOptions& options() const { return opts_; }
    const std::string& environment() const { return opts_.environment; }

    // Content geometry: the canvas centre, the screen origin in content units, and the
    // content size reported to readers (which start-up may overwrite).
    double contentCenterX() const { return CONTENT_WIDTH / 2; }
    double contentCenterY() const { return CONTENT_HEIGHT / 2; }
    double screenOriginX() const;
    double screenOriginY() const;
    // The screen in pixels: the window's drawable size (the asked-for size headless).
    int screenWidth() const { return screenW_; }
    int screenHeight() const { return screenH_; }
    // The visible area in content units at the current screen size.
    Bounds visibleArea() const;
    // The screen's points (a window's, which a browser counts in CSS pixels) per content unit.
    double pointsPerUnit() const;
    // A new screen size, from the window's events or a test. The scene on show keeps the
    // layout it was made for, with everything outside the area it was made for clipped
    // away, until the next layout is taken; a scene that can be made again at once
    // without loss (Scene::layOutAgain) is, at the end of the frame.
    void setScreenSize(int w, int h);
    // The scenes made from now on are laid out for the current screen: the clip goes.
    // The game's screen metrics call it when they are computed.
    void takeLayout();
    // The screen changed since the layout was last taken.
    bool screenChanged() const { return screenChanged_; }
    // What is drawn is kept inside this area (content units); none: the whole screen.
    const std::optional<Bounds>& contentClip() const { return clip_; }
    double contentWidth() const { return contentW_; }
    double contentHeight() const { return contentH_; }
    void setReportedContentSize(double w, double h) {
        contentW_ = w;
        contentH_ = h;
    }

    Group& stage() { return *stage_; }
    Group& sceneLayer() { return *sceneLayer_; }
    Group& overlayLayer() { return *overlayLayer_; }
    Timers& timers() { return timers_; }
    Tweens& tweens() { return tweens_; }
    Input& input() { return *input_; }
    FocusRing& focusRing() { return *focusRing_; }
    SceneManager& scenes() { return *scenes_; }
    LogSink& log() { return log_; }
    Random& random() { return random_; }
    Resources& resources() { return *resources_; }
    Audio& audio() { return *audio_; }
    RecordStore& store() { return *store_; }
    PhysicsWorld& physics();

    double now() const { return now_; }
    uint64_t frameCount() const { return frames_; }

    int addFrameListener(std::function<void(double)> fn, Guard guard = {});
    void removeFrameListener(int id);
    size_t frameListenerCount() const;

    // One frame; in a window it also draws and presents.
    void frame();
    // Headless: runs frames until the clock has moved on by at least ms.
    void advance(double ms);
    // The window's loop, until quit is requested; returns the exit code.
    int run();
    void requestQuit(int code = 0) {
        quit_ = true;
        exitCode_ = code;
    }
    bool quitRequested() const { return quit_; }

    // Draws the current frame offscreen at the screen size and writes a PNG.
    bool screenshot(const std::filesystem::path& png, std::string* error = nullptr);
    // Offscreen draw into the runtime's own surface (benchmarks).
    void renderOffscreen();

    void toggleFullscreen();

    // Minimised or hidden: no frame runs or is drawn, every playing channel is paused and
    // the clock stands still; back again, exactly those channels play on and the clock goes
    // on from where it stopped. The window's events call it; so may a test.
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    // One event of the window system, as the loop hands them over (a test may too).
    void handleEvent(const SDL_Event& ev);

    // Why a window run has no window (no display, or none could be made); empty when it
    // has one, and in headless runs. Nothing of the game should start without one.
    const std::string& windowError() const { return windowError_; }
    // "software" or "gpu" for a window run, "none" headless.
    const std::string& rendererKind() const { return rendererKind_; }
    // The offscreen target and what draws into it (made by the first offscreen draw).
    SDL_Surface* offscreenSurface() const { return offSurface_; }
    Renderer* offscreenRenderer() const { return offDraw_.get(); }

private:
    void openWindow();
    SDL_Window* makeWindow();
    void pumpSdlEvents();
    // A quit signal (SIGTERM, SIGINT) ends the run as a window close does.
    void noteQuitSignal();
    void syncScreenSize();
    void layOutAgainIfDue();
    Point windowToContent(int x, int y) const;
    void ensureOffscreen();
    RuntimeOptions opts_;
    std::uint64_t serial_;
    LogSink log_;
    Random random_;
    std::unique_ptr<Resources> resources_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<FocusRing> focusRing_;
    std::shared_ptr<Group> stage_, sceneLayer_, overlayLayer_;
    Timers timers_;
    Tweens tweens_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<RecordStore> store_;
    std::unique_ptr<PhysicsWorld> physics_;
    struct FrameListener {
        int id;
        std::function<void(double)> fn;
        Guard guard;
        bool dead = false;
    };
    std::vector<std::shared_ptr<FrameListener>> frameListeners_;
    int nextFrameListener_ = 1;
    double now_ = 0;
    uint64_t frames_ = 0;
    double contentW_ = CONTENT_WIDTH, contentH_ = CONTENT_HEIGHT;
    bool quit_ = false;
    int exitCode_ = 0;
    bool sdlVideo_ = false;
    std::string windowError_;
    std::string rendererKind_ = "none";
    bool softwareWindow_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* windowRenderer_ = nullptr;
    std::unique_ptr<Renderer> windowDraw_;
    SDL_Surface* offSurface_ = nullptr;
    SDL_Renderer* offRenderer_ = nullptr;
    std::unique_ptr<Renderer> offDraw_;
    bool mouseDown_ = false;
    double downX_ = 0, downY_ = 0;
    int screenW_ = 1024, screenH_ = 768;
    bool screenChanged_ = false, layoutTaken_ = false, layOutAgainDue_ = false;
    Bounds layoutArea_;
    std::optional<Bounds> clip_;
    GameClock clock_;
    bool paused_ = false;
    std::vector<int> pausedChannels_;  // what the pause stopped, and only that, plays on
};

}  // namespace engine
