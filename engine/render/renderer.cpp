#include "engine/render/renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <system_error>
#include <thread>

#include "engine/render/compose.h"
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sched.h>
#endif

namespace engine {

Letterbox Letterbox::fit(int pw, int ph, double cw, double ch) {
    Letterbox lb;
    lb.scale = std::min(pw / cw, ph / ch);
    lb.offsetX = (pw - cw * lb.scale) / 2;
    lb.offsetY = (ph - ch * lb.scale) / 2;
    return lb;
}

namespace {
void walk(const DisplayObject& o, const Affine& parent, double parentAlpha, std::vector<DrawItem>& out) {
    if (!o.isVisible) return;
    double a = parentAlpha * o.alpha;
    if (a <= 0) return;
    Affine m = parent * o.localTransform();
    Kind k = o.kind();
    if (k == Kind::Group || k == Kind::Button) {
        auto& g = static_cast<const Group&>(o);
        const Affine cm = m * g.childTransform();
        for (auto& c : g.children()) walk(*c, cm, a, out);
        return;
    }
    DrawItem it;
    it.obj = &o;
    Bounds r = o.localRect();
    it.corners[0] = m.apply({r.xMin, r.yMin});
    it.corners[1] = m.apply({r.xMax, r.yMin});
    it.corners[2] = m.apply({r.xMax, r.yMax});
    it.corners[3] = m.apply({r.xMin, r.yMax});
    if (k == Kind::Image) {
        it.what = static_cast<const Image&>(o).missing() ? DrawItem::What::Placeholder : DrawItem::What::Image;
        it.color = {1, 1, 1, a};
    } else if (k == Kind::Text) {
        it.what = DrawItem::What::Text;
        Color f = static_cast<const Text&>(o).fill;
        it.color = {f.r, f.g, f.b, f.a * a};
    } else {
        it.what = DrawItem::What::Rect;
        Color f = static_cast<const Rect&>(o).fill;
        it.color = {f.r, f.g, f.b, f.a * a};
    }
    out.push_back(it);
}

Uint8 u8(double v) { return static_cast<Uint8>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); }

constexpr std::uint64_t KEEP_FRAMES = 300;  // ten seconds at 30 frames a second
const Color PLACEHOLDER{1, 0.4, 0.7, 0.8};  // a missing picture: visible but harmless
// Past these, drawing the rectangles that changed costs more than drawing everything.
constexpr size_t MAX_RECTS = 48;
constexpr double MAX_PARTIAL_SHARE = 0.6;

constexpr SDL_Color WHITE{255, 255, 255, 255};
std::uint32_t pack(SDL_Color c) { return std::uint32_t(c.r) << 24 | std::uint32_t(c.g) << 16 | c.b << 8 | c.a; }
bool plain(SDL_Color c) { return pack(c) == 0xFFFFFFFFu; }
bool sameColor(SDL_Color a, SDL_Color b) { return pack(a) == pack(b); }

// Multiplies the tint and alpha into the pixels (the surface is in `formats`' alpha format
// afterwards, unless it stays opaque), as the blit would multiply them each frame.
SDL_Surface* tinted(SDL_Surface* s, SDL_Color tint, const PictureFormats& formats) {
    if (plain(tint)) return s;
    SDL_Surface* t = s->format->format == formats.alpha ? s : SDL_ConvertSurfaceFormat(s, formats.alpha, 0);
    if (t != s) SDL_FreeSurface(s);
    if (!t) return nullptr;
    const SDL_PixelFormat* f = t->format;
    auto mul = [](Uint32 v, Uint8 m) { return (v * m + 127) / 255; };
    SDL_LockSurface(t);
    for (int y = 0; y < t->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(t->pixels) + y * t->pitch);
        for (int x = 0; x < t->w; ++x) {
            Uint32 p = row[x];
            row[x] = mul((p & f->Rmask) >> f->Rshift, tint.r) << f->Rshift |
                     mul((p & f->Gmask) >> f->Gshift, tint.g) << f->Gshift |
                     mul((p & f->Bmask) >> f->Bshift, tint.b) << f->Bshift |
                     mul((p & f->Amask) >> f->Ashift, tint.a) << f->Ashift;
        }
    }
    SDL_UnlockSurface(t);
    return t;
}

// A text texture within this much of the size it covers (2.5 %, or 2 pixels) is drawn at
// its own size: the font's hinting makes a raster a little off, and a stretch that small
// only blurs (and takes the blitter's slow path). Digits keep more room than that inside
// their box, so the ink stays within the text's bounds.
template <class T>
bool nearly(const T* tex, int w, int h) {
    auto near = [](int have, int want) { return std::abs(have - want) <= std::max(2.0, 0.025 * want); };
    return near(tex->w, w) && near(tex->h, h);
}

// The font size a text whose size changes is rastered at: one of a few, sixteen to a
// doubling (4.4 % apart, so always near enough to be drawn at its own size), so that a scale
// tween makes a texture each 4.4 % of its growth instead of one each frame.
// A text whose size changed gets a raster of its own size once it has kept it this many
// frames (100 ms): a slow tween or a pause in a drag does not make one each time.
constexpr int TEXT_REST_FRAMES = 3;

int quantisedTextSize(double px) {
    if (px <= 16) return std::max(1, int(std::lround(px)));
    return int(std::lround(std::exp2(std::round(std::log2(px) * 16) / 16)));
}

bool empty(const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }
long area(const SDL_Rect& r) { return long(r.w) * r.h; }
bool contains(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}
bool meets(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return u;
}
SDL_Rect around(const Point* p, int n, int margin) {
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (int i = 1; i < n; ++i) {
        x0 = std::min(x0, p[i].x);
        x1 = std::max(x1, p[i].x);
        y0 = std::min(y0, p[i].y);
        y1 = std::max(y1, p[i].y);
    }
    int l = int(std::floor(x0)) - margin, t = int(std::floor(y0)) - margin;
    return {l, t, int(std::ceil(x1)) + margin - l, int(std::ceil(y1)) + margin - t};
}

