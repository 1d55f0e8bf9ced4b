/*
 * Maps a profile name to its folder on disk, and finds, creates and lists such folders. The folder
 * name is a hash of profileKey(name), so spellings with the same key share one folder, and
 * name.txt inside holds the readable name. Folders that carry the plain name are still recognised:
 * existingProfileDir only finds them, while prepareProfileDir renames them to the hashed form.
 * File system calls here mostly take an error_code, so a missing directory reads as "no profile"
 * rather than throwing.
 */
#include "game/profile.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>

#include "engine/platform/file_write.h"
#include "engine/store/record_store.h"

namespace mm {

namespace fs = std::filesystem;

namespace {

constexpr size_t MAX_NAME_BYTES = MAX_PROFILE_NAME_BYTES;
constexpr const char* NAME_FILE = "name.txt";

// The rule of earlier versions, whose folders carry the name itself.
bool isEarlierFolderName(std::string_view name) {
    // The limit counts bytes, which equal characters here because only ASCII passes below.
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
    // Reads at most the longest valid name, however large the file is. gcount then gives the real
    // length, also when the file is shorter and the read reports failure.
    std::string line(MAX_NAME_BYTES, '\0');
    in.read(line.data(), std::streamsize(line.size()));
    line.resize(size_t(in.gcount()));
    line = line.substr(0, line.find('\n'));
    // The file may have been edited by hand, so its content must pass the same rule as a typed
    // name.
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
    // If the profiles directory does not exist, the iterator sets ec and the loop is skipped.
    for (fs::directory_iterator it(profiles, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (!isEarlierFolderName(name) || !it->is_directory(typeError)) continue;
        // A hashed folder is 16 hex digits and so passes the name test above; the name file is
        // what tells it apart.
        if (fs::exists(it->path() / NAME_FILE, typeError) || profileKey(name) != key) continue;
        // An exact match wins at once. Otherwise, for "anna" with both "ANNA" and "Anna" present,
        // "ANNA" is taken as the smaller in byte order.
        if (name == profile) return it->path();
        if (!found || name < found->filename().string()) found = it->path();  // the same choice every run
    }
    return found;
}

}  // namespace

std::string profileNameRule() {
    return "a profile name is 1 to 24 letters or digits of any script, or spaces, with no space at either "
           "end";
}

std::string profileFolder(std::string_view name) {
    // FNV-1a, 64 bits: stable across versions and machines, which the folder must be.
    uint64_t h = 14695981039346656037ull;
    // Unsigned bytes matter: a signed char above 127 would spread its sign into the upper bits and
    // give another hash.
    for (unsigned char c : profileKey(name)) {
        h ^= c;
        h *= 1099511628211ull;
    }
    static const char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    // Fills from the right, lowest four bits last, so small hashes keep their leading zeros and
    // the length stays 16.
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
    // The hashed folder comes first; a plain-named one counts only when there is none.
    if (fs::is_directory(dir, ec)) return dir;
    return earlierFolder(dataDir, profile).value_or(fs::path());
}

std::string prepareProfileDir(const fs::path& dataDir, const std::string& profile) {
    const fs::path dir = recordDir(dataDir, profile);
    std::error_code ec;
    std::string name = profile;
    // Only a missing hashed folder leads to a move or a new folder, so existing records are not
    // replaced.
    if (!fs::is_directory(dir, ec)) {
        if (std::optional<fs::path> earlier = earlierFolder(dataDir, profile)) {
            // Renamed whole, so the records move at once or not at all.
            fs::rename(*earlier, dir, ec);
            if (ec)
                return "cannot move profile folder " + earlier->string() + " to " + dir.string() + ": " +
                       ec.message();
            // Keeps the old folder's spelling: a run with "anna" that moves the folder "Anna"
            // writes "Anna".
            name = earlier->filename().string();
        } else {
            fs::create_directories(dir, ec);
            if (ec) return "cannot make profile folder " + dir.string() + ": " + ec.message();
        }
    }
    // A valid name already there is left alone. A missing one is written on the next run too, for
    // example if a run ended between the rename and the write.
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
    // Directory order is unspecified. The sort is by bytes, so "Zoe" comes before "anna".
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace mm
