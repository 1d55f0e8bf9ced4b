// The generator's texts in every language of po/LINGUAS, read from the build's compiled
// catalogues: the menu's labels and the praise words are drawn and spoken once per language.
#pragma once
#include <string>
#include <vector>

namespace assetgen {

// Marks a text for the catalogues (scripts/update-po finds it); translate() looks it up.
#define N_(text) text

// The languages besides English, as po/LINGUAS lists them.
const std::vector<std::string>& languages();

// Reads every text of every language; start-up calls it before any drawing thread runs,
// since reading switches the process's LANGUAGE.
void readCatalogues();
// `msgid` in `lang` ("en": itself; a text without a translation: itself too).
std::string translate(const std::string& lang, const char* msgid);

// Where a language's own files go under the tree: "" for English, "l10n/CODE/" for the others.
std::string languageFolder(const std::string& lang);

}  // namespace assetgen
