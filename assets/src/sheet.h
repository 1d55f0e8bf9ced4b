// Contact sheets: every picture on a checkerboard, labelled with its path, for looking over
// the whole set at once.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace assetgen {

// Draws the pictures (freshly, or read from an existing tree when `fromDir` is given) onto
// sheets named like FILE-1.png, FILE-2.png... Returns the sheets written.
std::vector<std::filesystem::path> drawSheets(const std::filesystem::path& file,
                                              const std::optional<std::filesystem::path>& fromDir);

}  // namespace assetgen
