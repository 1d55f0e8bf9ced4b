#include "game/profile.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>

#include "engine/platform/file_write.h"
#include "engine/store/record_store.h"

namespace mm {

namespace fs = std::filesystem;

namespace {

// More bytes than 24 characters can take even decomposed: refused before any decoding.
constexpr size_t MAX_NAME_BYTES = 256;
constexpr const char* NAME_FILE = "name.txt";

std::optional<std::u16string> toUtf16(std::string_view s) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, s.data(), int32_t(s.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    std::u16string out(size_t(length), u'\0');
    status = U_ZERO_ERROR;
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
    return U_FAILURE(status) ? std::string() : out;
}

// Calls an ICU function that writes a UTF-16 result, growing the buffer once if needed.
template <typename F>
std::u16string transformed(const std::u16string& s, F f) {
    std::u16string out(s.size() * 3 + 8, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = f(reinterpret_cast<const UChar*>(s.data()), int32_t(s.size()),
                  reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(size_t(n), u'\0');
        status = U_ZERO_ERROR;
        n = f(reinterpret_cast<const UChar*>(s.data()), int32_t(s.size()),
              reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &status);
    }
    if (U_FAILURE(status)) return {};
    out.resize(size_t(n));
    return out;
}

std::u16string normalized(const std::u16string& s, bool composed) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* form = composed ? unorm2_getNFCInstance(&status) : unorm2_getNFDInstance(&status);
    if (U_FAILURE(status)) return {};
    return transformed(s, [form](const UChar* in, int32_t n, UChar* out, int32_t cap, UErrorCode* st) {
        return unorm2_normalize(form, in, n, out, cap, st);
    });
}

// The rule of earlier versions, whose folders carry the name itself.
bool isEarlierFolderName(std::string_view name) {
    if (name.empty() || name.size() > MAX_PROFILE_NAME || name.front() == ' ' || name.back() == ' ')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
    });
}

fs::path profilesDir(const fs::path& dataDir) {
    return (dataDir.empty() ? engine::RecordStore::defaultDataDir() : dataDir) / "profiles";
}

// The name kept in a profile's folder, or nothing.
std::optional<std::string> keptName(const fs::path& dir) {
    std::ifstream in(dir / NAME_FILE, std::ios::binary);
    if (!in) return std::nullopt;
    std::string line(MAX_NAME_BYTES, '\0');
    in.read(line.data(), std::streamsize(line.size()));
    line.resize(size_t(in.gcount()));
    line = line.substr(0, line.find('\n'));
    if (!isValidProfileName(line)) return std::nullopt;
    return line;
}

// An earlier version's folder of this profile: the name itself, or the same name in
// another case. Folders of this version (with their name inside) are never taken.
std::optional<fs::path> earlierFolder(const fs::path& dataDir, const std::string& profile) {
    const fs::path profiles = profilesDir(dataDir);
    const std::string key = profileKey(profile);
    std::optional<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(profiles, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (!isEarlierFolderName(name) || !it->is_directory(typeError)) continue;
        if (fs::exists(it->path() / NAME_FILE, typeError) || profileKey(name) != key) continue;
        if (name == profile) return it->path();
        if (!found || name < found->filename().string()) found = it->path();  // the same choice every run
    }
    return found;
}

}  // namespace

bool isValidProfileName(std::string_view name) {
    if (name.empty() || name.size() > MAX_NAME_BYTES) return false;
    std::optional<std::u16string> wide = toUtf16(name);
    if (!wide) return false;
    const std::u16string composed = normalized(*wide, true);
    const UChar* s = reinterpret_cast<const UChar*>(composed.data());
    const int32_t length = int32_t(composed.size());
    size_t count = 0;
    UChar32 previous = 0;
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(s, i, length, c);
        const uint32_t category = U_GET_GC_MASK(c);
        bool ok = false;
        if (c == ' ')
            ok = count > 0;
        else if (category & (U_GC_L_MASK | U_GC_N_MASK))
            ok = true;
        else if (category & U_GC_M_MASK)
            ok = count > 0 && previous != ' ';  // a vowel sign or an accent, on what it marks
        if (!ok || ++count > MAX_PROFILE_NAME) return false;
        previous = c;
    }
    return count > 0 && previous != ' ';
}

