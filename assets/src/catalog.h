// The inventory: every file the generator makes, where it goes, and how it is made.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "canvas.h"
#include "synth.h"

namespace assetgen {

struct PictureEntry {
    std::string path;  // relative to the asset root, e.g. "images/heart.png"
    int width;         // natural size
    int height;
    std::function<Surface()> draw;
};

// A file written as it is made (not a picture to check and encode), e.g. "images/icon/scalable.svg".
struct FileEntry {
    std::string path;
    std::function<std::vector<std::uint8_t>()> make;
};

struct SoundEntry {
    std::string path;  // e.g. "audio/pop.mp3"
    int kbps;
    std::function<Samples()> make;
};

// The smaller sizes a picture is also stored at, so that the game decodes no more pixels
// than it draws: a half of the natural size, each side rounded up, as "NAME.half.png"
// beside "NAME.png" (the game picks the smallest at or above the size it draws). None
// below 48 pixels a side, none for the icons, which have their own sizes, and none for the
// number pictures and the smilies.
struct StoredSize {
    std::string path;
    int width;
    int height;
};
std::vector<StoredSize> storedSizes(const PictureEntry& entry);

const std::vector<PictureEntry>& pictureCatalog();
const std::vector<FileEntry>& fileCatalog();
const std::vector<SoundEntry>& soundCatalog();
// All paths, pictures first (each followed by its smaller stored sizes), then the other
// files, in catalog order.
std::vector<std::string> allPaths();

// The other languages' files (under images/l10n/ and audio/l10n/), a tree and list of their own.
const std::vector<PictureEntry>& languagePictureCatalog();
const std::vector<SoundEntry>& languageSoundCatalog();
std::vector<std::string> languagePaths();

}  // namespace assetgen
