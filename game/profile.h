// Profiles: each child's progress and history in a folder of its own under the data
// directory, chosen with --profile NAME. Without a profile the records stay in DATA itself,
// as they always were.
//
// A name is a child's name as the family writes it, in any script. Its folder is named by
// a hash of the name's caseless, normalised form (DATA/profiles/<16 hex digits>/), which
// every file system takes and which can never be a path; the name itself, as first typed,
// is kept inside (name.txt) for the report and the list of profiles.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mm {

inline constexpr size_t MAX_PROFILE_NAME = 24;  // characters (code points once composed)
// More bytes than 24 characters can take even decomposed: refused before any decoding.
inline constexpr size_t MAX_PROFILE_NAME_BYTES = 256;

// 1 to 24 characters of valid UTF-8, each a letter, a mark on a letter or digit (as many
// scripts need), a digit or number of any script, or a space; no space at either end.
bool isValidProfileName(std::string_view name);
// The one-line reason a name is refused, for the command line.
std::string profileNameRule();
// A refused name as a terminal can show it: at most 80 characters, control characters and
// broken UTF-8 as "?".
std::string shownProfileName(std::string_view name);

// The form under which names are the same profile: composed (NFC) and case-folded, so that
// "Zoë" typed with a composed or a combining diaeresis, "ZOË" and "zoë" are one child.
std::string profileKey(std::string_view name);
// The folder name of a valid name's profile: 16 hex digits of the key's hash.
std::string profileFolder(std::string_view name);

// Where the records of a run are: `dataDir` (the user's data directory when empty), or the
// profile's folder there. The name must be valid. Changes nothing on disk.
std::filesystem::path recordDir(const std::filesystem::path& dataDir, const std::string& profile);
// The folder of an existing profile, found without changing anything: the hashed folder,
// or a folder of an earlier version named as the name itself (letters A to Z, digits and
// spaces). Empty when the profile does not exist.
std::filesystem::path existingProfileDir(const std::filesystem::path& dataDir, const std::string& profile);
// Makes the profile's folder ready for a run: moves a folder of an earlier version into
// place (nothing is lost) and keeps the name inside. Returns "" or the cause of a failure.
std::string prepareProfileDir(const std::filesystem::path& dataDir, const std::string& profile);
// The names of the profiles in `dataDir`, as kept in their folders, sorted.
std::vector<std::string> profileNames(const std::filesystem::path& dataDir);

}  // namespace mm
