#include "menu/menu_scene.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "ads/my_ads.h"
#include "app/back_key.h"
#include "app/common.h"
#include "app/globals.h"
#include "app/i18n.h"
#include "app/scene_names.h"
#include "components/butterfly_creator.h"
#include "components/number_text.h"
#include "components/top_down_image_mover.h"

namespace mm {

namespace {

using engine::ScenePhase;

constexpr double EDGE_INSET = 64;  // the sun and the music switch keep this from the right edge
constexpr double SUN_SIZE = 119.733;
constexpr double SUN_Y = 48;
constexpr double SUN_SWING = 45;  // degrees either side of upright
constexpr double SUN_FIRST_MS = 3000;
constexpr double SUN_SWING_MS = 5000;
constexpr double TITLE_W = 1000, TITLE_H = 64, TITLE_Y = 48;
// The profile's name: small, in the top left corner, clear of the title's letters (which
// start about 225 units in) and of every button.
constexpr double NAME_SIZE = 28, NAME_INSET = 14, NAME_MAX_W = 190;
constexpr size_t NAME_MAX_LETTERS = 14;
constexpr double ANIMAL_SIZE = 100;
constexpr double ANIMAL_Y = 672;
constexpr double ANIMAL_BOB = 20;
constexpr std::array<double, 3> ANIMAL_X = {312, 504, 712};
constexpr int ANIMAL_PICTURES = 100;
constexpr double FLYING_PERIOD_MS = 3000;
constexpr double SWITCH_W = 94.205, SWITCH_H = 97.829;
constexpr double PICTURE_W = 335.532, PICTURE_H = 147.634;
constexpr double LABEL_W = 290.399, LABEL_H = 67.738;
constexpr double MENU_VOLUME = 0.75;
constexpr double MUSIC_FADE_IN_MS = 5000;
constexpr double FIRST_AD_DELAY_MS = 1000;

const std::string CLICK_SOUND = "audio/clickbutton.mp3";
const std::string MUSIC_ON = "on";
const std::string MUSIC_OFF = "off";

// The modes offered, in the order their buttons are made, so that the drawing order is the
// same on every entry.
std::vector<const ModeInfo*> offeredModes() {
    std::vector<const ModeInfo*> out;
    for (const ModeInfo& m : modeInfos())
        if (m.menuButton) out.push_back(&m);
    std::stable_sort(out.begin(), out.end(), [](const ModeInfo* a, const ModeInfo* b) {
        return a->menuButton->order < b->menuButton->order;
    });
    return out;
}

class MenuScene : public engine::Scene {
  public:
    MenuScene()
        : backgroundGroup_(engine::newGroup()),
          animalGroup_(engine::newGroup()),
          buttonGroup_(engine::newGroup()) {
        backKey::gotoScene("exit");
        click_.load(CLICK_SOUND);
    }

    void create() override {
        log("scene_menu : create()");
        view().insert(backgroundGroup_);
        view().insert(animalGroup_);
        view().insert(buttonGroup_);

        createBackgroundImage(*backgroundGroup_, "images/background.png");
        createTitle();
        createProfileName();
        createSun();
        for (const ModeInfo* m : offeredModes()) createModeButtons(m->mode, *m->menuButton);
        createAnimals();

        // Inserted last, so the flying animals pass in front of everything.
        flying_ = ButterflyCreator::create(FLYING_PERIOD_MS);
        view().insert(flying_->group());
        flying_->createAndMoveButterflies();

        if (!calmMotion) rockSun(SUN_SWING, SUN_FIRST_MS);
        bobbing_ = TopDownImageMover::create(animalGroup_, ANIMAL_Y, ANIMAL_BOB);
        startMusic();
        createMusicSwitch();
    }

    void show(ScenePhase) override { log("scene_menu : show()"); }

