// Runs the catalog: makes every file, in parallel, into an asset tree.
#pragma once

#include <filesystem>
#include <string>

#include "catalog.h"

namespace assetgen {

// Name of the list of generated paths, written last into the tree; the build uses it as the
// stamp of a complete tree and the tests read it where the generator is not built.
inline constexpr const char* kListFile = "assets.list";

// Draws a picture and checks that it has its natural size (throws otherwise).
Surface renderPicture(const PictureEntry& entry);

// Generates the whole tree. Output does not depend on the thread count or on timing.
// Returns true when every file was made; failures are reported on stderr.
bool generateAll(const std::filesystem::path& outDir, unsigned threads);

// The list of the other languages' files, written last as kListFile is.
inline constexpr const char* kLanguageListFile = "l10n.list";
// The other languages' files into the same tree (the folders l10n/ under images/ and audio/).
bool generateLanguages(const std::filesystem::path& outDir, unsigned threads);

}  // namespace assetgen
