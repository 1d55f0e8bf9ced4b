#include "engine/render/renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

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

bool isOpaque(SDL_Surface* s) {
    if (!SDL_ISPIXELFORMAT_ALPHA(s->format->format)) return true;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return false;
    bool opaque = true;
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h && opaque; ++y) {
        auto* row = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x)
            if (row[x * 4 + 3] != 255) {
                opaque = false;
                break;
            }
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return opaque;
}

Uint8 u8(double v) { return static_cast<Uint8>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); }
}  // namespace

void buildDrawList(const Group& stage, std::vector<DrawItem>& out) {
    out.clear();
    walk(stage, Affine{}, 1.0, out);
}

Renderer::Renderer(SDL_Renderer* r, Resources& res) : r_(r), res_(res) {}

Renderer::~Renderer() {
    for (auto& [k, t] : images_)
        if (t) SDL_DestroyTexture(t);
    for (auto& [k, t] : texts_)
        if (t.tex) SDL_DestroyTexture(t.tex);
}

namespace {
constexpr std::uint64_t TEXT_KEEP_FRAMES = 300;  // ten seconds at 30 frames a second
}

void Renderer::dropUndrawnTexts() {
    std::erase_if(texts_, [this](auto& entry) {
        if (frame_ - entry.second.lastDrawn < TEXT_KEEP_FRAMES) return false;
        if (entry.second.tex) SDL_DestroyTexture(entry.second.tex);
        return true;
    });
}

SDL_Texture* Renderer::imageTexture(const std::string& file) {
    if (auto it = images_.find(file); it != images_.end()) return it->second;
    SDL_Texture* tex = nullptr;
    if (SDL_Surface* s = IMG_Load(res_.resolve(file).c_str())) {
        bool opaque = isOpaque(s);
        tex = SDL_CreateTextureFromSurface(r_, s);
        SDL_FreeSurface(s);
        // Opaque pictures (the background) are copied, not blended: much cheaper in software.
        if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        if (tex && opaque) opaque_.insert(tex);
    } else {
        res_.logOnce("decode:" + file, "cannot decode picture \"" + file + "\": " + IMG_GetError());
    }
    images_[file] = tex;
    return tex;
}

SDL_Texture* Renderer::textTexture(const Text& t, int px) {
    auto key = std::make_tuple(t.text(), int(t.font()), px);
    if (auto it = texts_.find(key); it != texts_.end()) {
        it->second.lastDrawn = frame_;
        return it->second.tex;
    }
    SDL_Texture* tex = nullptr;
    if (TTF_Font* f = res_.font(t.font(), px); f && !t.text().empty()) {
        if (SDL_Surface* s = TTF_RenderUTF8_Blended(f, t.text().c_str(), SDL_Color{255, 255, 255, 255})) {
            tex = SDL_CreateTextureFromSurface(r_, s);
            SDL_FreeSurface(s);
            if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        }
    }
    texts_[key] = {tex, frame_};
    return tex;
}

void Renderer::quad(const DrawItem& it, SDL_Texture* tex, Color c, double dx, double dy) {
    Point px[4];
    for (int i = 0; i < 4; ++i)
        px[i] = {lb_.offsetX + (it.corners[i].x + dx) * lb_.scale, lb_.offsetY + (it.corners[i].y + dy) * lb_.scale};
    SDL_Color col{u8(c.r), u8(c.g), u8(c.b), u8(c.a)};
    double ux = px[1].x - px[0].x, uy = px[1].y - px[0].y;  // along the top edge
    double vx = px[3].x - px[0].x, vy = px[3].y - px[0].y;  // down the left edge
    double w = std::hypot(ux, uy), h = std::hypot(vx, vy);
    if (w < 1e-6 || h < 1e-6) return;
    bool square = std::abs(ux * vx + uy * vy) < 1e-6 * w * h;  // no skew
    if (square) {
        // Rectangles go through the blitter, which is far faster than triangles in software.
        bool mirrored = ux * vy - uy * vx < 0;
        double ax = mirrored ? -ux : ux, ay = mirrored ? -uy : uy;
        double angle = std::atan2(ay, ax) * 180.0 / M_PI;
        double cx = (px[0].x + px[2].x) / 2, cy = (px[0].y + px[2].y) / 2;
        SDL_FRect dst{float(cx - w / 2), float(cy - h / 2), float(w), float(h)};
        bool upright = std::abs(angle) < 1e-6 && !mirrored;
        if (!tex) {
            if (upright) {
                SDL_SetRenderDrawColor(r_, col.r, col.g, col.b, col.a);
                SDL_RenderFillRectF(r_, &dst);
                return;
            }
        } else {
            SDL_SetTextureColorMod(tex, col.r, col.g, col.b);
            SDL_SetTextureAlphaMod(tex, col.a);
            if (opaque_.count(tex))
                SDL_SetTextureBlendMode(tex, col.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            if (upright)
                SDL_RenderCopyF(r_, tex, nullptr, &dst);
            else
                SDL_RenderCopyExF(r_, tex, nullptr, &dst, angle, nullptr,
                                  mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
            return;
        }
    }
    SDL_Vertex v[4];
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        v[i].position.x = float(px[i].x);
        v[i].position.y = float(px[i].y);
        v[i].color = col;
        v[i].tex_coord.x = uv[i][0];
        v[i].tex_coord.y = uv[i][1];
    }
    if (tex) {
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    }
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(r_, tex, v, 4, idx, 6);
}

void Renderer::draw(const Group& stage) {
    if (++frame_ % TEXT_KEEP_FRAMES == 0) dropUndrawnTexts();
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    buildDrawList(stage, list_);
    for (auto& it : list_) {
        switch (it.what) {
            case DrawItem::What::Image:
                if (SDL_Texture* tex = imageTexture(static_cast<const Image*>(it.obj)->file()))
                    quad(it, tex, it.color);
                else
                    quad(it, nullptr, {1, 0.4, 0.7, 0.8 * it.color.a});
                break;
            case DrawItem::What::Placeholder:
                // A missing picture shows as a pink box, so the fault is visible but harmless.
                quad(it, nullptr, {1, 0.4, 0.7, 0.8 * it.color.a});
                break;
            case DrawItem::What::Rect: quad(it, nullptr, it.color); break;
            case DrawItem::What::Text: {
                auto& t = *static_cast<const Text*>(it.obj);
                int px = std::max(1, int(std::lround(t.size() * lb_.scale)));
                SDL_Texture* tex = textTexture(t, px);
                if (!tex) break;
                if (t.embossed()) {
                    double off = std::max(1.0, t.size() / 50.0);
                    quad(it, tex, {1, 1, 1, 0.6 * it.color.a}, off, off);
                    quad(it, tex, {0, 0, 0, 0.45 * it.color.a}, -off, -off);
                }
                quad(it, tex, it.color);
                break;
            }
        }
    }
}

}  // namespace engine