    void hide(ScenePhase phase) override {
        log("scene_menu : hide()");
        if (phase != ScenePhase::Did) return;
        // Its tweens (the sun) hold its guard and end when it is released.
        if (flying_) flying_->destroy();
        if (bobbing_) bobbing_->destroy();
        click_.release();
    }

    void destroy() override { log("scene_menu : destroy()"); }

    // Nothing of the menu is lost when it is made again for a new screen.
    bool layOutAgain() override { return true; }

  private:
    void createTitle() {
        auto title = engine::newImageRect(buttonGroup_.get(), "images/title.png", TITLE_W, TITLE_H);
        title->x = centerX;
        title->y = TITLE_Y;
    }

    // Whose stars these are, for a parent; a long name is cut and the rest shrunk to fit. A
    // name in a script the game's face lacks is drawn in a face of the system that has it.
    void createProfileName() {
        if (profileName.empty()) return;
        std::string shown;
        size_t letters = 0;
        for (size_t i = 0; i < profileName.size(); ++i) {
            const auto byte = static_cast<unsigned char>(profileName[i]);
            if ((byte & 0xC0) != 0x80 && ++letters > NAME_MAX_LETTERS) {
                shown += "\xE2\x80\xA6";  // "…"
                break;
            }
            shown += profileName[i];
        }
        auto name = newNumberText(nullptr, shown, 0, 0, NAME_SIZE);
        name->setAnyScript(true);
        // Boxes, or a blank where the name should be, would tell a parent nothing.
        if (!engine::canDrawInSomeFace(shown, name->font())) {
            log("scene_menu : no font of this system has every letter of the profile's name \"" + shown +
                "\": it is not shown");
            return;
        }
        buttonGroup_->insert(name);
        name->fields.name = "profileName";
        if (name->width() > NAME_MAX_W) scaleObj(name, NAME_MAX_W / name->width());
        name->x = screenLeft + NAME_INSET + name->width() * name->xScale / 2;
        name->y = screenTop + NAME_INSET + name->height() * name->yScale / 2;
    }

    void createSun() {
        auto sun = engine::newImageRect(backgroundGroup_.get(), "images/sun.png", SUN_SIZE, SUN_SIZE);
        sun->x = rightInset();
        sun->y = SUN_Y;
        sun_ = sun;
    }

    // 0 to +45 first, then from side to side without end.
    void rockSun(double to, double time) {
        auto sun = sun_.lock();
        if (!sun) return;
        engine::TweenParams p;
        p.to.rotation = to;
        p.time = time;
        p.guard = guard();
        p.onComplete = [this, to](engine::DisplayObject&) { rockSun(-to, SUN_SWING_MS); };
        rt().tweens().to(sun, std::move(p));
    }

    void createModeButtons(const std::string& mode, const MenuButton& b) {
        const std::string stem = "images/btn-" + b.picture;
        auto onRelease = [this, mode](engine::TouchEvent&) { chooseMode(mode); };

        engine::ButtonOptions picture;
        picture.defaultFile = stem + ".png";
        picture.overFile = stem + "2.png";
        picture.width = PICTURE_W;
        picture.height = PICTURE_H;
        picture.onRelease = onRelease;
        auto pictureButton = engine::newButton(buttonGroup_.get(), std::move(picture));
        pictureButton->x = b.x;
        pictureButton->y = b.pictureY;
        pictureButton->fields.name = mode;

        engine::ButtonOptions label;
        label.defaultFile = i18n::localFile("images/text-" + b.picture + ".png");
        label.width = LABEL_W;
        label.height = LABEL_H;
        label.onRelease = onRelease;
        auto labelButton = engine::newButton(buttonGroup_.get(), std::move(label));
        labelButton->x = b.x;
        labelButton->y = b.labelY;
        labelButton->fields.name = mode;
        labelButton->skipFocus = true;  // the picture above it is the same choice
    }

