#include "engine/render/compose.h"

#include <SDL_surface.h>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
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

}  // namespace

void blendRow(const std::uint32_t* src, std::uint32_t* dst, int n) {
    int i = 0;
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

}  // namespace engine
