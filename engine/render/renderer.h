// Draws the display tree with SDL's renderer, in content units mapped to pixels by the
// letterbox transform. Pictures are scaled once to the pixel size they are drawn at, in
// the target's pixel format, so that a frame's blits are plain copies. A frame in which
// nothing changed is not drawn at all; on a target that keeps its pixels (a surface, or
// the window's framebuffer on the software path) only the rectangles that changed are
// drawn again, with exactly the pixels a full redraw would give.
#pragma once
#include <SDL_pixels.h>
#include <SDL_rect.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/display/display.h"
#include "engine/display/resources.h"
#include "engine/render/picture_scale.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

struct Letterbox {
    double scale = 1, offsetX = 0, offsetY = 0;
    static Letterbox fit(int pixelW, int pixelH, double contentW, double contentH);
};

struct DrawItem {
    enum class What { Image, Text, Rect, Placeholder } what = What::Rect;
    const DisplayObject* obj = nullptr;
    Point corners[4];  // content units: top-left, top-right, bottom-right, bottom-left
    Color color;       // tint and alpha
};

// Flattens the visible tree into quads, back to front.
void buildDrawList(const Group& stage, std::vector<DrawItem>& out);

// What one draw did to the target.
struct DrawResult {
    bool drawn = false;  // false: nothing changed, the target holds the frame already
    bool full = false;   // the whole target was drawn
    std::vector<SDL_Rect> rects;  // what was drawn, in target pixels (the whole target when full)
};

class Renderer {
public:
    // `targetFormat` is the pixel format of what the renderer draws into (the window's
    // surface or the offscreen one); `keepsPixels` says whether the target still holds the
    // last frame when the next is drawn (true for surfaces, false for GPU back buffers).
    Renderer(SDL_Renderer* r, Resources& res, std::uint32_t targetFormat = SDL_PIXELFORMAT_RGB888,
             bool keepsPixels = true);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The surface the SDL renderer draws into, on the software path (nullptr: none, or a GPU):
    // pictures drawn at their own size, untinted, are then copied or blended into it straight,
    // row by row, instead of through SDL's per-pixel blitters. Set it before the first draw.
    void setTargetSurface(SDL_Surface* target) { target_ = target; }
    void setLetterbox(Letterbox lb);
    const Letterbox& letterbox() const { return lb_; }
    // Nothing is drawn outside this area (content units), which shows black; none: the
    // whole target is drawn.
    void setContentClip(const std::optional<Bounds>& clip);
    // Draws the stage over what the target holds: only what changed since the last draw,
    // or everything after invalidate() or a change of size or scale (not presented).
    DrawResult draw(const Group& stage);
    // The next draw redraws the whole target (its pixels were lost, or a test wants a
    // full redraw to compare with).
    void invalidate() { valid_ = false; }
    size_t textureCount() const { return pictures_.size() + texts_.size(); }
    // The scaled pictures kept, and their pixels' bytes. Past MAX_PICTURE_BYTES those drawn
    // longest ago go (never one the frame just drawn shows); a change of scale lets go at
    // once of every copy scaled for another.
    static constexpr size_t MAX_PICTURE_BYTES = size_t(48) << 20;
    size_t pictureCount() const { return pictures_.size(); }
    size_t pictureBytes() const { return pictureBytes_; }

    // For tests that read what each object puts on the screen: places the stage's quads as
    // draw() does, then, for each object `pick` takes, in drawing order, draws its quads
    // alone over what the target holds (nothing cleared, no clip) and calls `drawn` with
    // the rectangle they may touch (empty when nothing was drawn). Counts as a frame for
    // what rests and what changes size; the target holds no frame afterwards.
    void drawEach(const Group& stage, const std::function<bool(const DisplayObject&)>& pick,
                  const std::function<void(const DisplayObject&, const SDL_Rect&)>& drawn);

    // Counts since the start, for benchmarks and tests: pictures scaled (of those, read from
    // their files, and read ahead on helper threads), frames drawn in full, in part, or
    // skipped, and text textures made.
    struct Stats {
        std::uint64_t scaled = 0, decoded = 0, readAhead = 0, full = 0, partial = 0, skipped = 0, rastered = 0;
    };
    const Stats& stats() const { return stats_; }

private:
    struct Texture {
        // With a target surface, the pixels are kept and drawn straight; the first blit that
        // needs SDL (stretched or tinted by the blit) makes SDL's texture of them in their
        // place. Without one, SDL's texture at once.
        mutable SDL_Texture* tex = nullptr;
        mutable SDL_Surface* pixels = nullptr;
        std::uint64_t id = 0;  // never reused: tells two textures apart after one was let go
        int w = 0, h = 0;
        bool opaque = false;
        std::uint64_t lastDrawn = 0;
        double scale = 0;  // the letterbox scale a picture was scaled for; 0: any (natural size)
    };
    // One blit of the frame, in target pixels.
    struct Quad {
        enum class Kind { Fill, Copy, CopyEx, Geometry } kind = Kind::Fill;
        const DisplayObject* obj = nullptr;
        int part = 0;  // an embossed text draws three quads
        const Texture* tex = nullptr;
        std::uint64_t texId = 0;
        SDL_Color color{};  // what the quad shows: tint and alpha
        SDL_Color mod{255, 255, 255, 255};  // what the blit multiplies by (the rest is in the texture)
        SDL_Rect dst{};     // Fill, Copy
        SDL_FRect dstF{};   // CopyEx
        double angle = 0;   // CopyEx
        bool flip = false;  // CopyEx
        SDL_FPoint pts[4]{};  // Geometry
        SDL_Rect bounds{};    // every pixel it may touch
        bool clipExact = true;  // drawn through a clip, it gives the same pixels as unclipped
        bool same(const Quad& o) const;
    };

