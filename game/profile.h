// Profiles: each child's progress and history in a folder of its own under the data
// directory, DATA/profiles/NAME/, chosen with --profile NAME. Without a profile the records
// stay in DATA itself, as they always were.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace mm {

inline constexpr size_t MAX_PROFILE_NAME = 24;

// 1 to 24 of A-Z a-z 0-9 and spaces, with no space at either end: a name can never be a
// path ("/", ".."), a hidden file or a name that differs from another only by its spaces
// at the ends.
bool isValidProfileName(std::string_view name);
// The one-line reason a name is refused, for the command line.
std::string profileNameRule();

// Where the records of a run are: `dataDir` (the user's data directory when empty), or
// its profiles/NAME folder. The name must be valid.
std::filesystem::path recordDir(const std::filesystem::path& dataDir, const std::string& profile);

}  // namespace mm
