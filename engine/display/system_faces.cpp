#include "engine/display/system_faces.h"

#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif

namespace engine {

std::u32string lettersOf(const std::string& utf8) {
    std::u32string out;
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        size_t more = 0;
        char32_t c = b;
        bool ok = true;
        if ((b & 0xE0) == 0xC0)
            more = 1, c = b & 0x1F;
        else if ((b & 0xF0) == 0xE0)
            more = 2, c = b & 0x0F;
        else if ((b & 0xF8) == 0xF0)
            more = 3, c = b & 0x07;
        else
            ok = b < 0x80;
        ok = ok && i + more < n;
        for (size_t k = 1; ok && k <= more; ++k) {
            const auto t = static_cast<unsigned char>(utf8[i + k]);
            ok = (t & 0xC0) == 0x80;
            c = (c << 6) | (t & 0x3F);
        }
        if (!ok || c > 0x10FFFF) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        out += c;
        i += more + 1;
    }
    return out;
}

#ifdef __EMSCRIPTEN__

std::optional<FaceFile> systemFaceFor(const std::u32string&, bool) {
    return std::nullopt;
}

#else

std::optional<FaceFile> systemFaceFor(const std::u32string& letters, bool bold) {
    if (letters.empty() || !FcInit()) return std::nullopt;
    FcCharSet* wanted = FcCharSetCreate();
    FcPattern* pattern = FcPatternCreate();
    if (!wanted || !pattern) {
        if (wanted) FcCharSetDestroy(wanted);
        if (pattern) FcPatternDestroy(pattern);
        return std::nullopt;
    }
    for (char32_t c : letters) FcCharSetAddChar(wanted, FcChar32(c));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    // Ranked, untrimmed: the first face in the system's order that has every letter, not
    // only the best match, which may lack some.
    FcResult result = FcResultNoMatch;
    FcFontSet* ranked = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    std::optional<FaceFile> found;
    for (int i = 0; ranked && i < ranked->nfont && !found; ++i) {
        FcPattern* face = ranked->fonts[i];
        FcCharSet* has = nullptr;
        FcBool scalable = FcFalse;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetCharSet(face, FC_CHARSET, 0, &has) != FcResultMatch ||
            !FcCharSetIsSubset(wanted, has))
            continue;
        if (FcPatternGetBool(face, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) continue;
        if (FcPatternGetString(face, FC_FILE, 0, &file) != FcResultMatch) continue;
        FcPatternGetInteger(face, FC_INDEX, 0, &index);
        found = FaceFile{reinterpret_cast<const char*>(file), index};
    }
    if (ranked) FcFontSetDestroy(ranked);
    FcPatternDestroy(pattern);
    FcCharSetDestroy(wanted);
    return found;
}

#endif

}  // namespace engine