    const Texture* picture(const std::string& file, int w, int h, SDL_Color tint);
    struct Source {
        std::filesystem::path path;
        int w = 0, h = 0;  // the size the file must have; 0: any
    };
    std::vector<Source> sources(const std::string& file, int w, int h);
    static ScaledPicture decodeFirst(const std::vector<Source>& from, int w, int h, const PictureFormats& formats,
                                     std::string& error);
    void prefetch();
    // The text rastered at font size `px`; with w x h > 0, resampled to that size when the
    // raster is more than a pixel or two off it.
    const Texture* text(const Text& t, int px, int w, int h, SDL_Color tint);
    // What the object's quad looked like last frame, and whether it still does: a picture
    // that rests keeps one scaled copy with its tint and alpha multiplied in, so that its
    // blit takes the fast unmodulated path; one that changes is stretched or tinted by the
    // blit until it rests again.
    struct Seen {
        int w = 0, h = 0;
        SDL_Color color{};
    };
    // An object's quad: the object and which of its quads (an embossed text draws three).
    using QuadKey = std::pair<const DisplayObject*, int>;
    // Sorted by key: made anew each frame without an allocation per quad.
    using SeenList = std::vector<std::pair<QuadKey, Seen>>;
    static const Seen* find(const SeenList& list, const QuadKey& key);
    static void sortByKey(SeenList& list);
    enum class Rest { New, Same, Resized, Retinted };
    Rest rest(const DisplayObject* obj, int part, int w, int h, SDL_Color c);
    Texture makeTexture(SDL_Surface* s, bool opaque);  // takes `s`
    SDL_Texture* sdlTexture(const Texture& t);
    void freeTexture(Texture& t);
    bool composes(const Quad& q) const;
    bool turnsStraight(const Quad& q) const;
    void addQuads(const DrawItem& it);
    void addQuad(const DrawItem& it, int part, const Texture* tex, const std::string* file, Color c, double dx,
                 double dy, SDL_Color mod);
    void drawQuad(const Quad& q);
    void drawRegion(const SDL_Rect* clip);
    void letGoOfUndrawn();
    void boundPictures();
    // Looked up by a key that refers to the file's name, so that no lookup copies it.
    using PictureMap = std::map<std::tuple<std::string, int, int, std::uint32_t>, Texture, std::less<>>;
    using TextMap = std::map<std::tuple<std::string, int, int, int, int, std::uint32_t, std::uint32_t>,
                             Texture, std::less<>>;
    void dropPicture(PictureMap::iterator it);
    bool findChanges(std::vector<SDL_Rect>& rects) const;

    SDL_Renderer* r_;
    SDL_Surface* target_ = nullptr;
    SDL_Rect region_{};  // what the region being drawn covers
    Resources& res_;
    PictureFormats formats_;
    bool keepsPixels_;
    Letterbox lb_;
    bool valid_ = false;
    int outW_ = 0, outH_ = 0;
    std::optional<Bounds> clip_;
    SDL_Rect visible_{};  // the target's pixels that may be drawn: the clip's, or all
    std::uint64_t frame_ = 0, nextTextureId_ = 1;
    // Pictures by file and pixel size (0 x 0: the natural size, for pictures whose size
    // changes from frame to frame); texts by string, font, font size and the pixel size they
    // cover (0 x 0: stretched by the blit). Both let go of what has not been drawn for a while.
    PictureMap pictures_;
    size_t pictureBytes_ = 0;
    double pictureScale_ = 0;  // the scale the kept copies were made for
    size_t droppedBytes_ = 0;  // let go of since the heap was last handed back
    TextMap texts_;
    // The last few small pictures decoded, untinted, kept a few frames for a tinted copy.
    struct Decoded {
        std::string file;
        int w = 0, h = 0;
        SDL_Surface* surface = nullptr;
        bool opaque = false;
        std::uint64_t frame = 0;
    };
    static constexpr size_t DECODED_KEPT = 4, DECODED_PIXELS = 256 * 256;
    static constexpr std::uint64_t DECODED_FRAMES = 3;
    std::vector<Decoded> decoded_;
    // Pictures read ahead for this frame (see prefetch), by file and pixel size.
    static constexpr size_t PREFETCH_THREADS = 4, PREFETCH_NEW_ITEMS = 8;
    bool prefetching_ = false;
    std::vector<std::tuple<std::string, int, int>> wanted_;
    std::map<std::tuple<std::string, int, int>, ScaledPicture, std::less<>> prefetched_;
    size_t lastListSize_ = 0;
    std::map<std::string, std::string> failed_;  // pictures that could not be decoded
    SeenList seen_, nextSeen_;
    // Texts whose size changed lately: frames since (see addQuads).
    std::map<std::pair<const DisplayObject*, int>, int> textSettling_, nextTextSettling_;
    std::vector<DrawItem> list_;
    std::vector<Quad> quads_, lastQuads_;
    Stats stats_;
};

}  // namespace engine
