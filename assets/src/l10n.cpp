#include "l10n.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <map>
#include <sstream>
#include <utility>

#ifndef MATHMEADOW_LANGUAGES
#error "MATHMEADOW_LANGUAGES and MATHMEADOW_LOCALE_DIR are set by the build"
#endif

namespace assetgen {

namespace {

// Every text the generator draws or speaks, so that all are read before the drawing starts.
const char* const kTexts[] = {
    // TRANSLATORS: the font family the game's texts are drawn in. Keep "Andika" for Latin
    // and Cyrillic letters; "Noto Sans CJK SC" for Chinese.
    N_("Andika"),
    // TRANSLATORS: the espeak-ng voice that speaks the praise in this language (a voice of
    // `espeak-ng --voices`, "+f3" for its lighter variant). Keep "en-us+f3" when the
    // language has no voice that sounds good: the praise is then spoken in English.
    N_("en-us+f3"),
    N_("Counting"), N_("Missing Number"), N_("Addition"), N_("Subtraction"), N_("Multiplication"),
    N_("Division"),
    N_("Good job!"), N_("Great!"), N_("Very good!"), N_("You did it!"),
};

using Table = std::map<std::pair<std::string, std::string>, std::string>;

Table readAll() {
    Table t;
    bindtextdomain("mathmeadow", MATHMEADOW_LOCALE_DIR);
    bind_textdomain_codeset("mathmeadow", "UTF-8");
    for (const auto& lang : languages()) {
        // gettext picks the catalogue by LANGUAGE once the messages' locale is not plain "C";
        // setting the locale after LANGUAGE drops what it had looked up for the last one.
        setenv("LANGUAGE", lang.c_str(), 1);
        std::setlocale(LC_MESSAGES, "C.UTF-8");
        textdomain(textdomain(nullptr));  // tells gettext that LANGUAGE changed
        for (const char* text : kTexts) t[{lang, text}] = dgettext("mathmeadow", text);
    }
    unsetenv("LANGUAGE");
    std::setlocale(LC_MESSAGES, "C");
    return t;
}

}  // namespace

const std::vector<std::string>& languages() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> l;
        std::istringstream words(MATHMEADOW_LANGUAGES);
        for (std::string w; words >> w;) l.push_back(w);
        return l;
    }();
    return list;
}

const Table& table() {
    static const Table t = readAll();
    return t;
}

void readCatalogues() { table(); }

std::string translate(const std::string& lang, const char* msgid) {
    if (lang == "en") return msgid;
    auto it = table().find({lang, msgid});
    return it == table().end() ? std::string(msgid) : it->second;
}

std::string languageFolder(const std::string& lang) { return lang == "en" ? "" : "l10n/" + lang + "/"; }

}  // namespace assetgen
