// Profile names in the browser build: the browser's own normal forms, case mapping and
// Unicode property classes stand in for ICU, with the same refusals as on the desktop.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "game/profile.h"

namespace {

// Broken UTF-8 is refused; else 1 when the composed name is 1 to MAX letters, digits, marks
// on what they mark, or inner spaces.
// clang-format off
EM_JS(int, mm_name_valid, (const char* p, int n, int max), {
    let s;
    try {
        s = new TextDecoder("utf-8", {fatal : true}).decode(HEAPU8.subarray(p, p + n));
    } catch (e) {
        return 0;
    }
    s = s.normalize("NFC");
    let count = 0, previous = "";
    for (const c of s) {
        let ok = false;
        if (c === " ")
            ok = count > 0;
        else if (new RegExp("[\\p{L}\\p{N}]", "u").test(c))
            ok = true;
        else if (new RegExp("\\p{M}", "u").test(c))
            ok = count > 0 && previous !== " ";
        if (!ok || ++count > max) return 0;
        previous = c;
    }
    return count > 0 && previous !== " " ? 1 : 0;
});
// clang-format on

// The caseless key: decomposed, folded, composed again (as UTF-8, malloc'ed); empty for
// broken UTF-8.
// clang-format off
EM_JS(char*, mm_name_key, (const char* p, int n), {
    let s;
    try {
        s = new TextDecoder("utf-8", {fatal : true}).decode(HEAPU8.subarray(p, p + n));
    } catch (e) {
        s = "";
    }
    // Upper then lower case folds what lower case alone keeps apart (a sharp s, a final sigma).
    s = s.normalize("NFD").toUpperCase().toLowerCase().normalize("NFC");
    const size = lengthBytesUTF8(s) + 1;
    const out = _malloc(size);
    stringToUTF8(s, out, size);
    return out;
});
// clang-format on

// As shown in a message: controls, format characters, line and paragraph separators and
// broken bytes as "?", at most MAX characters and "..." after a cut.
// clang-format off
EM_JS(char*, mm_name_shown, (const char* p, int n, int max), {
    const s = new TextDecoder("utf-8").decode(HEAPU8.subarray(p, p + n));
    let out = "", shown = 0, cut = false;
    for (const c of s) {
        if (shown >= max) {
            cut = true;
            break;
        }
        out += c === "\uFFFD" || new RegExp("[\\p{Cc}\\p{Cf}\\u2028\\u2029]", "u").test(c) ? "?" : c;
        ++shown;
    }
    if (cut) out += "...";
    const size = lengthBytesUTF8(out) + 1;
    const o = _malloc(size);
    stringToUTF8(out, o, size);
    return o;
});
// clang-format on

std::string taken(char* p) {
    std::string s = p ? p : "";
    std::free(p);
    return s;
}

}  // namespace

namespace mm {

bool isValidProfileName(std::string_view name) {
    if (name.empty() || name.size() > MAX_PROFILE_NAME_BYTES) return false;
    return mm_name_valid(name.data(), int(name.size()), int(MAX_PROFILE_NAME)) == 1;
}

std::string shownProfileName(std::string_view name) {
    constexpr int MAX_SHOWN = 80;  // as every refused value is echoed
    const size_t length = std::min(name.size(), MAX_PROFILE_NAME_BYTES * 4);
    std::string out = taken(mm_name_shown(name.data(), int(length), MAX_SHOWN));
    if (length < name.size() && !out.ends_with("...")) out += "...";
    return out;
}

std::string profileKey(std::string_view name) {
    return taken(mm_name_key(name.data(), int(name.size())));
}

}  // namespace mm
#endif
