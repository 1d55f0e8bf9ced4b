#include "engine/render/compose.h"

#include <SDL_surface.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define MM_BLEND_AVX2 1
#endif

namespace engine {

namespace {

inline std::uint32_t blendPixel(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    const std::uint32_t ia = 255 - a;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((((s >> shift) & 0xFF) * a >> 8) + (((d >> shift) & 0xFF) * ia >> 8)) << shift;
    return out | ((255 * a >> 8) + ((d >> 24) * ia >> 8)) << 24;
}

#if defined(MM_BLEND_AVX2)
// s * a >> 8 plus d * (255 - a) >> 8, sixteen channels of 16 bits at once.
__attribute__((target("avx2"))) inline __m256i blendHalf(__m256i s, __m256i d, __m256i a, __m256i ia) {
    return _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(s, a), 8),
                            _mm256_srli_epi16(_mm256_mullo_epi16(d, ia), 8));
}

// The same blend eight pixels a step, on processors that have it (most since 2013).
__attribute__((target("avx2"))) int blendRowAvx2(const std::uint32_t* src, std::uint32_t* dst, int n) {
    int i = 0;
    const __m256i zero = _mm256_setzero_si256(), topByte = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i full = _mm256_set1_epi32(255), ones = _mm256_set1_epi32(-1);
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i a = _mm256_srli_epi32(s, 24);
        const __m256i none = _mm256_cmpeq_epi32(a, zero), all = _mm256_cmpeq_epi32(a, full);
        if (_mm256_movemask_epi8(none) == -1) continue;  // eight clear pixels: nothing to do
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        if (_mm256_movemask_epi8(all) == -1) {  // eight solid ones: the source
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), s);
            continue;
        }
        __m256i a4 = _mm256_or_si256(a, _mm256_slli_epi32(a, 8));
        a4 = _mm256_or_si256(a4, _mm256_slli_epi32(a4, 16));
        const __m256i ia4 = _mm256_xor_si256(a4, ones);
        const __m256i s255 = _mm256_or_si256(s, topByte);
        // Unpacking and packing both work within each 128-bit lane, so the pixels keep their order.
        const __m256i lo = blendHalf(_mm256_unpacklo_epi8(s255, zero), _mm256_unpacklo_epi8(d, zero),
                                _mm256_unpacklo_epi8(a4, zero), _mm256_unpacklo_epi8(ia4, zero));
        const __m256i hi = blendHalf(_mm256_unpackhi_epi8(s255, zero), _mm256_unpackhi_epi8(d, zero),
                                _mm256_unpackhi_epi8(a4, zero), _mm256_unpackhi_epi8(ia4, zero));
        __m256i out = _mm256_packus_epi16(lo, hi);
        out = _mm256_blendv_epi8(out, s, all);
        out = _mm256_blendv_epi8(out, d, none);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
    }
    return i;
}

const bool hasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

}  // namespace