// Too many rectangles to join pair by pair (the balloons and confetti of a celebration):
// the tiles of a coarse grid that they touch, joined along each row and then down the rows
// where the runs match. Drawn is a little more than changed, and far less than everything.
constexpr int TILE = 64;
void coverWithTiles(std::vector<SDL_Rect>& rects, int outW, int outH) {
    const int cols = (outW + TILE - 1) / TILE, rows = (outH + TILE - 1) / TILE;
    std::vector<char> dirty(size_t(cols) * size_t(rows), 0);
    for (const SDL_Rect& r : rects) {
        const int x0 = std::max(r.x, 0) / TILE, x1 = std::min(r.x + r.w - 1, outW - 1) / TILE;
        const int y0 = std::max(r.y, 0) / TILE, y1 = std::min(r.y + r.h - 1, outH - 1) / TILE;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) dirty[size_t(y) * size_t(cols) + size_t(x)] = 1;
    }
    std::vector<SDL_Rect> out;
    std::vector<size_t> open, next;  // the rectangles that end on the row above, by index
    for (int y = 0; y < rows; ++y) {
        next.clear();
        for (int x = 0; x < cols;) {
            if (!dirty[size_t(y) * size_t(cols) + size_t(x)]) {
                ++x;
                continue;
            }
            int end = x;
            while (end < cols && dirty[size_t(y) * size_t(cols) + size_t(end)]) ++end;
            const int l = x * TILE, w = std::min(end * TILE, outW) - l;
            const int t = y * TILE, h = std::min(t + TILE, outH) - t;
            auto above = std::find_if(open.begin(), open.end(),
                                      [&](size_t i) { return out[i].x == l && out[i].w == w; });
            if (above != open.end()) {
                out[*above].h += h;
                next.push_back(*above);
            } else {
                out.push_back({l, t, w, h});
                next.push_back(out.size() - 1);
            }
            x = end;
        }
        open.swap(next);
    }
    rects.swap(out);
}

// Joins rectangles that overlap or that cost little more drawn as one, so that no pixel
// is drawn twice and the count stays small. Past MAX_RECTS: tiles when the target's size
// is given, else one rectangle round them all.
void merge(std::vector<SDL_Rect>& rects, int outW = 0, int outH = 0) {
    if (rects.size() > MAX_RECTS && outW > 0) {
        coverWithTiles(rects, outW, outH);
        if (rects.size() > MAX_RECTS) return;  // disjoint already
    }
    if (rects.size() > MAX_RECTS) {
        SDL_Rect u = rects[0];
        for (auto& r : rects) u = unite(u, r);
        rects.assign(1, u);
        return;
    }
    for (bool again = true; again;) {
        again = false;
        for (size_t i = 0; i < rects.size() && !again; ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                SDL_Rect u = unite(rects[i], rects[j]);
                if (meets(rects[i], rects[j]) || area(u) <= area(rects[i]) + area(rects[j]) + 4096) {
                    rects[i] = u;
                    rects.erase(rects.begin() + long(j));
                    again = true;
                    break;
                }
            }
    }
}
}  // namespace

void buildDrawList(const Group& stage, std::vector<DrawItem>& out) {
    out.clear();
    walk(stage, Affine{}, 1.0, out);
}

Renderer::Renderer(SDL_Renderer* r, Resources& res, std::uint32_t targetFormat, bool keepsPixels)
    : r_(r), res_(res), formats_(PictureFormats::forTarget(targetFormat)), keepsPixels_(keepsPixels) {}

Renderer::~Renderer() {
    for (auto& d : decoded_) SDL_FreeSurface(d.surface);
    for (auto& [key, p] : prefetched_) SDL_FreeSurface(p.surface);
    for (auto& [k, t] : pictures_) freeTexture(t);
    for (auto& [k, t] : texts_) freeTexture(t);
}

void Renderer::freeTexture(Texture& t) {
    if (t.tex) SDL_DestroyTexture(t.tex);
    if (t.pixels) SDL_FreeSurface(t.pixels);
    t.tex = nullptr;
    t.pixels = nullptr;
}

void Renderer::setLetterbox(Letterbox lb) {
    if (lb.scale != lb_.scale || lb.offsetX != lb_.offsetX || lb.offsetY != lb_.offsetY) valid_ = false;
    lb_ = lb;
}

void Renderer::setContentClip(const std::optional<Bounds>& clip) {
    auto same = [](const Bounds& a, const Bounds& b) {
        return a.xMin == b.xMin && a.yMin == b.yMin && a.xMax == b.xMax && a.yMax == b.yMax;
    };
    if (clip.has_value() != clip_.has_value() || (clip && !same(*clip, *clip_))) valid_ = false;
    clip_ = clip;
}

void Renderer::letGoOfUndrawn() {
    for (auto it = pictures_.begin(); it != pictures_.end();)
        if (frame_ - it->second.lastDrawn >= KEEP_FRAMES)
            dropPicture(it++);
        else
            ++it;
    for (auto it = texts_.begin(); it != texts_.end();)
        if (frame_ - it->second.lastDrawn >= KEEP_FRAMES) {
            freeTexture(it->second);
            it = texts_.erase(it);
        } else {
            ++it;
        }
}

void Renderer::dropPicture(PictureMap::iterator it) {
    const size_t bytes =
        it->second.tex || it->second.pixels ? size_t(it->second.w) * size_t(it->second.h) * 4 : 0;
    freeTexture(it->second);
    pictureBytes_ -= bytes;
    droppedBytes_ += bytes;
    pictures_.erase(it);
}