std::string profileNameRule() {
    return "a profile name is 1 to 24 letters or digits of any script, or spaces, with no space at either "
           "end";
}

std::string shownProfileName(std::string_view name) {
    constexpr int32_t MAX_SHOWN = 80;  // as every refused value is echoed
    std::string out;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(name.data());
    const int32_t length = int32_t(std::min(name.size(), MAX_NAME_BYTES * 4));
    int32_t shown = 0, i = 0;
    while (i < length && shown < MAX_SHOWN) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        const uint32_t category = c < 0 ? 0 : U_GET_GC_MASK(c);
        if (c < 0 || (category & (U_GC_CC_MASK | U_GC_CF_MASK | U_GC_ZL_MASK | U_GC_ZP_MASK)))
            out += '?';
        else
            out.append(name.substr(size_t(start), size_t(i - start)));
        ++shown;
    }
    if (i < int32_t(name.size())) out += "...";
    return out;
}

std::string profileKey(std::string_view name) {
    std::optional<std::u16string> wide = toUtf16(name);
    if (!wide) return {};
    // The canonical caseless form: decomposed, folded, composed again.
    std::u16string folded = transformed(
        normalized(*wide, false), [](const UChar* in, int32_t n, UChar* out, int32_t cap, UErrorCode* st) {
            return u_strFoldCase(out, cap, in, n, U_FOLD_CASE_DEFAULT, st);
        });
    return toUtf8(normalized(folded, true));
}

std::string profileFolder(std::string_view name) {
    // FNV-1a, 64 bits: stable across versions and machines, which the folder must be.
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : profileKey(name)) {
        h ^= c;
        h *= 1099511628211ull;
    }
    static const char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, h >>= 4) out[size_t(i)] = digits[h & 15];
    return out;
}

fs::path recordDir(const fs::path& dataDir, const std::string& profile) {
    if (profile.empty()) return dataDir.empty() ? engine::RecordStore::defaultDataDir() : dataDir;
    return profilesDir(dataDir) / profileFolder(profile);
}

fs::path existingProfileDir(const fs::path& dataDir, const std::string& profile) {
    const fs::path dir = recordDir(dataDir, profile);
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return dir;
    return earlierFolder(dataDir, profile).value_or(fs::path());
}

std::string prepareProfileDir(const fs::path& dataDir, const std::string& profile) {
    const fs::path dir = recordDir(dataDir, profile);
    std::error_code ec;
    std::string name = profile;
    if (!fs::is_directory(dir, ec)) {
        if (std::optional<fs::path> earlier = earlierFolder(dataDir, profile)) {
            // Renamed whole, so the records move at once or not at all.
            fs::rename(*earlier, dir, ec);
            if (ec)
                return "cannot move profile folder " + earlier->string() + " to " + dir.string() + ": " +
                       ec.message();
            name = earlier->filename().string();
        } else {
            fs::create_directories(dir, ec);
            if (ec) return "cannot make profile folder " + dir.string() + ": " + ec.message();
        }
    }
    if (keptName(dir)) return "";
    std::string why = engine::writeWholeFile(dir / NAME_FILE, name + "\n");
    return why.empty() ? "" : "cannot keep the profile's name in " + (dir / NAME_FILE).string() + ": " + why;
}

std::vector<std::string> profileNames(const fs::path& dataDir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(profilesDir(dataDir), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_directory(typeError)) continue;
        if (std::optional<std::string> kept = keptName(it->path()))
            names.push_back(*kept);
        else if (const std::string folder = it->path().filename().string(); isEarlierFolderName(folder))
            names.push_back(folder);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace mm
