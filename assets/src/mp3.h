// MP3 encoding through libmp3lame: 44.1 kHz mono, with an info frame that carries the
// encoder delay and padding, so players that honour it loop without a gap.
#pragma once

#include <cstdint>
#include <vector>

#include "synth.h"

namespace assetgen {

std::vector<std::uint8_t> encodeMp3(const Samples& samples, int kbps);

}  // namespace assetgen