// Run once the frame's quads are made: what they show stays, whatever it weighs.
void Renderer::boundPictures() {
    std::erase_if(decoded_, [this](const Decoded& d) {
        if (frame_ - d.frame < DECODED_FRAMES) return false;
        SDL_FreeSurface(d.surface);
        return true;
    });
    if (lb_.scale != pictureScale_) {
        // A new window size: copies scaled for another are of no use at this one (a window
        // dragged to a new size would otherwise leave a copy of everything at every size).
        pictureScale_ = lb_.scale;
        for (auto it = pictures_.begin(); it != pictures_.end();)
            if (it->second.scale != 0 && it->second.scale != lb_.scale && it->second.lastDrawn != frame_)
                dropPicture(it++);
            else
                ++it;
    }
    while (pictureBytes_ > MAX_PICTURE_BYTES) {
        auto oldest = pictures_.end();
        for (auto it = pictures_.begin(); it != pictures_.end(); ++it)
            if (it->second.lastDrawn != frame_ &&
                (oldest == pictures_.end() || it->second.lastDrawn < oldest->second.lastDrawn))
                oldest = it;
        if (oldest == pictures_.end()) break;
        dropPicture(oldest);
    }
#if defined(__GLIBC__)
    // Freed pixels of pictures smaller than the allocator's growing threshold stay in its
    // heap; after a large drop the heap's free top goes back to the system.
    if (droppedBytes_ >= (size_t(16) << 20)) {
        droppedBytes_ = 0;
        malloc_trim(0);
    }
#endif
}

Renderer::Texture Renderer::makeTexture(SDL_Surface* s, bool opaque) {
    Texture t;
    t.id = nextTextureId_++;
    t.w = s->w;
    t.h = s->h;
    t.opaque = opaque;
    t.lastDrawn = frame_;
    t.pixels = s;
    // Without a target to draw into straight, SDL's texture at once; else when a blit needs it.
    if (!target_ || !composable(target_, s, !opaque)) {
        sdlTexture(t);
        if (t.pixels) {  // no texture could be made
            SDL_FreeSurface(t.pixels);
            t.pixels = nullptr;
        }
    }
    return t;
}

SDL_Texture* Renderer::sdlTexture(const Texture& t) {
    if (t.tex || !t.pixels) return t.tex;
    SDL_Surface* s = t.pixels;
    // The surface is in the target's own layout already: the texture keeps it, so the
    // blit needs no conversion.
    t.tex = SDL_CreateTexture(r_, s->format->format, SDL_TEXTUREACCESS_STATIC, s->w, s->h);
    if (t.tex) {
        SDL_UpdateTexture(t.tex, nullptr, s->pixels, s->pitch);
    } else {
        t.tex = SDL_CreateTextureFromSurface(r_, s);
    }
    if (t.tex) {
        SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
        // SDL keeps its own copy: the picture is drawn by SDL from now on, never held twice.
        SDL_FreeSurface(t.pixels);
        t.pixels = nullptr;
    }
    return t.tex;
}

// Drawn upright at its own size and untinted, over a target whose pixels are at hand: copied
// or blended straight (see compose.h), with the pixels SDL's blit would give.
// An opaque picture faded by the blit (a scene's fade) is drawn straight too: the background
// would otherwise get SDL's copy of its pixels, held beside its own for a moment.
bool Renderer::composes(const Quad& q) const {
    if (!target_ || q.kind != Quad::Kind::Copy || !q.tex || !q.tex->pixels || q.tex->w != q.dst.w ||
        q.tex->h != q.dst.h || !composable(target_, q.tex->pixels, !q.tex->opaque))
        return false;
    return plain(q.mod) || (q.tex->opaque && q.mod.r == 255 && q.mod.g == 255 && q.mod.b == 255);
}

// Turned (the rocking sun), at its own size and untinted: turned and blended straight, with
// the pixels SDL's turn would give, without SDL's temporary turned copy each frame.
bool Renderer::turnsStraight(const Quad& q) const {
    return target_ && q.kind == Quad::Kind::CopyEx && q.tex && q.tex->pixels && plain(q.mod) &&
           q.tex->w == int(q.dstF.w) && q.tex->h == int(q.dstF.h) && composable(target_, q.tex->pixels, true);
}

const Renderer::Seen* Renderer::find(const SeenList& list, const QuadKey& key) {
    auto it = std::lower_bound(list.begin(), list.end(), key,
                               [](const auto& e, const QuadKey& k) { return e.first < k; });
    return it != list.end() && it->first == key ? &it->second : nullptr;
}

void Renderer::sortByKey(SeenList& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // A key seen twice in a frame keeps what it was seen as last, as an assignment would.
    size_t out = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i + 1 < list.size() && list[i + 1].first == list[i].first) continue;
        list[out++] = list[i];
    }
    list.resize(out);
}

Renderer::Rest Renderer::rest(const DisplayObject* obj, int part, int w, int h, SDL_Color c) {
    const QuadKey key{obj, part};
    nextSeen_.push_back({key, {w, h, c}});
    const Seen* last = find(seen_, key);
    if (!last) return Rest::New;
    if (last->w != w || last->h != h) return Rest::Resized;
    if (!sameColor(last->color, c)) return Rest::Retinted;
    return Rest::Same;
}

// Where a picture drawn at w x h pixels is read from, best first: the smallest stored size
// that is at least as large as the draw; a stored size that is missing or damaged leaves the
// next larger one, and at last the picture's own file (not every picture is stored at every
// size). A picture that fills the window may be stored at exactly the size drawn.
std::vector<Renderer::Source> Renderer::sources(const std::string& file, int w, int h) {
    std::vector<Source> out;
    if (auto natural = res_.imageSize(file); natural && w > 0 && h > 0) {
        const int nw = int(natural->w), nh = int(natural->h);
        if (w < nw || h < nh) out.push_back({res_.resolve(drawnSizeFile(file, w, h)), w, h});
        for (int d = storedSizeFor(nw, nh, w, h); d > 1; d /= 2)
            out.push_back({res_.resolve(storedSizeFile(file, d)), (nw + d - 1) / d, (nh + d - 1) / d});
    }
    out.push_back({res_.resolve(file), 0, 0});
    return out;
}

