// Writing a whole file so that it is either complete or not there: a temporary file beside
// the target, every write checked, then renamed over it. Used for files a person asked for
// (screenshots), where a half-written file reported as done is worse than none.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// Writes `bytes` to `target`. Returns an empty string on success, else the cause (naming
// the step that failed); on failure no partial file is left, and an existing target that
// is not a regular file (a FIFO, a device) is refused untouched.
std::string writeWholeFile(const std::filesystem::path& target, std::string_view bytes);

}  // namespace engine
