// Spoken praise through the espeak-ng library: a friendly, slower, higher voice.
#pragma once

#include <string>

#include "synth.h"

namespace assetgen {

// Speaks the phrase at 44.1 kHz, trimmed of silence and normalised. Thread-safe: the speech
// engine is global, so calls are serialised.
Samples speak(const std::string& phrase);

}  // namespace assetgen