void blendRow(const std::uint32_t* src, std::uint32_t* dst, int n) {
    int i = 0;
#if defined(MM_BLEND_AVX2)
    if (hasAvx2) i = blendRowAvx2(src, dst, n);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), topByte = _mm_set1_epi32(int(0xFF000000u));
    const __m128i full = _mm_set1_epi32(255), ones = _mm_set1_epi32(-1);
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i a = _mm_srli_epi32(s, 24);
        const __m128i none = _mm_cmpeq_epi32(a, zero), all = _mm_cmpeq_epi32(a, full);
        if (_mm_movemask_epi8(none) == 0xFFFF) continue;  // four clear pixels: nothing to do
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        // Each pixel's alpha in its four bytes, and 255 less it.
        __m128i a4 = _mm_or_si128(a, _mm_slli_epi32(a, 8));
        a4 = _mm_or_si128(a4, _mm_slli_epi32(a4, 16));
        const __m128i ia4 = _mm_xor_si128(a4, ones);
        const __m128i s255 = _mm_or_si128(s, topByte);  // the top byte blends as though it were 255
        auto half = [&](__m128i sv, __m128i dv, __m128i av, __m128i iav) {
            return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(sv, av), 8),
                                 _mm_srli_epi16(_mm_mullo_epi16(dv, iav), 8));
        };
        const __m128i lo = half(_mm_unpacklo_epi8(s255, zero), _mm_unpacklo_epi8(d, zero),
                                _mm_unpacklo_epi8(a4, zero), _mm_unpacklo_epi8(ia4, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(s255, zero), _mm_unpackhi_epi8(d, zero),
                                _mm_unpackhi_epi8(a4, zero), _mm_unpackhi_epi8(ia4, zero));
        __m128i out = _mm_packus_epi16(lo, hi);
        out = _mm_or_si128(_mm_and_si128(all, s), _mm_andnot_si128(all, out));
        out = _mm_or_si128(_mm_and_si128(none, d), _mm_andnot_si128(none, out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
#endif
    for (; i < n; ++i) dst[i] = blendPixel(src[i], dst[i]);
}

void fadeRow(const std::uint32_t* src, std::uint32_t* dst, int n, std::uint32_t alpha) {
    // d + floor((s - d) * a / 256), in unsigned terms: (d * (256 - a) + s * a) >> 8.
    const std::uint32_t keep = 256 - alpha;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t s = src[i], d = dst[i];
        // The top byte: the destination's, but for SDL's own path at exactly half, which clears it.
        std::uint32_t out = alpha == 128 ? 0 : d & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
            out |= ((((d >> shift) & 0xFF) * keep + ((s >> shift) & 0xFF) * alpha) >> 8) << shift;
        dst[i] = out;
    }
}

bool composable(const SDL_Surface* target, const SDL_Surface* src, bool blend) {
    if (!target || !src) return false;
    const SDL_PixelFormat* t = target->format;
    const SDL_PixelFormat* s = src->format;
    if (!blend) return t->format == s->format;  // a copy is a copy where the layouts are one
    // A blend: the alpha in the top byte, the colour in the same place in both, onto a target
    // without alpha (what the window and the offscreen surface are).
    return t->BytesPerPixel == 4 && s->BytesPerPixel == 4 && t->Rmask == s->Rmask && t->Gmask == s->Gmask &&
           t->Bmask == s->Bmask && s->Amask == 0xFF000000u && t->Amask == 0;
}

void composeInto(SDL_Surface* target, const SDL_Surface* src, const SDL_Rect& dst, const SDL_Rect& clip,
                 bool blend, std::uint8_t alpha) {
    if (!blend && alpha == 0) return;
    SDL_Rect bounds{0, 0, target->w, target->h}, area, part;
    if (!SDL_IntersectRect(&dst, &clip, &area) || !SDL_IntersectRect(&area, &bounds, &part)) return;
    const int sx = part.x - dst.x, sy = part.y - dst.y;
    for (int y = 0; y < part.h; ++y) {
        const auto* from =
            reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(src->pixels) +
                                                   size_t(sy + y) * size_t(src->pitch)) +
            sx;
        auto* to = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target->pixels) +
                                                    size_t(part.y + y) * size_t(target->pitch)) +
                   part.x;
        if (blend)
            blendRow(from, to, part.w);
        else if (alpha < 255)
            fadeRow(from, to, part.w, alpha);
        else
            std::memcpy(to, from, size_t(part.w) * 4);
    }
}

