#include "engine/render/picture_scale.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/png_file.h"

namespace engine {

PictureFormats PictureFormats::forTarget(std::uint32_t target) {
    switch (target) {
        case SDL_PIXELFORMAT_BGR888:
        case SDL_PIXELFORMAT_ABGR8888: return {SDL_PIXELFORMAT_BGR888, SDL_PIXELFORMAT_ABGR8888};
        case SDL_PIXELFORMAT_RGBX8888:
        case SDL_PIXELFORMAT_RGBA8888: return {SDL_PIXELFORMAT_RGBX8888, SDL_PIXELFORMAT_RGBA8888};
        case SDL_PIXELFORMAT_BGRX8888:
        case SDL_PIXELFORMAT_BGRA8888: return {SDL_PIXELFORMAT_BGRX8888, SDL_PIXELFORMAT_BGRA8888};
        default: return {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888};
    }
}

bool surfaceIsOpaque(SDL_Surface* s) {
    if (!SDL_ISPIXELFORMAT_ALPHA(s->format->format)) return true;
    // What the decoder gives is scanned as it is; only another layout is converted first.
    SDL_Surface* rgba = s->format->format == SDL_PIXELFORMAT_RGBA32
                            ? s
                            : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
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
    if (rgba != s) SDL_FreeSurface(rgba);
    return opaque;
}

namespace {

// The source pixels each target pixel covers along an axis, with the share of each: target
// pixel i takes count[i] pixels from first[i], their shares at weights[offset[i]...].
struct Spans {
    std::vector<int> first, count, offset;
    std::vector<float> weights;
};

Spans spans(int srcN, int outN) {
    Spans out;
    out.first.resize(size_t(outN));
    out.count.resize(size_t(outN));
    out.offset.resize(size_t(outN));
    const double step = double(srcN) / outN;
    for (int i = 0; i < outN; ++i) {
        double a = i * step, b = (i + 1) * step;
        int k0 = std::clamp(int(std::floor(a)), 0, srcN - 1);
        int k1 = std::clamp(int(std::ceil(b)), k0 + 1, srcN);
        const size_t at = out.weights.size();
        out.first[size_t(i)] = k0;
        out.offset[size_t(i)] = int(at);
        double total = 0;
        for (int k = k0; k < k1; ++k) {
            double w = std::max(0.0, std::min(b, k + 1.0) - std::max(a, double(k)));
            out.weights.push_back(float(w));
            total += w;
        }
        if (total <= 0) {
            out.weights.resize(at);
            out.weights.push_back(1.0f);
        } else {
            for (size_t k = at; k < out.weights.size(); ++k) out.weights[k] = float(out.weights[k] / total);
        }
        out.count[size_t(i)] = int(out.weights.size() - at);
    }
    return out;
}

Uint8 channel(float v) { return Uint8(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

// The box filter over RGBA32 rows, with C channels kept per pixel: 4 for pictures with
// alpha (premultiplied, so that edges take no dark fringe), 3 for opaque ones, which need
// no alpha arithmetic at all.
template <int C>
void boxFilter(SDL_Surface* rgba, SDL_Surface* out) {
    const int w = out->w, h = out->h;
    const Spans xs = spans(rgba->w, w), ys = spans(rgba->h, h);
    const SDL_PixelFormat* f = out->format;
    // One source row at a time, scaled across; neighbouring target rows share their
    // boundary row, so the last one is kept.
    std::vector<float> across(size_t(w) * C), acc(size_t(w) * C);
    int acrossRow = -1;
    auto scaleAcross = [&](int sy) {
        if (sy == acrossRow) return;
        acrossRow = sy;
        auto* row = static_cast<const Uint8*>(rgba->pixels) + sy * rgba->pitch;
        float* o = across.data();
        for (int x = 0; x < w; ++x, o += C) {
            const Uint8* p = row + xs.first[size_t(x)] * 4;
            const float* wk = &xs.weights[size_t(xs.offset[size_t(x)])];
            float r = 0, g = 0, b = 0, a = 0;
            for (int k = xs.count[size_t(x)]; k > 0; --k, p += 4, ++wk) {
                const float wa = C == 4 ? *wk * p[3] : *wk;
                r += wa * p[0];
                g += wa * p[1];
                b += wa * p[2];
                a += wa;
            }
            o[0] = r;
            o[1] = g;
            o[2] = b;
            if constexpr (C == 4) o[3] = a;
        }
    };
    for (int y = 0; y < h; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        const float* wk = &ys.weights[size_t(ys.offset[size_t(y)])];
        for (int k = 0; k < ys.count[size_t(y)]; ++k) {
            scaleAcross(ys.first[size_t(y)] + k);
            const float wy = wk[k];
            for (size_t i = 0; i < acc.size(); ++i) acc[i] += wy * across[i];
        }
        auto* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + y * out->pitch);
        const float* p = acc.data();
        for (int x = 0; x < w; ++x, p += C) {
            Uint32 v = 0;
            if constexpr (C == 4) {
                const float a = p[3];
                if (a > 0.5f / 255) {
                    v = Uint32(channel(p[0] / a)) << f->Rshift | Uint32(channel(p[1] / a)) << f->Gshift |
                        Uint32(channel(p[2] / a)) << f->Bshift;
                    if (f->Amask) v |= Uint32(channel(a)) << f->Ashift;
                }
            } else {
                v = Uint32(channel(p[0])) << f->Rshift | Uint32(channel(p[1])) << f->Gshift |
                    Uint32(channel(p[2])) << f->Bshift | f->Amask;
            }
            dst[x] = v;
        }
    }
}

}  // namespace

SDL_Surface* scaledCopy(SDL_Surface* src, int w, int h, std::uint32_t format, bool opaque) {
    if (w <= 0 || h <= 0) return nullptr;
    if (src->w == w && src->h == h) return SDL_ConvertSurfaceFormat(src, format, 0);
    SDL_Surface* rgba = src->format->format == SDL_PIXELFORMAT_RGBA32
                            ? src
                            : SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return nullptr;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
    if (out) {
        SDL_LockSurface(rgba);
        SDL_LockSurface(out);
        if (opaque)
            boxFilter<3>(rgba, out);
        else
            boxFilter<4>(rgba, out);
        SDL_UnlockSurface(out);
        SDL_UnlockSurface(rgba);
    }
    if (rgba != src) SDL_FreeSurface(rgba);
    return out;
}

std::string storedSizeFile(const std::string& file, int divisor) {
    if (divisor <= 1 || !file.ends_with(".png")) return file;
    return file.substr(0, file.size() - 4) + (divisor == 2 ? ".half.png" : ".quarter.png");
}

std::string drawnSizeFile(const std::string& file, int w, int h) {
    if (w <= 0 || h <= 0 || !file.ends_with(".png")) return file;
    return file.substr(0, file.size() - 4) + "." + std::to_string(w) + "x" + std::to_string(h) + ".png";
}

int storedSizeFor(int naturalW, int naturalH, int w, int h) {
    if (w <= 0 || h <= 0) return 1;
    for (int divisor : {4, 2})
        if ((naturalW + divisor - 1) / divisor >= w && (naturalH + divisor - 1) / divisor >= h)
            return divisor;
    return 1;
}

namespace {

// Whether every pixel of a 32-bit surface has full alpha in the byte `alphaByte`.
bool alphaFull(SDL_Surface* s, int alphaByte) {
    for (int y = 0; y < s->h; ++y) {
        auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x)
            if (row[x * 4 + alphaByte] != 255) return false;
    }
    return true;
}

int alphaByteOf(const SDL_PixelFormat* f) {
    return SDL_BYTEORDER == SDL_LIL_ENDIAN ? f->Ashift / 8 : 3 - f->Ashift / 8;
}

}  // namespace

ScaledPicture decodeScaled(const std::filesystem::path& file, int w, int h, PictureFormats formats,
                           std::string& error, int storedW, int storedH) {
    ScaledPicture result;
    PngReader png(file);
    if (!png.ok()) {
        error = png.error();
        return result;
    }
    const PngHeader& head = png.header();
    if (storedW > 0 && (head.w != storedW || head.h != storedH)) {
        error = "stored at " + std::to_string(head.w) + "x" + std::to_string(head.h) + ", not " +
                std::to_string(storedW) + "x" + std::to_string(storedH);
        return result;
    }
    result.naturalW = head.w;
    result.naturalH = head.h;
    if (w <= 0 || h <= 0) {
        w = head.w;
        h = head.h;
    }
    if (w == head.w && h == head.h) {
        // Drawn at its stored size: decoded straight into the layout it is drawn from. A
        // file without alpha goes into the opaque layout at once; one with an alpha channel
        // that turns out fully opaque is converted once, so that it blits as a plain copy.
        SDL_Surface* s = png.decodeInto(head.alpha ? formats.alpha : formats.opaque);
        if (!s) {
            error = png.error();
            return result;
        }
        result.opaque = !head.alpha || alphaFull(s, alphaByteOf(s->format));
        if (head.alpha && result.opaque) {
            SDL_Surface* opaque = SDL_ConvertSurfaceFormat(s, formats.opaque, 0);
            SDL_FreeSurface(s);
            if (!opaque) {
                error = SDL_GetError();
                return result;
            }
            s = opaque;
        }
        result.surface = s;
        return result;
    }
    // Scaled: decoded in the scaler's own layout, read once for the alpha scan and once to
    // scale, and freed as soon as the scaled copy is made.
    SDL_Surface* src = png.decodeInto(SDL_PIXELFORMAT_RGBA32);
    if (!src) {
        error = png.error();
        return result;
    }
    result.opaque = !head.alpha || alphaFull(src, 3);
    result.surface = scaledCopy(src, w, h, result.opaque ? formats.opaque : formats.alpha, result.opaque);
    SDL_FreeSurface(src);
    if (!result.surface) error = SDL_GetError();
    return result;
}

}  // namespace engine
