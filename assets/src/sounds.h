// Every sound of the game. Each function returns a finished mono buffer at 44.1 kHz,
// normalised with headroom for the MP3 encoder.
#pragma once

#include <string>
#include <vector>

#include "synth.h"

namespace assetgen {

Samples makeClick();
Samples makePop();
Samples makeWrong();
Samples makePageTurn();
Samples makeApplause();
Samples makeFanfare();
Samples makeChime(int index);  // 1..7, all different
// Every phrase the game speaks; makePraise takes one of these.
const std::vector<std::string>& praisePhrases();
// The phrase (English, one of praisePhrases()) in `lang`, by that language's voice.
Samples makePraise(const std::string& lang, const std::string& phrase);
// Speaks every phrase (of English, and of every language when asked) and keeps it, so that the
// worker threads only read it: the synthesiser's noise comes from a random sequence that the
// picture drawing on other threads draws from too. Called before the workers start.
void speakPraiseAhead(bool languagesToo);
Samples makeMusic();  // a seamless loop

}  // namespace assetgen
