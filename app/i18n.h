// The game in the child's language: GNU gettext catalogues (po/), one per language, chosen
// once at start from --language or the usual environment. English is the source text: with
// no catalogue in use every call below gives back exactly the text it was given.
#pragma once
#include <filesystem>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mm {

// Marks a text for the catalogues where it is kept untranslated (a table) and translated later.
#define N_(text) text

// The text in the language in use.
const char* tr(const char* msgid);
// A text with one number: the plural form the language wants for `n`, its "%d" replaced by n.
std::string trn(const char* one, const char* many, long n);
// A text with one number in it ("Level %d"): translated, then its "%d" replaced by n.
std::string trf(const char* format, long n);

namespace i18n {

// "en" first, then the languages with a catalogue, as po/LINGUAS lists them.
const std::vector<std::string>& languages();
// "en, es, fr, ..." for messages.
std::string languageList();

// A locale name or language tag ("de_DE.UTF-8", "pt-BR", "zh_CN", "fr") as one of
// languages(): the exact code, else its language alone ("pt" to "pt_BR", "zh" to "zh_CN"
// when the region is not one written in another script). Nothing for "C", "POSIX" and
// languages without a catalogue.
std::optional<std::string> match(std::string_view tag);

struct Choice {
    std::string code;  // one of languages()
    std::string from;  // "--language", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" or "default"
};
// The option when given (it is checked by the option parser), else the first of LANGUAGE (a
// colon-separated list), LC_ALL, LC_MESSAGES and LANG that names a language we have, else English.
Choice choose(const std::string& option,
              const std::function<const char*(const char*)>& getenv = [](const char* n) { return std::getenv(n); });

// Uses `code`'s catalogue from localeDir/CODE/LC_MESSAGES/mathmeadow.mo from now on ("en":
// none). False, and English, when the catalogue cannot be read.
bool use(const std::string& code, const std::filesystem::path& localeDir);
// The code in use ("en" until use() is called).
const std::string& current();

// The faces the texts are drawn in: the rounded one, or for a script it lacks the face the
// catalogue names in its translation of "Andika", cut by the build to the catalogues'
// letters (assetRoot/fonts/STEM-Regular.otf and -Bold.otf, STEM the name without spaces).
void useFaces(const std::filesystem::path& assetRoot);

// A picture or sound with words in it ("images/text-addition.png") in the language in use:
// FOLDER/l10n/CODE/NAME when the asset tree has it, else the path itself (English).
std::string localFile(const std::string& path);

// A moment in the parent's time zone as the language writes dates, for the strftime format
// the English text uses ("%a %d %b", "%Y-%m-%d %H:%M", ...): the same fields in the
// language's own order and words, with Western digits.
std::string localDate(std::int64_t seconds, const char* strftimeFormat);
// The language in use as an HTML lang attribute: "en", "pt-BR", "zh-CN".
std::string htmlLanguage();

// Where the catalogues are: next to an installed game's tree, else the build's own.
std::filesystem::path findLocaleDir(const std::filesystem::path& exeDir);

}  // namespace i18n
}  // namespace mm
