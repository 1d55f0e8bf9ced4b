#include "game/profile.h"

#include "engine/store/record_store.h"

namespace mm {

bool isValidProfileName(std::string_view name) {
    if (name.empty() || name.size() > MAX_PROFILE_NAME || name.front() == ' ' || name.back() == ' ')
        return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
        if (!ok) return false;
    }
    return true;
}

std::string profileNameRule() {
    return "a profile name is 1 to 24 letters (A to Z), digits or spaces, with no space at either end";
}

std::filesystem::path recordDir(const std::filesystem::path& dataDir, const std::string& profile) {
    std::filesystem::path base = dataDir.empty() ? engine::RecordStore::defaultDataDir() : dataDir;
    if (profile.empty()) return base;
    return base / "profiles" / profile;
}

}  // namespace mm
