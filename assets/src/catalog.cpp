#include "catalog.h"

#include <cctype>
#include <string>

#include "emoji.h"
#include "l10n.h"
#include "pictures.h"
#include "sounds.h"

namespace assetgen {

namespace {

struct ModeFiles {
    Mode mode;
    const char* slug;  // as in the file names
};
constexpr ModeFiles kModes[] = {
    {Mode::Counting, "counting"},
    {Mode::MissingNumber, "missing-number"},
    {Mode::Addition, "addition"},
    {Mode::Subtraction, "subtraction"},
    {Mode::Multiplication, "multiplication"},
    {Mode::Division, "division"},
};

std::vector<PictureEntry> buildPictures() {
    std::vector<PictureEntry> p;
    auto add = [&](std::string path, int w, int h, std::function<Surface()> draw) {
        p.push_back({std::move(path), w, h, std::move(draw)});
    };
    add("images/background.png", 1600, 900, drawBackground);
    add("images/back.png", 96, 96, [] { return drawBackButton(false); });
    add("images/back2.png", 96, 96, [] { return drawBackButton(true); });
    add("images/sun.png", 256, 256, drawSun);
    add("images/title.png", 2000, 128, drawTitle);
    // The window's icon, and the desktop's at the sizes its icon theme asks for (and a
    // scalable one, in fileCatalog).
    for (int size : {512, 256, 128, 64, 48, 32, 24, 22, 16}) {
        add("images/icon/" + std::to_string(size) + ".png", size, size, [size] { return drawIcon(size); });
    }
    add("images/turn-me.png", 600, 600, drawTurnMe);
    add("images/music_on.png", 188, 196, [] { return drawMusicSwitch(true); });
    add("images/music_off.png", 188, 196, [] { return drawMusicSwitch(false); });
    for (const ModeFiles& m : kModes) {
        const std::string slug = m.slug;
        const Mode mode = m.mode;
        add("images/btn-" + slug + ".png", 671, 295, [mode] { return drawModeButton(mode, false); });
        add("images/btn-" + slug + "2.png", 671, 295, [mode] { return drawModeButton(mode, true); });
        add("images/text-" + slug + ".png", 580, 135, [mode] { return drawModeLabel(mode, "en"); });
    }

    add("images/level-wood3.png", 125, 100, drawLevelTile);
    add("images/lock3.png", 60, 70, drawLock);
    add("images/staryellow.png", 30, 30, drawStar);
    add("images/star-empty.png", 30, 30, drawEmptyStar);
    add("images/prev-white.png", 50, 80, [] { return drawPageArrow(false); });
    add("images/next-white.png", 50, 80, [] { return drawPageArrow(true); });
    add("images/heart.png", 60, 54, [] { return drawHeart(false); });
    add("images/heart2.png", 60, 54, [] { return drawHeart(true); });
    add("images/correct2.png", 200, 200, drawCorrect);
    add("images/wrong.png", 200, 200, drawWrong);
    add("images/next.png", 250, 250, [] { return drawNextButton(false); });
    add("images/next2.png", 250, 250, [] { return drawNextButton(true); });
    add("images/button_round_yellow_T.png", 250, 250, [] { return drawRoundButton(Tint::Yellow); });
    add("images/button_round_green_T.png", 250, 250, [] { return drawRoundButton(Tint::Green); });
    add("images/button_round_red_T.png", 250, 250, [] { return drawRoundButton(Tint::Red); });

    // Number pictures go one past the largest card value: the comparison game counts to 100.
    for (int n = 1; n <= 100; ++n) {
        const int w = 130 * static_cast<int>(std::to_string(n).size());
        add("images/numbers2/" + std::to_string(n) + ".png", w, 200, [n] { return drawNumber(n); });
    }
    const std::pair<const char*, Sign> signs[] = {{"addition", Sign::Plus},
                                                  {"subtraction", Sign::Minus},
                                                  {"multiplication", Sign::Times},
                                                  {"division", Sign::Divide},
                                                  {"equal", Sign::Equal}};
    for (auto [name, sign] : signs) {
        const Sign s = sign;
        add(std::string("images/numbers2/") + name + ".png", 200, 200, [s] { return drawSign(s); });
    }
    add("images/numbers2/questionmark.png", 160, 200, drawQuestionMark);

    for (int i = 1; i <= static_cast<int>(animals().size()); ++i) {
        add("images/animals/" + std::to_string(i) + ".png", 160, 160, [i] { return drawAnimal(i); });
    }
    for (int i = 1; i <= 8; ++i) {
        add("images/balloons/" + std::to_string(i) + ".png", 100, 160, [i] { return drawBalloon(i); });
    }
    for (int i = 1; i <= 6; ++i) {
        add("images/confetis/" + std::to_string(i) + ".png", 48, 48, [i] { return drawConfetti(i); });
    }
    for (int i = 1; i <= 22; ++i) {
        add("images/smilies/happy/" + std::to_string(i) + ".png", 400, 400, [i] { return drawSmiley(i); });
    }
    return p;
}

void addPraise(std::vector<SoundEntry>& s, const std::string& lang) {
    auto add = [&](const char* file, const char* phrase) {
        s.push_back({"audio/" + languageFolder(lang) + file, 96, [lang, phrase] { return makePraise(lang, phrase); }});
    };
    add("good_job.mp3", "Good job!");
    add("great.mp3", "Great!");
    add("very_good.mp3", "Very good!");
    add("you_did_it.mp3", "You did it!");
}

std::vector<SoundEntry> buildSounds() {
    std::vector<SoundEntry> s;
    auto add = [&](std::string path, int kbps, std::function<Samples()> make) {
        s.push_back({std::move(path), kbps, std::move(make)});
    };
    add("audio/bg_music.mp3", 128, makeMusic);
    add("audio/clickbutton.mp3", 96, makeClick);
    add("audio/pop.mp3", 96, makePop);
    add("audio/wrong.mp3", 96, makeWrong);
    add("audio/changepage.mp3", 96, makePageTurn);
    add("audio/applause.mp3", 112, makeApplause);
    addPraise(s, "en");
    add("audio/sound_combo.mp3", 112, makeFanfare);
    for (int i = 1; i <= 7; ++i) {
        add("audio/right_Sound_" + std::to_string(i) + ".mp3", 112, [i] { return makeChime(i); });
    }
    return s;
}

}  // namespace

const std::vector<PictureEntry>& pictureCatalog() {
    static const std::vector<PictureEntry> list = buildPictures();
    return list;
}

const std::vector<FileEntry>& fileCatalog() {
    static const std::vector<FileEntry> list = {{"images/icon/scalable.svg", drawIconSvg}};
    return list;
}

const std::vector<SoundEntry>& soundCatalog() {
    static const std::vector<SoundEntry> list = buildSounds();
    return list;
}

// The files with words in them again in every other language, where the game looks for
// them first: the menu's labels and the spoken praise.
const std::vector<PictureEntry>& languagePictureCatalog() {
    static const std::vector<PictureEntry> list = [] {
        std::vector<PictureEntry> p;
        for (const std::string& lang : languages())
            for (const ModeFiles& m : kModes) {
                const Mode mode = m.mode;
                p.push_back({"images/" + languageFolder(lang) + "text-" + m.slug + ".png", 580, 135,
                             [mode, lang] { return drawModeLabel(mode, lang); }});
            }
        return p;
    }();
    return list;
}

const std::vector<SoundEntry>& languageSoundCatalog() {
    static const std::vector<SoundEntry> list = [] {
        std::vector<SoundEntry> s;
        for (const std::string& lang : languages()) addPraise(s, lang);
        return s;
    }();
    return list;
}

std::vector<StoredSize> storedSizes(const PictureEntry& entry) {
    std::vector<StoredSize> out;
    // The number pictures are two hundred files drawn at many sizes: stored smaller, they
    // would take a fifth of the install for a few decodes a visit. A smiley is decoded once at
    // the end of a level.
    if (entry.path.rfind("images/icon/", 0) == 0 || entry.path.rfind("images/smilies/", 0) == 0) return out;
    const std::string numbers = "images/numbers2/";
    if (entry.path.rfind(numbers, 0) == 0 &&
        std::isdigit(static_cast<unsigned char>(entry.path[numbers.size()])))
        return out;
    const std::string stem = entry.path.substr(0, entry.path.size() - 4);  // without ".png"
    // The background fills the window: it is also stored at the window sizes it is drawn at
    // most, the canvas and the default window, so that the first frame decodes it with no
    // scaling at all.
    if (entry.path == "images/background.png")
        for (auto [w, h] : {std::pair{1024, 768}, std::pair{1280, 720}})
            out.push_back({stem + "." + std::to_string(w) + "x" + std::to_string(h) + ".png", w, h});
    // A half only: a quarter would be drawn only in the smallest windows, where the half
    // serves as well (the renderer takes the next larger size it finds).
    const int w = (entry.width + 1) / 2, h = (entry.height + 1) / 2;
    if (w >= 48 && h >= 48) out.push_back({stem + ".half.png", w, h});
    return out;
}

namespace {

// Every path a catalog makes: each picture with its smaller stored sizes, then the files and sounds.
std::vector<std::string> pathsOf(const std::vector<PictureEntry>& pictures, const std::vector<FileEntry>& files,
                                 const std::vector<SoundEntry>& sounds) {
    std::vector<std::string> paths;
    for (const auto& p : pictures) {
        paths.push_back(p.path);
        for (const auto& s : storedSizes(p)) paths.push_back(s.path);
    }
    for (const auto& f : files) paths.push_back(f.path);
    for (const auto& s : sounds) paths.push_back(s.path);
    return paths;
}

}  // namespace

std::vector<std::string> allPaths() { return pathsOf(pictureCatalog(), fileCatalog(), soundCatalog()); }

std::vector<std::string> languagePaths() { return pathsOf(languagePictureCatalog(), {}, languageSoundCatalog()); }

}  // namespace assetgen
