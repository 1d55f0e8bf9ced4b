// Spoken praise through the espeak-ng library: a friendly, slower, higher voice.
#pragma once

#include <string>
#include <vector>

#include "synth.h"

namespace assetgen {

// Speaks a phrase of the book at 44.1 kHz, trimmed of silence and normalised. Thread-safe.
//
// The engine carries state from one phrase into the next, so a phrase sounds a little
// different depending on what was spoken before it. To give the same bytes whatever order the
// worker threads ask in, the first request speaks the whole book, in book order, and keeps it.
Samples speakFromBook(const std::string& voice, const std::vector<std::string>& book, const std::string& phrase);

}  // namespace assetgen
