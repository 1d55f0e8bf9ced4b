#include "game/options.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>

#include "app/i18n.h"
#include "app/scene_names.h"
#include "engine/platform/log.h"
#include "engine/store/record_store.h"
#include "game/profile.h"

#ifndef MATHMEADOW_VERSION
#error "MATHMEADOW_VERSION is set by the build from the project's version"
#endif

namespace mm {

namespace {

// A whole number in [lo, hi], every character a digit: no sign, no space, no overflow.
std::optional<uint64_t> wholeNumber(std::string_view s, uint64_t lo, uint64_t hi) {
    // The test for an empty text comes first because front() on an empty view is undefined.
    if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
    uint64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Stopping before the end means a stray character: "12a" parses as 12 but p points at the "a",
    // so it is refused. Too many digits set ec.
    if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return std::nullopt;
    return v;
}

struct Option {
    const char* name;
    const char* metavar;  // nullptr: a switch without a value
    std::string help;
    // Takes the value (empty for a switch) into the options; returns an error or "".
    std::function<std::string(AppOptions&, const std::string&)> apply;
};

// The help text and the error message of --screen spell these limits out as words, so change all
// of them together.
constexpr int MIN_SIDE = 64, MAX_SIDE = 16384;

const std::vector<Option>& options() {
    static const std::vector<Option> table = {
        {"screen", "WxH", "window size in pixels, 64 to 16384 a side (default: fits the display, at most 1280x720)",
         [](AppOptions& o, const std::string& v) -> std::string {
             auto x = v.find_first_of("xX");
             std::optional<uint64_t> w, h;
             if (x != std::string::npos) {
                 w = wholeNumber(std::string_view(v).substr(0, x), MIN_SIDE, MAX_SIDE);
                 h = wholeNumber(std::string_view(v).substr(x + 1), MIN_SIDE, MAX_SIDE);
             }
             if (!w || !h)
                 return "bad --screen " + engine::quoted(v) +
                        ": expected WxH, e.g. 1024x768, 64 to 16384 a side";
             o.screenWidth = int(*w);
             o.screenHeight = int(*h);
             o.screenGiven = true;
             return "";
         }},
        {"fullscreen", nullptr, "start full screen (F11 or Alt+Enter toggles it)",
         [](AppOptions& o, const std::string&) -> std::string {
             o.fullscreen = true;
             return "";
         }},
        {"mute", nullptr, "no music and no sounds for the whole run",
         [](AppOptions& o, const std::string&) -> std::string {
             o.mute = true;
             return "";
         }},
        {"no-music", nullptr, "start with the menu's music switch off (default: music on)",
         [](AppOptions& o, const std::string&) -> std::string {
             o.noMusic = true;
             return "";
         }},
        {"calm", nullptr,
         "calm motion: no flying animals, no bobbing, the celebration still, the exercises' moves short",
         [](AppOptions& o, const std::string&) -> std::string {
             o.calm = true;
             return "";
         }},
        {"scan", nullptr,
         "one-switch scanning: the focus ring moves on by itself every 1.5 s and Space chooses",
         [](AppOptions& o, const std::string&) -> std::string {
             o.scan = true;
             return "";
         }},
        {"data-dir", "DIR", "where progress is kept (default below)",
         [](AppOptions& o, const std::string& v) -> std::string {
             if (v.empty()) return "--data-dir needs a directory";
             o.dataDir = v;
             return "";
         }},
        {"assets", "DIR", "the pictures and sounds (default: installed with the game, or made by the build)",
         [](AppOptions& o, const std::string& v) -> std::string {
             o.assetDir = v;
             return "";
         }},
        {"seed", "N", "seed the random source, for repeatable runs (default: seeded by the system)",
         [](AppOptions& o, const std::string& v) -> std::string {
             auto s = wholeNumber(v, 0, UINT64_MAX);
             if (!s) return "bad --seed " + engine::quoted(v) + ": expected a whole number";
             o.seed = *s;
             return "";
         }},
        {"environment", "simulator|device",
         "in the simulator the key \"b\" acts as the back key and the simulated adverts say what they do "
         "(default device)",
         [](AppOptions& o, const std::string& v) -> std::string {
             if (v != "simulator" && v != "device")
                 return "bad --environment " + engine::quoted(v) + ": expected simulator or device";
             o.environment = v;
             return "";
         }},
        {"language", "CODE",
         "the game's language: " + i18n::languageList() +
             " (default: from LANGUAGE, LC_ALL, LC_MESSAGES or LANG, else en)",
         [](AppOptions& o, const std::string& v) -> std::string {
             if (!i18n::match(v))
                 return "unknown language " + engine::quoted(v) + " for --language; the languages are: " +
                        i18n::languageList();
             o.language = v;
             return "";
         }},
        {"scene", "NAME", "open this scene first instead of the menu, e.g. scene_chooseLevel_comparison",
         [](AppOptions& o, const std::string& v) -> std::string {
             auto names = allSceneNames();
             if (std::find(names.begin(), names.end(), v) == names.end())
                 return "unknown scene " + engine::quoted(v) +
                        " for --scene; the scenes are: " + sceneNameList();
             o.firstScene = v;
             return "";
         }},
        {"renderer", "auto|gpu|software",
         "how the window is drawn: the GPU when there is one, else SDL's software path (default auto)",
         [](AppOptions& o, const std::string& v) -> std::string {
             auto r = engine::parseRendererRequest(v);
             if (!r) return "bad --renderer " + engine::quoted(v) + ": expected auto, gpu or software";
             o.renderer = *r;
             return "";
         }},
        {"headless", nullptr, "no window: draw the first frame and end, or run the control mode",
         [](AppOptions& o, const std::string&) -> std::string {
             o.headless = true;
             return "";
         }},
        {"control", nullptr, "with --headless: the automation interface on standard input and output",
         [](AppOptions& o, const std::string&) -> std::string {
             o.control = true;
             return "";
         }},
        {"echo-log", nullptr, "also print the game's trace lines (on standard error with --control)",
         [](AppOptions& o, const std::string&) -> std::string {
             o.echoLog = true;
             return "";
         }},
        {"profile", "NAME", "a child's own progress and history, kept in DATA/profiles/NAME (default: none)",
         [](AppOptions& o, const std::string& v) -> std::string {
             if (!isValidProfileName(v))
                 return "bad --profile \"" + shownProfileName(v) + "\": " + profileNameRule();
             o.profile = v;
             return "";
         }},
        {"report", nullptr, "print what was practised (levels, stars, time, facts to practise) and end",
         [](AppOptions& o, const std::string&) -> std::string {
             o.report = true;
             return "";
         }},
        {"forget-history", nullptr,
         "remove the exercise history (of --profile, if given); stars and levels stay, and end",
         [](AppOptions& o, const std::string&) -> std::string {
             o.forgetHistory = true;
             return "";
         }},
        {"html", "FILE", "with --report: write the report as one web page to FILE",
         [](AppOptions& o, const std::string& v) -> std::string {
             if (v.empty()) return "--html needs a file name";
             o.reportHtml = v;
             return "";
         }},
    };
    return table;
}

// The long forms return the same codes as the letters -h and -V. FIRST lies above every character
// code, so a table row can't be mistaken for those, for ':' or for '?'.
constexpr int HELP = 'h', VERSION = 'V', FIRST = 1000;

}  // namespace

// Expects the words after the program name. An option given twice keeps its later value, since
// each row simply overwrites its field.
ParsedArgs parseArgs(const std::vector<std::string>& args) {
    ParsedArgs r;
    const auto& table = options();
    std::vector<option> longs;
    for (size_t i = 0; i < table.size(); ++i)
        longs.push_back({table[i].name, table[i].metavar ? required_argument : no_argument, nullptr,
                         FIRST + int(i)});
    longs.push_back({"help", no_argument, nullptr, HELP});
    longs.push_back({"version", no_argument, nullptr, VERSION});
    // getopt_long finds the end of the list by this all-zero entry.
    longs.push_back({nullptr, 0, nullptr, 0});

    // getopt_long wants writable char pointers, so the words are copied. Pointers are taken only
    // after the last word is in, because a growing vector could move the strings.
    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    storage.push_back("mathmeadow");
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    auto fail = [&](std::string message) {
        r.action = ParsedArgs::Action::Error;
        r.error = std::move(message);
        return r;
    };

    // "+": stop at the first word that is not an option (it is refused below); ":": report
    // a missing value apart from an unknown option. optind 0 starts the scan afresh.
    opterr = 0;
    optind = 0;
    // Leaves out the closing null: for the single word "--mute", argv has three entries and argc
    // is 2.
    int argc = int(argv.size()) - 1;
    for (;;) {
        int index = -1;
        int c = getopt_long(argc, argv.data(), "+:hV", longs.data(), &index);
        if (c == -1) break;
        // After an error such as a missing value at the end, optind has passed the option, so the
        // word before it is the one to name.
        std::string word = optind - 1 < argc ? argv[optind - 1] : "";
        // Help and version end the parse at once: "--help --bogus" shows the help, while "--bogus
        // --help" is an error.
        if (c == HELP) {
            r.action = ParsedArgs::Action::Help;
            return r;
        }
        if (c == VERSION) {
            r.action = ParsedArgs::Action::Version;
            return r;
        }
        if (c == ':') {
            std::string name = word.substr(0, word.find('='));
            for (auto& o : table)
                if (name == std::string("--") + o.name) return fail(name + " needs a value: " + o.metavar);
            // Reached when the name is not in the table as written, for example a shortened
            // "--see", which getopt_long accepts for --seed.
            return fail(engine::quoted(name) + " needs a value");
        }
        // getopt_long also gives '?' for a value on a switch, as in "--mute=1".
        if (c == '?') return fail("unknown argument " + engine::quoted(word));
        // The other codes have returned by now, so this is a row: 1000 is the first one, --screen,
        // and 1001 is --fullscreen.
        const Option& o = table[size_t(c - FIRST)];
        // optarg is null for a switch, and a std::string can't be made from null.
        std::string error = o.apply(r.options, optarg ? optarg : "");
        if (!error.empty()) return fail(error);
    }
    // Words left over are those from the first non-option on, or those after a "--".
    if (optind < argc) return fail("unknown argument " + engine::quoted(argv[optind]));
    // These checks wait for the end of the loop so that "--control --headless" is as good as the
    // reverse.
    if (r.options.control && !r.options.headless) return fail("--control needs --headless");
    if (!r.options.reportHtml.empty() && !r.options.report) return fail("--html needs --report");
    if (r.options.forgetHistory && r.options.report) return fail("--forget-history and --report are two runs");
    return r;
}

std::string helpText() {
    std::ostringstream s;
    s << "usage: mathmeadow [OPTION]...\n"
         "An arithmetic-practice game for children of about 4 to 8.\n\n"
         "Options (--opt VALUE and --opt=VALUE both work):\n";
    // Option on the left, its meaning wrapped to fit an 80-column terminal on the right.
    constexpr size_t INDENT = 28, WIDTH = 79;
    auto line = [&](const std::string& left, const std::string& help) {
        s << "  " << left;
        if (left.size() < INDENT - 2)
            s << std::string(INDENT - 2 - left.size(), ' ');
        else
            s << "\n" << std::string(INDENT, ' ');
        size_t col = INDENT;
        std::istringstream words(help);
        bool first = true;
        for (std::string w; words >> w; first = false) {
            if (!first && col + 1 + w.size() > WIDTH) {
                s << "\n" << std::string(INDENT, ' ');
                col = INDENT;
            } else if (!first) {
                s << ' ';
                ++col;
            }
            s << w;
            col += w.size();
        }
        s << "\n";
    };
    for (auto& o : options()) line(std::string("--") + o.name + (o.metavar ? std::string(" ") + o.metavar : ""), o.help);
    line("-h, --help", "print this help and end");
    line("-V, --version", "print the version and end");
    s << "\nKeys:\n";
    line("Arrows, Tab", "move the focus ring over what can be chosen");
    line("Enter, Space", "choose what the ring shows, as a tap would");
    line("Escape", "one step back; on the menu it quits");
    line("F11, Alt+Enter", "full screen on and off");
    s << "\nProgress is kept in " << engine::RecordStore::defaultDataDir().string()
      << "\n(that is $XDG_DATA_HOME/mathmeadow, or ~/.local/share/mathmeadow),\nunless --data-dir says otherwise.\n";
    return s.str();
}

// The pieces are joined by the compiler, so MATHMEADOW_VERSION must be defined as a quoted string.
std::string versionText() { return "mathmeadow " MATHMEADOW_VERSION "\n"; }

}  // namespace mm