namespace {
// Narrows [from, to] to the x for which 0 <= start + x * step < limit.
void within(long long start, long long step, long long limit, int& from, int& to) {
    auto floorDiv = [](long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
    auto ceilDiv = [](long long a, long long b) { return a / b + ((a % b != 0) && ((a < 0) == (b < 0))); };
    long long lo = from, hi = to;
    if (step == 0) {
        if (start < 0 || start >= limit) hi = lo - 1;
    } else if (step > 0) {
        lo = std::max(lo, ceilDiv(-start, step));
        hi = std::min(hi, floorDiv(limit - 1 - start, step));
    } else {
        lo = std::max(lo, ceilDiv(limit - 1 - start, step));
        hi = std::min(hi, floorDiv(-start, step));
    }
    from = int(std::max<long long>(lo, from));
    to = int(std::min<long long>(hi, to));
}
}  // namespace

bool turnInto(SDL_Surface* target, const SDL_Surface* src, const SDL_Rect& dst, double angle, bool mirrored,
              const SDL_Rect& clip) {
    if (int(angle / 90) == angle / 90) return false;  // SDL's quarter-turn path
    // The turned rectangle and the walk's steps, computed as SDL computes them: its centre is a
    // float, its trigonometry double, its steps 16.16 fixed point truncated toward zero.
    const float cxf = float(src->w) / 2.0f, cyf = float(src->h) / 2.0f;
    const double rad = angle * (M_PI / 180.0), sinA = std::sin(rad), cosA = std::cos(rad);
    auto turned = [&](double x, double y, double& tx, double& ty) {
        x -= double(cxf);
        y -= double(cyf);
        tx = cosA * x - sinA * y + double(cxf);
        ty = sinA * x + cosA * y + double(cyf);
    };
    double xs[4], ys[4];
    turned(0.5, 0.5, xs[0], ys[0]);
    turned(src->w - 0.5, 0.5, xs[1], ys[1]);
    turned(0.5, src->h - 0.5, xs[2], ys[2]);
    turned(src->w - 0.5, src->h - 0.5, xs[3], ys[3]);
    const int minX = int(std::floor(std::min(std::min(xs[0], xs[1]), std::min(xs[2], xs[3]))));
    const int maxX = int(std::ceil(std::max(std::max(xs[0], xs[1]), std::max(xs[2], xs[3]))));
    const int minY = int(std::floor(std::min(std::min(ys[0], ys[1]), std::min(ys[2], ys[3]))));
    const int maxY = int(std::ceil(std::max(std::max(ys[0], ys[1]), std::max(ys[2], ys[3]))));
    const int isin = int(-sinA * 65536.0), icos = int(cosA * 65536.0);  // the turn is clockwise
    const int cx = int(double(cxf) * 65536.0), cy = int(double(cyf) * 65536.0);
    constexpr int HALF = 1 << 15;

    // Where the turned rectangle lands, cut by the clip and the target.
    const SDL_Rect placed{dst.x + minX, dst.y + minY, maxX - minX, maxY - minY};
    SDL_Rect bounds{0, 0, target->w, target->h}, area, part;
    if (!SDL_IntersectRect(&placed, &clip, &area) || !SDL_IntersectRect(&area, &bounds, &part)) return true;
    const int offX = part.x - placed.x;
    const auto* pixels = static_cast<const std::uint8_t*>(src->pixels);
    const auto w = unsigned(src->w), h = unsigned(src->h);
    // One row of the turned picture at a time: only the run of pixels whose walk falls inside
    // the source (the rest of the turned rectangle is clear, which a blend leaves as it is).
    thread_local std::vector<std::uint32_t> row;
    row.resize(size_t(part.w));
    for (int y = part.y - placed.y; y < part.y - placed.y + part.h; ++y) {
        const double sx = minX + 0 + 0.5 - double(cxf), sy = minY + y + 0.5 - double(cyf);
        const long long sdx = (long long)((icos * sx - isin * sy) + cx - HALF) + (long long)offX * icos;
        const long long sdy = (long long)((isin * sx + icos * sy) + cy - HALF) + (long long)offX * isin;
        int from = 0, to = part.w - 1;
        within(sdx, icos, (long long)w << 16, from, to);
        within(sdy, isin, (long long)h << 16, from, to);
        if (from > to) continue;
        // Inside the run every step stays within the source, so the walk needs no checks.
        int ux = int(sdx + (long long)from * icos), uy = int(sdy + (long long)from * isin);
        const size_t pitch = size_t(src->pitch);
        std::uint32_t* gathered = row.data();
        if (mirrored) {
            for (int x = from; x <= to; ++x, ux += icos, uy += isin)
                gathered[x] = reinterpret_cast<const std::uint32_t*>(pixels + size_t(uy >> 16) * pitch)[int(w) - 1 -
                                                                                                      (ux >> 16)];
        } else {
            for (int x = from; x <= to; ++x, ux += icos, uy += isin)
                gathered[x] = reinterpret_cast<const std::uint32_t*>(pixels + size_t(uy >> 16) * pitch)[ux >> 16];
        }
        auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target->pixels) +
                                                     size_t(placed.y + y) * size_t(target->pitch)) +
                    part.x;
        blendRow(row.data() + from, out + from, to - from + 1);
    }
    return true;
}

}  // namespace engine