// Reads nothing but the files: safe on any thread.
ScaledPicture Renderer::decodeFirst(const std::vector<Source>& from, int w, int h, const PictureFormats& formats,
                                    std::string& error) {
    for (const Source& s : from)
        if (ScaledPicture p = decodeScaled(s.path, w, h, formats, error, s.w, s.h); p.surface) return p;
    return {};
}

const Renderer::Texture* Renderer::picture(const std::string& file, int w, int h, SDL_Color tint) {
    const std::uint32_t packed = pack(tint);
    if (auto it = pictures_.find(std::forward_as_tuple(file, w, h, packed)); it != pictures_.end()) {
        it->second.lastDrawn = frame_;
        return it->second.tex || it->second.pixels ? &it->second : nullptr;
    }
    if (failed_.count(file)) return nullptr;
    if (prefetching_) {
        wanted_.emplace_back(file, w, h);
        return nullptr;
    }
    std::string error;
    ScaledPicture p;
    if (auto it = prefetched_.find(std::forward_as_tuple(file, w, h)); it != prefetched_.end()) {
        p = it->second;
        prefetched_.erase(it);
    }
    // Just decoded at this size for another tint (a faded picture's first frame is drawn
    // untinted, its next gets its own tinted copy): those pixels again, not the file.
    const bool read = p.surface != nullptr;
    for (const Decoded& d : decoded_)
        if (!p.surface && d.w == w && d.h == h && d.file == file)
            if ((p.surface = SDL_DuplicateSurface(d.surface))) p.opaque = d.opaque;
    const bool fresh = read || !p.surface;
    if (!p.surface) p = decodeFirst(sources(file, w, h), w, h, formats_, error);
    if (!p.surface) {
        failed_[file] = error;
        res_.logOnce("decode:" + file, "cannot decode picture \"" + file + "\": " + error);
        return nullptr;
    }
    ++stats_.scaled;
    if (fresh) ++stats_.decoded;
    if (fresh && w > 0 && h > 0 && size_t(w) * size_t(h) <= DECODED_PIXELS)
        if (SDL_Surface* copy = SDL_DuplicateSurface(p.surface)) {
            if (decoded_.size() >= DECODED_KEPT) {
                SDL_FreeSurface(decoded_.front().surface);
                decoded_.erase(decoded_.begin());
            }
            decoded_.push_back({file, w, h, copy, p.opaque, frame_});
        }
    p.surface = tinted(p.surface, tint, formats_);
    if (!p.surface) return nullptr;
    Texture t = makeTexture(p.surface, p.opaque && tint.a == 255);
    t.scale = w > 0 && h > 0 ? lb_.scale : 0;
    if (t.tex || t.pixels) pictureBytes_ += size_t(t.w) * size_t(t.h) * 4;
    auto& entry = pictures_[std::make_tuple(file, w, h, packed)] = t;
    return entry.tex || entry.pixels ? &entry : nullptr;
}

const Renderer::Texture* Renderer::text(const Text& t, int px, int w, int h, SDL_Color tint) {
    const std::uint32_t packed = pack(tint);
    // The ring scales with the raster; it and its colour are part of what was rastered.
    const Color oc = t.outlineColor();
    const int ring = t.outlineWidth() > 0 && t.size() > 0
                         ? std::max(1, int(std::lround(t.outlineWidth() * px / t.size())))
                         : 0;
    const int fontAndRing = int(t.font()) | (t.anyScript() ? 2 : 0) | (ring << 8);
    const std::uint32_t ringColor = ring ? pack(SDL_Color{u8(oc.r), u8(oc.g), u8(oc.b), u8(oc.a)}) : 0;
    if (auto it = texts_.find(std::forward_as_tuple(t.text(), fontAndRing, px, w, h, packed, ringColor));
        it != texts_.end()) {
        it->second.lastDrawn = frame_;
        return it->second.tex || it->second.pixels ? &it->second : nullptr;
    }
    if (prefetching_) return nullptr;  // only pictures are looked for ahead
    Texture tex;
    tex.lastDrawn = frame_;
    if (TTF_Font* f = res_.fontFor(t.text(), t.font(), t.anyScript(), px); f && !t.text().empty()) {
        SDL_Surface* s = TTF_RenderUTF8_Blended(f, t.text().c_str(), SDL_Color{tint.r, tint.g, tint.b, 255});
        if (s && ring > 0) {
            // The ring is the glyphs rastered fatter in its colour; the fill goes on top of it,
            // one ring's width in.
            TTF_SetFontOutline(f, ring);
            SDL_Surface* o =
                TTF_RenderUTF8_Blended(f, t.text().c_str(), SDL_Color{u8(oc.r), u8(oc.g), u8(oc.b), 255});
            TTF_SetFontOutline(f, 0);
            if (o) {
                SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
                SDL_Rect at{ring, ring, s->w, s->h};
                SDL_BlitSurface(s, nullptr, o, &at);
            }
            SDL_FreeSurface(s);
            s = o;
        }
        if (s) {
            // Rastered much off the size it covers (hinting, a stretch one way): resampled
            // once, so that the blit stays a plain copy.
            SDL_Surface* c = w > 0 && h > 0 && !nearly(s, w, h)
                                 ? scaledCopy(s, w, h, formats_.alpha)
                                 : SDL_ConvertSurfaceFormat(s, formats_.alpha, 0);
            if (c && (c = tinted(c, SDL_Color{255, 255, 255, tint.a}, formats_))) {
                tex = makeTexture(c, false);
                ++stats_.rastered;
            }
            SDL_FreeSurface(s);
        }
    }
    auto& entry = texts_[std::make_tuple(t.text(), fontAndRing, px, w, h, packed, ringColor)] = tex;
    return entry.tex || entry.pixels ? &entry : nullptr;
}

