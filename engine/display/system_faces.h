// The faces installed on the system, for letters the game's own faces lack (a child's name
// in any script).
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

struct FaceFile {
    std::filesystem::path path;
    long index = 0;  // which face of a collection (.ttc)
};

// A scalable face of the system that has every one of `letters`, the one the system's font
// settings rank first for sans-serif text of that weight; nullopt when no face has them
// all, and always in the browser, where there is no system to ask.
std::optional<FaceFile> systemFaceFor(const std::u32string& letters, bool bold);

// The letters of UTF-8 text; a byte that begins no letter is taken as U+FFFD.
std::u32string lettersOf(const std::string& utf8);

}  // namespace engine
