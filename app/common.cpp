#include "app/common.h"

#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "app/i18n.h"
#include "app/my_score.h"
#include "engine/display/resources.h"

namespace mm {

namespace {
engine::SoundHandle gClick;
// The pictures' dark plum outline colour, a little see-through.
const engine::Color TITLE_OUTLINE{0x3b / 255.0, 0x2a / 255.0, 0x4d / 255.0, 0.85};
}  // namespace

void initCommon() {
    gClick = rt().audio().loadSound("audio/clickbutton.mp3");
}

engine::SoundHandle clickSound() {
    return gClick;
}

const std::array<std::string, 13>& correctSoundFiles() {
    static const std::array<std::string, 13> files = {
        "audio/applause.mp3",      "audio/good_job.mp3",      "audio/great.mp3",
        "audio/very_good.mp3",     "audio/you_did_it.mp3",    "audio/sound_combo.mp3",
        "audio/right_Sound_1.mp3", "audio/right_Sound_2.mp3", "audio/right_Sound_3.mp3",
        "audio/right_Sound_4.mp3", "audio/right_Sound_5.mp3", "audio/right_Sound_6.mp3",
        "audio/right_Sound_7.mp3"};
    return files;
}

CorrectSounds::~CorrectSounds() {
    // Only while the runtime that loaded them is still the running one.
    if (loaded() && engine::Runtime::exists() && rt().serial() == run_) disposeCorrectSounds();
}

void CorrectSounds::loadCorrectSounds() {
    if (loaded()) disposeCorrectSounds();
    run_ = rt().serial();
    for (auto& f : correctSoundFiles()) sounds_.push_back(rt().audio().loadSound(i18n::localFile(f)));
}

void CorrectSounds::playCorrectSound() {
    if (!loaded()) return;
    int n = mRandom(int(sounds_.size()));
    rt().audio().play(sounds_[size_t(n) - 1]);
}

void CorrectSounds::disposeCorrectSounds() {
    for (auto& s : sounds_) disposeAudio(s);
    sounds_.clear();
}

OwnedSound::~OwnedSound() {
    release();
}

void OwnedSound::load(const std::string& file) {
    release();
    run_ = rt().serial();
    handle_ = rt().audio().loadSound(file);
}

void OwnedSound::release() {
    // Another run's audio, or none left, holds nothing of ours to let go of.
    if (run_ != 0 && engine::Runtime::exists() && rt().serial() == run_) rt().audio().dispose(handle_);
    run_ = 0;
    handle_ = {};
}

void createBackButton(engine::Group& group, engine::SceneManager& manager, const std::string& target) {
    engine::ButtonOptions o;
    o.defaultFile = "images/back.png";
    o.overFile = "images/back2.png";
    // The manager outlives every scene; the button keeps no state, so a second release
    // during the fade asks for the same scene again.
    engine::SceneManager* m = &manager;
    o.onRelease = [m, target](engine::TouchEvent&) {
        rt().audio().play(gClick);
        myScore.resetScore();
        m->gotoScene(target, {engine::SceneOptions::Effect::Fade, -1});
    };
    auto button = engine::newButton(&group, o);
    button->x = 64 + screenLeft;
    button->y = 64 + screenTop;  // the screen's corner, also on an upright screen
}

double fittedTextSize(const std::string& text, engine::FontKind font, double size, double room) {
    auto& res = engine::Resources::current();
    double w = res.textSize(text, font, size).w;
    if (w <= room || w <= 0) return size;
    // Fonts are opened at whole pixel sizes, whose widths do not scale exactly.
    double fitted = std::floor(size * room / w);
    while (fitted > 1 && res.textSize(text, font, fitted).w > room) --fitted;
    return fitted;
}

std::shared_ptr<engine::Text> newTitleText(engine::Group& group, const std::string& text, double x, double y,
                                           engine::FontKind font, double size) {
    auto outline = engine::newGroup();
    group.insert(outline);
    outline->fields.name = "titleOutline";
    const double d = std::max(1.5, size / 16);  // 2.5 units for a title of 40
    const double k = d * 0.7071;
    const engine::Point offsets[] = {{d, 0}, {-d, 0}, {0, d}, {0, -d}, {k, k}, {-k, k}, {k, -k}, {-k, -k}};
    for (engine::Point o : offsets) {
        auto copy = engine::newText(outline.get(), text, x + o.x, y + o.y, font, size);
        copy->fill = TITLE_OUTLINE;
    }
    return engine::newText(&group, text, x, y, font, size);
}

void createBackgroundImage(engine::Group& group, const std::string& file) {
    double w = screenWidth, h = screenHeight;
    // On a screen taller than the canvas (a phone held upright) a stretched picture would
    // turn every cloud into a tower: there it keeps its shape, covers the whole screen and
    // is cut at the sides.
    if (screenHeight * engine::Runtime::CONTENT_WIDTH >
        screenWidth * engine::Runtime::CONTENT_HEIGHT + 1e-6) {
        WidthHeight natural = getWidthHeight(file);
        if (natural.width > 0 && natural.height > 0) {
            double k = std::max(screenWidth / natural.width, screenHeight / natural.height);
            w = natural.width * k;
            h = natural.height * k;
        }
    }
    auto bg = engine::newImageRect(&group, file, w, h);
    bg->x = centerX;
    bg->y = centerY;
}

}  // namespace mm
