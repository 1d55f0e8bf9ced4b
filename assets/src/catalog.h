// The inventory: every file the generator makes, where it goes, and how it is made.
#pragma once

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

struct SoundEntry {
    std::string path;  // e.g. "audio/pop.mp3"
    int kbps;
    std::function<Samples()> make;
};

const std::vector<PictureEntry>& pictureCatalog();
const std::vector<SoundEntry>& soundCatalog();
// All paths, pictures first, in catalog order.
std::vector<std::string> allPaths();

}  // namespace assetgen
