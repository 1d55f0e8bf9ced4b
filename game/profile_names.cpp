// Profile names through ICU: normal forms, case folding and letter classes of any script.
// The browser build does the same with the browser's own string functions
// (profile_names_web.cpp).
#ifndef __EMSCRIPTEN__
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "game/profile.h"

namespace mm {

namespace {

constexpr size_t MAX_NAME_BYTES = MAX_PROFILE_NAME_BYTES;

// Converts in two passes: the first, without a buffer, only measures and normally ends in an
// overflow status, which is expected. Empty input gives an empty string, not a failure.
std::optional<std::u16string> toUtf16(std::string_view s) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, s.data(), int32_t(s.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    std::u16string out(size_t(length), u'\0');
    status = U_ZERO_ERROR;
    // The buffer has no room for a terminating null. ICU reports that as a warning, which
    // U_FAILURE doesn't count.
    u_strFromUTF8(reinterpret_cast<UChar*>(out.data()), length, nullptr, s.data(), int32_t(s.size()),
                  &status);
    if (U_FAILURE(status)) return std::nullopt;  // broken UTF-8
    return out;
}

std::string toUtf8(const std::u16string& s) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    const UChar* in = reinterpret_cast<const UChar*>(s.data());
    u_strToUTF8(nullptr, 0, &length, in, int32_t(s.size()), &status);
    std::string out(size_t(length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), length, nullptr, in, int32_t(s.size()), &status);
    // Text that can't be encoded, such as half a surrogate pair, gives an empty string.
    return U_FAILURE(status) ? std::string() : out;
}

// Calls an ICU function that writes a UTF-16 result, growing the buffer once if needed.
template <typename F>
std::u16string transformed(const std::u16string& s, F f) {
    // A first guess that suits most names: 5 units get room for 23.
    std::u16string out(s.size() * 3 + 8, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = f(reinterpret_cast<const UChar*>(s.data()), int32_t(s.size()),
                  reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &status);
    // On overflow ICU returns the length it needs, so the second call has a buffer of the right
    // size.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(size_t(n), u'\0');
        status = U_ZERO_ERROR;
        n = f(reinterpret_cast<const UChar*>(s.data()), int32_t(s.size()),
              reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &status);
    }
    // Failure comes back as an empty string, which isValidProfileName then refuses because it
    // counts no characters.
    if (U_FAILURE(status)) return {};
    out.resize(size_t(n));
    return out;
}

std::u16string normalized(const std::u16string& s, bool composed) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this object and shares it, so it must not be freed.
    const UNormalizer2* form = composed ? unorm2_getNFCInstance(&status) : unorm2_getNFDInstance(&status);
    if (U_FAILURE(status)) return {};
    return transformed(s, [form](const UChar* in, int32_t n, UChar* out, int32_t cap, UErrorCode* st) {
        return unorm2_normalize(form, in, n, out, cap, st);
    });
}

}  // namespace

bool isValidProfileName(std::string_view name) {
    if (name.empty() || name.size() > MAX_NAME_BYTES) return false;
    std::optional<std::u16string> wide = toUtf16(name);
    if (!wide) return false;
    // Counting is done on the composed form, so "Zoë" typed with a combining mark counts 3
    // characters, not 4.
    const std::u16string composed = normalized(*wide, true);
    const UChar* s = reinterpret_cast<const UChar*>(composed.data());
    const int32_t length = int32_t(composed.size());
    size_t count = 0;
    UChar32 previous = 0;
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        // Advances i by one unit, or by two for a surrogate pair, so a character outside the basic
        // plane counts once.
        U16_NEXT(s, i, length, c);
        const uint32_t category = U_GET_GC_MASK(c);
        bool ok = false;
        if (c == ' ')
            ok = count > 0;
        else if (category & (U_GC_L_MASK | U_GC_N_MASK))
            ok = true;
        else if (category & U_GC_M_MASK)
            ok = count > 0 && previous != ' ';  // a vowel sign or an accent, on what it marks
        // The count rises only for an accepted character; the 24th still passes and the 25th is
        // refused.
        if (!ok || ++count > MAX_PROFILE_NAME) return false;
        previous = c;
    }
    // A space is accepted in the loop without knowing whether more follows, so one at the end is
    // caught here.
    return count > 0 && previous != ' ';
}

std::string shownProfileName(std::string_view name) {
    constexpr int32_t MAX_SHOWN = 80;  // as every refused value is echoed
    std::string out;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(name.data());
    // Bounds the work on a huge argument. Eighty characters take at most 320 bytes, so the limit
    // of 80 is reached well before this one.
    const int32_t length = int32_t(std::min(name.size(), MAX_NAME_BYTES * 4));
    int32_t shown = 0, i = 0;
    while (i < length && shown < MAX_SHOWN) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        // U8_NEXT gives a negative value for broken bytes, which have no category to look up.
        const uint32_t category = c < 0 ? 0 : U_GET_GC_MASK(c);
        // Format characters include those that reverse the direction of text, which could garble
        // the rest of the message.
        if (c < 0 || (category & (U_GC_CC_MASK | U_GC_CF_MASK | U_GC_ZL_MASK | U_GC_ZP_MASK)))
            out += '?';
        else
            out.append(name.substr(size_t(start), size_t(i - start)));
        ++shown;
    }
    // Any bytes left mean a cut; a name of exactly 80 characters gets no dots.
    if (i < int32_t(name.size())) out += "...";
    return out;
}

// profileFolder hashes this result, so a change to any step would give existing profiles other
// folders.
std::string profileKey(std::string_view name) {
    std::optional<std::u16string> wide = toUtf16(name);
    if (!wide) return {};
    // The canonical caseless form: decomposed, folded, composed again.
    std::u16string folded = transformed(
        normalized(*wide, false), [](const UChar* in, int32_t n, UChar* out, int32_t cap, UErrorCode* st) {
            // Full folding can lengthen the text: "ß" becomes "ss", so "Groß" and "GROSS" share a
            // key. The default option folds "I" to "i" whatever the user's language.
            return u_strFoldCase(out, cap, in, n, U_FOLD_CASE_DEFAULT, st);
        });
    // Composes again after folding: "ZOË" was split into E and its mark, folded to e and the mark,
    // and is joined here as "zoë".
    return toUtf8(normalized(folded, true));
}

}  // namespace mm
#endif