    void createAnimals() {
        for (double x : ANIMAL_X) {
            std::string file = "images/animals/" + std::to_string(mRandom(ANIMAL_PICTURES)) + ".png";
            auto animal = engine::newImageRect(animalGroup_.get(), file, ANIMAL_SIZE, ANIMAL_SIZE);
            animal->x = x;
            animal->y = ANIMAL_Y;
        }
    }

    // One choice, one advert and one scene change: a second release while the menu is
    // already on its way out (two fingers, or a tap during the fade) is ignored.
    void chooseMode(const std::string& mode) {
        if (chosen_) return;
        const ModeInfo* scenes = modeByMode(mode);
        if (!scenes) return;
        chosen_ = true;
        rt().audio().play(click_.handle());
        if (mRandom(2) == 1)
            myAds::showSecondNetworkAdsWithDelay();
        else
            myAds::showAds(FIRST_AD_DELAY_MS, 1);  // the timer is the adverts' own, not ours
        rt().scenes().gotoScene(scenes->chooser, {engine::SceneOptions::Effect::Fade, -1});
    }

    // The music starts once a run, on the first entry; later entries only set the volume,
    // whether it plays or is paused.
    void startMusic() {
        engine::Audio& audio = rt().audio();
        if (soundBackgroundChannel == 0) {
            soundBackgroundChannel =
                audio.play(soundBackground, {.channel = 0, .loops = -1, .fadeInMs = MUSIC_FADE_IN_MS});
            // Started with the switch off (--no-music): the music waits, paused, for the switch.
            if (muteBackgroundMusic && soundBackgroundChannel != 0) audio.pause(soundBackgroundChannel);
        }
        if (soundBackgroundChannel != 0) audio.setVolume(MENU_VOLUME, soundBackgroundChannel);
    }

    void createMusicSwitch() {
        double x = rightInset();
        double y = screenBottom - EDGE_INSET;
        auto makePicture = [&](const char* file, const std::string& id) {
            auto p = engine::newImageRect(buttonGroup_.get(), file, SWITCH_W, SWITCH_H);
            p->x = x;
            p->y = y;
            p->fields.name = id;
            p->addTapListener([this, id](engine::TapEvent&) {
                toggleMusic(id);
                return true;
            });
            return p;
        };
        auto on = makePicture("images/music_on.png", MUSIC_ON);
        auto off = makePicture("images/music_off.png", MUSIC_OFF);
        on->isVisible = !muteBackgroundMusic;
        off->isVisible = muteBackgroundMusic;
        musicOn_ = on;
        musicOff_ = off;
    }

    void toggleMusic(const std::string& tapped) {
        auto on = musicOn_.lock();
        auto off = musicOff_.lock();
        if (!on || !off) return;
        muteBackgroundMusic = tapped == MUSIC_ON;
        on->isVisible = !muteBackgroundMusic;
        off->isVisible = muteBackgroundMusic;

        int ch = soundBackgroundChannel;
        if (ch == 0) return;
        engine::Audio& audio = rt().audio();
        if (muteBackgroundMusic && audio.isChannelPlaying(ch))
            audio.pause(ch);
        else if (!muteBackgroundMusic && audio.isChannelPaused(ch))
            audio.resume(ch);
    }

    // x of the sun and the switch: 64 units left of the screen's right edge on any aspect
    // (960 - screenLeft); the switch is as far above the bottom edge.
    static double rightInset() { return screenRight - EDGE_INSET; }

    std::shared_ptr<engine::Group> backgroundGroup_, animalGroup_, buttonGroup_;
    OwnedSound click_;  // released in hide, or with the menu when the app closes
    engine::Handle<engine::Image> sun_, musicOn_, musicOff_;
    std::shared_ptr<FlyingAnimals> flying_;
    std::shared_ptr<TopDownImageMover> bobbing_;
    bool chosen_ = false;
};

}  // namespace

std::unique_ptr<engine::Scene> makeMenuScene() {
    return std::make_unique<MenuScene>();
}

}  // namespace mm
