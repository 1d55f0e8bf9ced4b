#include "app/i18n.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <sstream>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "app/mo_catalog.h"
#else
#include <libintl.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#endif

#include "engine/display/resources.h"

#ifndef MATHMEADOW_LANGUAGES
#error "MATHMEADOW_LANGUAGES is set by the build from po/LINGUAS"
#endif

namespace mm {

namespace {

constexpr const char* DOMAIN = "mathmeadow";

std::string gCurrent = "en";
bool gActive = false;  // a catalogue is in use (never for English)
#ifdef __EMSCRIPTEN__
// The browser's C library fails inside its own catalogue lookup: there the game reads the
// catalogue itself.
const i18n::MoCatalog* gCatalog = nullptr;
#endif

// The one "%d" of a translated text replaced by the number; a text without one is kept whole.
std::string withNumber(const char* text, long n) {
    std::string s = text;
    auto at = s.find("%d");
    if (at != std::string::npos) s.replace(at, 2, std::to_string(n));
    return s;
}

#ifdef __EMSCRIPTEN__
// The browser's own calendar in the language: the skeleton's fields ("yMMMdHHmmz"), ordered
// and worded as the language writes them, in the parent's time zone, with Western digits.
// The page is JavaScript: clang-format would break its operators.
// clang-format off
EM_JS(int, mm_local_date, (double ms, const char* lang, const char* skeleton, char* out, int size), {
    const s = UTF8ToString(skeleton);
    const o = { numberingSystem: "latn" };
    if (s.includes("y")) o.year = "numeric";
    if (s.includes("MMM")) o.month = "short";
    if (s.includes("d")) o.day = "numeric";
    if (s.includes("EEE")) o.weekday = "short";
    if (s.includes("HH")) { o.hour = "2-digit"; o.hourCycle = "h23"; }
    if (s.includes("mm")) o.minute = "2-digit";
    if (s.includes("z")) o.timeZoneName = "short";
    try {
        stringToUTF8(new Intl.DateTimeFormat(UTF8ToString(lang), o).format(new Date(ms)), out, size);
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on
#endif

}  // namespace

const char* tr(const char* msgid) {
    if (!gActive || !msgid || !*msgid) return msgid;
#ifdef __EMSCRIPTEN__
    return gCatalog->gettext(msgid);
#else
    return dgettext(DOMAIN, msgid);
#endif
}

std::string trn(const char* one, const char* many, long n) {
    const auto count = static_cast<unsigned long>(n < 0 ? -n : n);
#ifdef __EMSCRIPTEN__
    const char* text = gActive ? gCatalog->ngettext(one, many, count) : (n == 1 ? one : many);
#else
    const char* text = gActive ? dngettext(DOMAIN, one, many, count) : (n == 1 ? one : many);
#endif
    return withNumber(text, n);
}

std::string trf(const char* format, long n) { return withNumber(tr(format), n); }

namespace i18n {

const std::vector<std::string>& languages() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> l{"en"};
        std::istringstream words(MATHMEADOW_LANGUAGES);
        for (std::string w; words >> w;)
            if (w != "en") l.push_back(w);
        return l;
    }();
    return list;
}

std::string languageList() {
    std::string s;
    for (const auto& l : languages()) s += (s.empty() ? "" : ", ") + l;
    return s;
}

std::optional<std::string> match(std::string_view tag) {
    // "ll_CC.codeset@modifier" or "ll-CC": the language and the region, nothing else.
    tag = tag.substr(0, tag.find_first_of(".@"));
    std::string lang(tag.substr(0, tag.find_first_of("_-")));
    std::string region = lang.size() < tag.size() ? std::string(tag.substr(lang.size() + 1)) : "";
    for (auto& c : lang) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (auto& c : region) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (lang.empty() || lang == "c" || lang == "posix") return std::nullopt;
    const auto& all = languages();
    const std::string full = region.empty() ? lang : lang + "_" + region;
    for (const auto& l : all)
        if (l == full) return l;
    // Chinese of Taiwan, Hong Kong and Macau is written in the traditional characters.
    if (lang == "zh" && (region == "TW" || region == "HK" || region == "MO" || region == "HANT")) return std::nullopt;
    for (const auto& l : all)
        if (l == lang || l.rfind(lang + "_", 0) == 0) return l;
    return std::nullopt;
}

Choice choose(const std::string& option, const std::function<const char*(const char*)>& getenv) {
    if (!option.empty()) {
        if (auto m = match(option)) return {*m, "--language"};
    }
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = getenv(name);
        if (!v || !*v) continue;
        std::string value = v;
        if (std::string_view(name) == "LANGUAGE") {
            std::istringstream parts(value);
            for (std::string p; std::getline(parts, p, ':');)
                if (auto m = match(p)) return {*m, name};
            continue;
        }
        if (auto m = match(value)) return {*m, name};
        // The first of LC_ALL, LC_MESSAGES and LANG that is set is the locale the messages
        // follow: "C" there is English, whatever comes below it.
        return {"en", name};
    }
    return {"en", "default"};
}

bool use(const std::string& code, const std::filesystem::path& localeDir) {
    gActive = false;
    gCurrent = "en";
    if (code == "en") return true;
    const auto file = localeDir / code / "LC_MESSAGES" / (std::string(DOMAIN) + ".mo");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
#ifdef __EMSCRIPTEN__
    // Kept for good once read, as the C library keeps its own: the texts handed out point into them.
    static std::map<std::string, std::unique_ptr<i18n::MoCatalog>> read;
    auto& catalogue = read[file.string()];
    if (!catalogue)
        if (auto c = i18n::MoCatalog::fromFile(file)) catalogue = std::make_unique<i18n::MoCatalog>(std::move(*c));
    if (!catalogue) return false;
    gCatalog = catalogue.get();
#else
    bindtextdomain(DOMAIN, localeDir.c_str());
    bind_textdomain_codeset(DOMAIN, "UTF-8");
    // The catalogue is picked by LANGUAGE, which gettext reads only when the messages' locale
    // is not plain "C"; C.UTF-8 is always there, whichever locales the system has.
    setenv("LANGUAGE", code.c_str(), 1);
    if (!std::setlocale(LC_MESSAGES, "C.UTF-8")) std::setlocale(LC_MESSAGES, "");
    // The system's own messages (a sound card's error) follow LANGUAGE too: in UTF-8, not
    // spelt out in ASCII.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    // Setting the text domain (even to itself) is how gettext is told that LANGUAGE changed.
    textdomain(textdomain(nullptr));
#endif
    gActive = true;
    gCurrent = code;
    return true;
}

const std::string& current() { return gCurrent; }

void useFaces(const std::filesystem::path& assetRoot) {
    const std::string face = tr("Andika");
    if (face == "Andika") {
        engine::setFontFiles({}, {});
        return;
    }
    std::string stem;
    for (char c : face)
        if (c != ' ') stem += c;
    engine::setFontFiles(assetRoot / "fonts" / (stem + "-Regular.otf"), assetRoot / "fonts" / (stem + "-Bold.otf"));
}

std::string htmlLanguage() {
    std::string s = gCurrent;
    for (auto& c : s)
        if (c == '_') c = '-';
    return s;
}

std::string localDate(std::int64_t seconds, const char* strftimeFormat) {
    // The fields of each format the report writes, as a skeleton the language orders itself.
    const std::string f = strftimeFormat;
    const char* skeleton = f == "%Y-%m-%d %H:%M %Z" ? "yMMMdHHmmz"
                           : f == "%Y-%m-%d %H:%M"  ? "yMMMdHHmm"
                           : f == "%a %d %b"        ? "EEEdMMM"
                           : f == "%a"              ? "EEE"
                           : f == "%d %b"           ? "dMMM"
                                                    : nullptr;
#ifndef __EMSCRIPTEN__
    if (skeleton) {
        UErrorCode status = U_ZERO_ERROR;
        // "@numbers=latn": Western digits whatever the language's own.
        const icu::Locale locale((gCurrent + "@numbers=latn").c_str());
        std::unique_ptr<icu::DateTimePatternGenerator> gen(icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_SUCCESS(status)) {
            const icu::UnicodeString pattern = gen->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
            icu::SimpleDateFormat format(pattern, locale, status);
            if (U_SUCCESS(status)) {
                icu::UnicodeString out;
                format.format(static_cast<UDate>(seconds) * 1000.0, out);
                std::string text;
                out.toUTF8String(text);
                return text;
            }
        }
    }
#else
    if (char text[128]; skeleton && mm_local_date(double(seconds) * 1000.0, htmlLanguage().c_str(), skeleton, text, int(sizeof text)))
        return text;
#endif
    std::time_t t = std::time_t(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[64];
    std::strftime(buf, sizeof buf, strftimeFormat, &local);
    return buf;
}

std::string localFile(const std::string& path) {
    if (!gActive) return path;
    const auto slash = path.find('/');
    if (slash == std::string::npos) return path;
    std::string local = path.substr(0, slash + 1) + "l10n/" + gCurrent + "/" + path.substr(slash + 1);
    std::error_code ec;
    return std::filesystem::exists(engine::Resources::current().root() / local, ec) ? local : path;
}

std::filesystem::path findLocaleDir(const std::filesystem::path& exeDir) {
#ifdef __EMSCRIPTEN__
    // Where the page's data puts them.
    (void)exeDir;
    return "/locale";
#endif
    std::error_code ec;
#ifdef MATHMEADOW_INSTALLED_LOCALE
    if (!exeDir.empty()) {
        auto installed = (exeDir / MATHMEADOW_INSTALLED_LOCALE).lexically_normal();
        if (std::filesystem::is_regular_file(installed / languages().back() / "LC_MESSAGES" / (std::string(DOMAIN) + ".mo"), ec))
            return installed;
    }
#endif
#ifdef MATHMEADOW_BUILD_LOCALE
    return MATHMEADOW_BUILD_LOCALE;
#else
    return exeDir / "locale";
#endif
}

}  // namespace i18n
}  // namespace mm