bool Renderer::Quad::same(const Quad& o) const {
    auto eqColor = [](SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
    if (kind != o.kind || texId != o.texId || !eqColor(color, o.color) || !eqColor(mod, o.mod) ||
        !SDL_RectEquals(&dst, &o.dst) ||
        !SDL_RectEquals(&bounds, &o.bounds))
        return false;
    if (kind == Kind::CopyEx)
        return dstF.x == o.dstF.x && dstF.y == o.dstF.y && dstF.w == o.dstF.w && dstF.h == o.dstF.h &&
               angle == o.angle && flip == o.flip;
    if (kind == Kind::Geometry)
        for (int i = 0; i < 4; ++i)
            if (pts[i].x != o.pts[i].x || pts[i].y != o.pts[i].y) return false;
    return true;
}

void Renderer::addQuad(const DrawItem& it, int part, const Texture* tex, const std::string* file, Color c,
                       double dx, double dy, SDL_Color mod) {
    Point px[4];
    for (int i = 0; i < 4; ++i)
        px[i] = {lb_.offsetX + (it.corners[i].x + dx) * lb_.scale, lb_.offsetY + (it.corners[i].y + dy) * lb_.scale};
    const SDL_Rect& screen = visible_;
    Quad q;
    q.obj = it.obj;
    q.part = part;
    q.color = {u8(c.r), u8(c.g), u8(c.b), u8(c.a)};
    q.mod = tex ? mod : q.color;
    double ux = px[1].x - px[0].x, uy = px[1].y - px[0].y;  // along the top edge
    double vx = px[3].x - px[0].x, vy = px[3].y - px[0].y;  // down the left edge
    double w = std::hypot(ux, uy), h = std::hypot(vx, vy);
    if (w < 1e-6 || h < 1e-6) return;
    const bool square = std::abs(ux * vx + uy * vy) < 1e-6 * w * h;  // no skew
    const bool textured = tex || file;
    // A picture drawn at a size other than last frame's is growing or shrinking: it is
    // stretched from its natural size, rather than scaled anew each frame, until it rests.
    // Its tint and alpha go into a copy of their own once they have rested a frame; until
    // then the blit multiplies them.
    auto pictureAt = [&](int pw, int ph) -> const Texture* {
        switch (rest(it.obj, part, pw, ph, q.color)) {
            case Rest::Resized: q.mod = q.color; return picture(*file, 0, 0, WHITE);
            case Rest::Same: q.mod = WHITE; return picture(*file, pw, ph, q.color);
            // New ones too: what appears in a fade would otherwise get a copy at its first alpha.
            default: q.mod = q.color; return picture(*file, pw, ph, WHITE);
        }
    };
    auto placeholder = [&]() {
        Color p = PLACEHOLDER;
        p.a *= it.color.a;
        addQuad(it, part, nullptr, nullptr, p, dx, dy, WHITE);
    };

    if (square) {
        bool mirrored = ux * vy - uy * vx < 0;
        double ax = mirrored ? -ux : ux, ay = mirrored ? -uy : uy;
        double angle = std::atan2(ay, ax) * 180.0 / M_PI;
        double cx = (px[0].x + px[2].x) / 2, cy = (px[0].y + px[2].y) / 2;
        bool upright = std::abs(angle) < 1e-6 && !mirrored;
        if (upright) {
            double x0 = std::min({px[0].x, px[1].x, px[2].x, px[3].x});
            double x1 = std::max({px[0].x, px[1].x, px[2].x, px[3].x});
            double y0 = std::min({px[0].y, px[1].y, px[2].y, px[3].y});
            double y1 = std::max({px[0].y, px[1].y, px[2].y, px[3].y});
            // The size is rounded apart from the place, so that a picture on the move keeps
            // one pixel size (and one scaled copy) wherever it is.
            int pw = int(std::lround(x1 - x0)), ph = int(std::lround(y1 - y0));
            SDL_Rect rect{int(std::lround(cx - pw / 2.0)), int(std::lround(cy - ph / 2.0)), pw, ph};
            if (tex && nearly(tex, pw, ph)) {  // a text rastered at about its size: its own pixels
                rect = {int(std::lround(cx - tex->w / 2.0)), int(std::lround(cy - tex->h / 2.0)), tex->w,
                        tex->h};
            }
            if (empty(rect) || !SDL_HasIntersection(&rect, &screen)) return;
            if (file) {
                tex = pictureAt(rect.w, rect.h);
                if (!tex) return placeholder();
            }
            q.kind = textured ? Quad::Kind::Copy : Quad::Kind::Fill;
            q.dst = rect;
            SDL_IntersectRect(&rect, &screen, &q.bounds);
            // A stretched blit picks its source pixels from where the clip cuts it.
            q.clipExact = !tex || (tex->w == rect.w && tex->h == rect.h);
        } else if (textured) {
            int pw = std::max(1, int(std::lround(w))), ph = std::max(1, int(std::lround(h)));
            if (tex && nearly(tex, pw, ph)) pw = tex->w, ph = tex->h;
            double rad = angle * M_PI / 180.0;
            double ex = (std::abs(std::cos(rad)) * pw + std::abs(std::sin(rad)) * ph) / 2;
            double ey = (std::abs(std::sin(rad)) * pw + std::abs(std::cos(rad)) * ph) / 2;
            Point box[2] = {{cx - ex, cy - ey}, {cx + ex, cy + ey}};
            SDL_Rect bounds = around(box, 2, 2);
            if (!SDL_HasIntersection(&bounds, &screen)) return;
            if (file) {
                tex = pictureAt(pw, ph);
                if (!tex) return placeholder();
            }
            q.kind = Quad::Kind::CopyEx;
            q.dstF = {float(std::lround(cx - pw / 2.0)), float(std::lround(cy - ph / 2.0)), float(pw), float(ph)};
            q.angle = angle;
            q.flip = mirrored;
            SDL_IntersectRect(&bounds, &screen, &q.bounds);
        } else {
            SDL_Rect bounds = around(px, 4, 1);
            if (!SDL_HasIntersection(&bounds, &screen)) return;
            q.kind = Quad::Kind::Geometry;
            SDL_IntersectRect(&bounds, &screen, &q.bounds);
        }
    } else {
        SDL_Rect bounds = around(px, 4, 1);
        if (!SDL_HasIntersection(&bounds, &screen)) return;
        if (file) {
            tex = picture(*file, 0, 0, WHITE);
            if (!tex) return placeholder();
            q.mod = q.color;
        }
        q.kind = Quad::Kind::Geometry;
        SDL_IntersectRect(&bounds, &screen, &q.bounds);
    }
    if (q.kind == Quad::Kind::Geometry)
        for (int i = 0; i < 4; ++i) q.pts[i] = {float(px[i].x), float(px[i].y)};
    q.tex = tex;
    q.texId = tex ? tex->id : 0;
    quads_.push_back(q);
}

void Renderer::addQuads(const DrawItem& it) {
    switch (it.what) {
        case DrawItem::What::Image: {
            const std::string& file = static_cast<const Image*>(it.obj)->file();
            addQuad(it, 0, nullptr, &file, it.color, 0, 0, WHITE);
            break;
        }
        case DrawItem::What::Placeholder: {
            Color p = PLACEHOLDER;
            p.a *= it.color.a;
            addQuad(it, 0, nullptr, nullptr, p, 0, 0, WHITE);
            break;
        }
        case DrawItem::What::Rect: addQuad(it, 0, nullptr, nullptr, it.color, 0, 0, WHITE); break;
        case DrawItem::What::Text: {
            auto& t = *static_cast<const Text*>(it.obj);
            if (t.width() <= 0 || t.height() <= 0) break;
            // What one unit of the text's own covers on the target, along and across it.
            const Point& c0 = it.corners[0];
            const Point along{(it.corners[1].x - c0.x) / t.width(), (it.corners[1].y - c0.y) / t.width()};
            const Point across{(it.corners[3].x - c0.x) / t.height(), (it.corners[3].y - c0.y) / t.height()};
            const double sx = std::hypot(along.x, along.y) * lb_.scale,
                         sy = std::hypot(across.x, across.y) * lb_.scale;
            const int pw = int(std::lround(t.width() * sx)), ph = int(std::lround(t.height() * sy));
            if (pw < 1 || ph < 1) break;
            // Rastered at the size it covers (the larger way, when it is stretched one way
            // only), so that it stays crisp at any scale. While its size changes (a scale
            // tween, a tile taken up) it takes the nearest of a few sizes instead of being
            // rastered anew each frame; once it has kept its size a moment it gets its own.
            const double exact = t.size() * std::max(sx, sy);
            // A text keeps one texture in its colour while the colour rests.
            auto one = [&](int part, Color c, double off) {
                SDL_Color want{u8(c.r), u8(c.g), u8(c.b), u8(c.a)};
                Rest r = rest(it.obj, part, pw, ph, want);
                // Frames since its size last changed; -1: settled (or never changed).
                auto key = std::make_pair(it.obj, part);
                int since = -1;
                if (r == Rest::Resized) {
                    since = 0;
                } else if (r != Rest::New) {
                    auto last = textSettling_.find(key);
                    if (last != textSettling_.end() && last->second >= 0 &&
                        last->second + 1 < TEXT_REST_FRAMES)
                        since = last->second + 1;
                }
                if (since >= 0) nextTextSettling_[key] = since;
                const bool settling = since >= 0;
                // Its colour rests even while its size changes: tinted in the texture, so that
                // the blit takes the fast unmodulated path.
                const bool steady = r == Rest::Same || plain(want) ||
                                    (r == Rest::Resized && sameColor(find(seen_, key)->color, want));
                // A ringed text has two colours: both go into the texture at full strength, and
                // only its alpha (a fade) into the blit, so that a fade rasters nothing anew.
                const bool ringed = t.outlineWidth() > 0;
                const SDL_Color raster = ringed   ? SDL_Color{want.r, want.g, want.b, 255}
                                         : steady ? want
                                                  : WHITE;
                const SDL_Color mod = ringed ? SDL_Color{255, 255, 255, want.a} : steady ? WHITE : want;
                const Texture* tex = settling ? text(t, quantisedTextSize(exact), 0, 0, raster)
                                              : text(t, std::max(1, int(std::lround(exact))), pw, ph, raster);
                // The emboss's offset is the text's own: it scales and turns with it.
                double dx = (along.x + across.x) * off, dy = (along.y + across.y) * off;
                if (tex) addQuad(it, part, tex, nullptr, c, dx, dy, mod);
            };
            if (t.embossed() && t.outlineWidth() <= 0) {
                double off = std::max(1.0, t.size() / 50.0);
                one(1, {1, 1, 1, 0.6 * it.color.a}, off);
                one(2, {0, 0, 0, 0.45 * it.color.a}, -off);
            }
            one(0, it.color, 0);
            break;
        }
    }
}

void Renderer::drawQuad(const Quad& q) {
    const SDL_Color& c = q.color;
    if (composes(q)) {
        // SDL's queued draws land first, then these pixels go straight into the target.
        SDL_RenderFlush(r_);
        const bool locked = SDL_MUSTLOCK(target_);
        if (locked && SDL_LockSurface(target_) != 0) return;
        composeInto(target_, q.tex->pixels, q.dst, region_, !q.tex->opaque, q.mod.a);
        if (locked) SDL_UnlockSurface(target_);
        return;
    }
    if (turnsStraight(q)) {
        SDL_RenderFlush(r_);
        const bool locked = SDL_MUSTLOCK(target_);
        if (locked && SDL_LockSurface(target_) != 0) return;
        const SDL_Rect at{int(q.dstF.x), int(q.dstF.y), int(q.dstF.w), int(q.dstF.h)};
        const bool drawn = turnInto(target_, q.tex->pixels, at, q.angle, q.flip, region_);
        if (locked) SDL_UnlockSurface(target_);
        if (drawn) return;
    }
    SDL_Texture* tex = q.tex ? sdlTexture(*q.tex) : nullptr;
    switch (q.kind) {
        case Quad::Kind::Fill:
            SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
            SDL_RenderFillRect(r_, &q.dst);
            return;
        case Quad::Kind::Copy:
            SDL_SetTextureColorMod(tex, q.mod.r, q.mod.g, q.mod.b);
            SDL_SetTextureAlphaMod(tex, q.mod.a);
            // Opaque pictures (the background) are copied, not blended.
            SDL_SetTextureBlendMode(tex, q.tex->opaque && q.mod.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_RenderCopy(r_, tex, nullptr, &q.dst);
            return;
        case Quad::Kind::CopyEx:
            SDL_SetTextureColorMod(tex, q.mod.r, q.mod.g, q.mod.b);
            SDL_SetTextureAlphaMod(tex, q.mod.a);
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            SDL_RenderCopyExF(r_, tex, nullptr, &q.dstF, q.angle, nullptr, q.flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
            return;
        case Quad::Kind::Geometry: {
            SDL_Vertex v[4];
            const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int i = 0; i < 4; ++i) {
                v[i].position = q.pts[i];
                v[i].color = q.mod;
                v[i].tex_coord = {uv[i][0], uv[i][1]};
            }
            if (tex) {
                SDL_SetTextureColorMod(tex, 255, 255, 255);
                SDL_SetTextureAlphaMod(tex, 255);
                SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            }
            SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
            const int idx[6] = {0, 1, 2, 0, 2, 3};
            SDL_RenderGeometry(r_, tex, v, 4, idx, 6);
            return;
        }
    }
}

void Renderer::drawRegion(const SDL_Rect* clip) {
    const SDL_Rect region = clip ? *clip : SDL_Rect{0, 0, outW_, outH_};
    region_ = region;
    SDL_RenderSetClipRect(r_, clip);
    // What lies under the topmost opaque picture that covers the region is never seen:
    // start there, without clearing.
    size_t start = 0;
    bool covered = false;
    for (size_t i = quads_.size(); i-- > 0;) {
        const Quad& q = quads_[i];
        if (q.kind == Quad::Kind::Copy && q.tex->opaque && q.mod.a == 255 && contains(q.dst, region)) {
            start = i;
            covered = true;
            break;
        }
    }
    if (!covered) {
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
        if (clip) {
            SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
            SDL_RenderFillRect(r_, clip);
        } else {
            SDL_RenderClear(r_);
        }
    }
    for (size_t i = start; i < quads_.size(); ++i)
        if (!clip || meets(quads_[i].bounds, region)) drawQuad(quads_[i]);
}

// The rectangles whose pixels may differ from last frame's. A pixel outside them is
// covered by the same quads, in the same order, as last frame, so it keeps its value.
// False when so much changed that a full redraw is cheaper.
bool Renderer::findChanges(std::vector<SDL_Rect>& rects) const {
    auto key = [](const Quad& q) { return QuadKey{q.obj, q.part}; };
    // Last frame's quads by key (the first of a key, as a map's emplace would keep).
    std::vector<std::pair<QuadKey, size_t>> before;
    before.reserve(lastQuads_.size());
    for (size_t j = 0; j < lastQuads_.size(); ++j) before.push_back({key(lastQuads_[j]), j});
    std::sort(before.begin(), before.end());
    std::vector<bool> kept(lastQuads_.size(), false);
    long lastKept = -1;
    for (const Quad& q : quads_) {
        const QuadKey k = key(q);
        auto it = std::lower_bound(before.begin(), before.end(), std::make_pair(k, size_t(0)));
        if (it != before.end() && it->first == k && long(it->second) > lastKept &&
            lastQuads_[it->second].same(q)) {
            kept[it->second] = true;
            lastKept = long(it->second);
        } else {
            rects.push_back(q.bounds);
        }
    }
    for (size_t j = 0; j < lastQuads_.size(); ++j)
        if (!kept[j]) rects.push_back(lastQuads_[j].bounds);
    if (rects.empty()) return true;
    merge(rects, outW_, outH_);
    // A stretched picture that a rectangle cuts is drawn whole, so that its pixels do not
    // depend on the cut.
    for (bool grown = true; grown;) {
        grown = false;
        for (SDL_Rect& r : rects)
            for (const Quad& q : quads_)
                if (!q.clipExact && meets(q.bounds, r) && !contains(r, q.bounds)) {
                    r = unite(r, q.bounds);
                    grown = true;
                }
        if (grown) merge(rects);
    }
    long total = 0;
    for (auto& r : rects) total += area(r);
    return double(total) <= MAX_PARTIAL_SHARE * double(outW_) * double(outH_);
}

void Renderer::drawEach(const Group& stage, const std::function<bool(const DisplayObject&)>& pick,
                        const std::function<void(const DisplayObject&, const SDL_Rect&)>& drawn) {
    ++frame_;
    SDL_GetRendererOutputSize(r_, &outW_, &outH_);
    visible_ = {0, 0, outW_, outH_};
    valid_ = false;
    buildDrawList(stage, list_);
    nextSeen_.clear();
    nextTextSettling_.clear();
    std::vector<Quad> kept;
    kept.swap(quads_);
    SDL_RenderSetClipRect(r_, nullptr);
    region_ = visible_;
    for (auto& it : list_) {
        if (!pick(*it.obj)) continue;
        quads_.clear();
        addQuads(it);
        SDL_Rect touched{0, 0, 0, 0};
        for (const Quad& q : quads_) {
            drawQuad(q);
            touched = empty(touched) ? q.bounds : unite(touched, q.bounds);
        }
        SDL_RenderFlush(r_);
        drawn(*it.obj, touched);
    }
    quads_.swap(kept);
    sortByKey(nextSeen_);
    seen_.swap(nextSeen_);
    textSettling_.swap(nextTextSettling_);
    if (frame_ % KEEP_FRAMES == 0) letGoOfUndrawn();
}

#if !defined(__EMSCRIPTEN__)
namespace {
// The cores this process may run on (fewer than the machine's when it is pinned).
size_t usableCores() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}
}  // namespace
#endif

// Goes through the frame's quads once without drawing, to learn which pictures it lacks, and
// reads those on a few threads at once (a scene's first frame reads twenty or so); the frame
// itself then finds them read. Only the files are read off this thread: sizes, copies,
// textures and their bookkeeping stay here, in the order the frame asks for them.
void Renderer::prefetch() {
#if defined(__EMSCRIPTEN__)
    return;  // no threads in the browser
#else
    prefetching_ = true;
    for (auto& it : list_) addQuads(it);
    prefetching_ = false;
    quads_.clear();
    nextSeen_.clear();
    nextTextSettling_.clear();
    std::sort(wanted_.begin(), wanted_.end());
    wanted_.erase(std::unique(wanted_.begin(), wanted_.end()), wanted_.end());
    struct Job {
        const std::tuple<std::string, int, int>* key;
        std::vector<Source> from;
        ScaledPicture result;
        std::string error;
    };
    std::vector<Job> jobs;
    for (const auto& key : wanted_)
        jobs.push_back({&key, sources(std::get<0>(key), std::get<1>(key), std::get<2>(key)), {}, {}});
    if (jobs.size() >= 2) {
        std::atomic<size_t> next{0};
        auto work = [&] {
            for (size_t i; (i = next++) < jobs.size();)
                jobs[i].result = decodeFirst(jobs[i].from, std::get<1>(*jobs[i].key), std::get<2>(*jobs[i].key),
                                             formats_, jobs[i].error);
        };
        const size_t cores = usableCores();
        const size_t helpers = std::min<size_t>({jobs.size() - 1, cores - 1, PREFETCH_THREADS - 1});
        std::vector<std::thread> pool;
        for (size_t k = 0; k < helpers; ++k) {
            try {
                pool.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // no more threads to be had: this one does the rest
            }
        }
        work();
        for (auto& t : pool) t.join();
        // A picture that could not be read is left to the frame, which tells why.
        for (Job& j : jobs)
            if (j.result.surface && prefetched_.emplace(*j.key, j.result).second) ++stats_.readAhead;
    }
    wanted_.clear();
#endif
}

DrawResult Renderer::draw(const Group& stage) {
    ++frame_;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r_, &w, &h);
    if (w != outW_ || h != outH_) {
        outW_ = w;
        outH_ = h;
        valid_ = false;
    }
    const SDL_Rect all{0, 0, outW_, outH_};
    visible_ = all;
    if (clip_) {
        int l = int(std::lround(lb_.offsetX + clip_->xMin * lb_.scale));
        int t = int(std::lround(lb_.offsetY + clip_->yMin * lb_.scale));
        int r = int(std::lround(lb_.offsetX + clip_->xMax * lb_.scale));
        int b = int(std::lround(lb_.offsetY + clip_->yMax * lb_.scale));
        const SDL_Rect c{l, t, r - l, b - t};
        if (!SDL_IntersectRect(&c, &all, &visible_)) visible_ = {0, 0, 0, 0};
    }
    const bool clipped = !SDL_RectEquals(&visible_, &all);
    buildDrawList(stage, list_);
    quads_.clear();
    nextSeen_.clear();
    nextTextSettling_.clear();
    // A new scene, or the window at a new size: its pictures are read side by side first.
    if (!valid_ || list_.size() > lastListSize_ + PREFETCH_NEW_ITEMS) prefetch();
    lastListSize_ = list_.size();
    for (auto& it : list_) addQuads(it);
    for (auto& [key, p] : prefetched_) SDL_FreeSurface(p.surface);  // not drawn after all
    prefetched_.clear();
    sortByKey(nextSeen_);
    seen_.swap(nextSeen_);
    textSettling_.swap(nextTextSettling_);
    boundPictures();

    DrawResult result;
    bool full = !valid_;
    if (!full) {
        full = !findChanges(result.rects) || !keepsPixels_;
        if (!full && result.rects.empty()) {
            ++stats_.skipped;
            lastQuads_.swap(quads_);
            if (frame_ % KEEP_FRAMES == 0) letGoOfUndrawn();
            return result;
        }
    }
    result.drawn = true;
    result.full = full;
    if (full && clipped) {
        // Black outside the clip, then the frame inside it.
        SDL_RenderSetClipRect(r_, nullptr);
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
        SDL_RenderClear(r_);
        if (!empty(visible_)) drawRegion(&visible_);
        result.rects.assign(1, all);
        ++stats_.full;
    } else if (full) {
        drawRegion(nullptr);
        result.rects.assign(1, SDL_Rect{0, 0, outW_, outH_});
        ++stats_.full;
    } else {
        for (const SDL_Rect& r : result.rects) drawRegion(&r);
        ++stats_.partial;
    }
    SDL_RenderSetClipRect(r_, nullptr);
    valid_ = true;
    lastQuads_.swap(quads_);
    if (frame_ % KEEP_FRAMES == 0) letGoOfUndrawn();
    return result;
}

}  // namespace engine
