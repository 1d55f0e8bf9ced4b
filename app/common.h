// The furniture every scene shares: the full-screen background, the back button in the
// top-left corner with its click sound, and the praise sounds of the play scenes (a set
// per scene, so that a scene never plays or releases another scene's set).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/display/display.h"
#include "engine/scene/scene.h"

namespace mm {

// Loads the click sound for the whole run. Start-up calls it once; a fresh start again,
// since every run has its own audio.
void initCommon();
engine::SoundHandle clickSound();

// The thirteen praise sounds, numbered 1 to 13 in this order.
const std::array<std::string, 13>& correctSoundFiles();

// A scene's own set of praise sounds: loaded when the scene is built, released in its hide.
class CorrectSounds {
  public:
    CorrectSounds() = default;
    // Releases a set that was never disposed, so that a forgotten dispose leaks nothing.
    ~CorrectSounds();
    CorrectSounds(const CorrectSounds&) = delete;
    CorrectSounds& operator=(const CorrectSounds&) = delete;

    void loadCorrectSounds();
    // One of the thirteen, each equally likely, once on a free channel; nothing once released.
    void playCorrectSound();
    void disposeCorrectSounds();
    bool loaded() const { return !sounds_.empty(); }
    const std::vector<engine::SoundHandle>& sounds() const { return sounds_; }

  private:
    std::vector<engine::SoundHandle> sounds_;
    std::uint64_t run_ = 0;  // the runtime that loaded the set
};

// One sound that a scene or component loads for itself. release() and the destructor let
// go of it, while the runtime that loaded it is still the running one.
class OwnedSound {
  public:
    OwnedSound() = default;
    explicit OwnedSound(const std::string& file) { load(file); }
    ~OwnedSound();
    OwnedSound(const OwnedSound&) = delete;
    OwnedSound& operator=(const OwnedSound&) = delete;

    void load(const std::string& file);
    void release();
    engine::SoundHandle handle() const { return handle_; }

  private:
    engine::SoundHandle handle_;
    std::uint64_t run_ = 0;  // the runtime that loaded it; 0 when nothing is held
};

// The back button, centred 64 units from the screen's left edge and its top. Its
// release plays the click, resets the level score and fades to `target`.
void createBackButton(engine::Group& group, engine::SceneManager& manager, const std::string& target);

// A title or label that reads on any background, a white cloud as well as the blue sky: the
// text drawn over a dark outline made of eight copies of it, set a little out all round
// (a group named "titleOutline", inserted just before the text). Returns the text itself.
// The size at most `size` at which `text` is at most `room` wide: a long word in another
// language is made smaller, never cut.
double fittedTextSize(const std::string& text, engine::FontKind font, double size, double room);

std::shared_ptr<engine::Text> newTitleText(engine::Group& group, const std::string& text, double x, double y,
                                           engine::FontKind font, double size);

// The picture stretched to cover the whole screen, letterbox bands included; on a screen
// taller than the 4:3 canvas it keeps its own shape, covers the screen and is cut at the sides.
void createBackgroundImage(engine::Group& group, const std::string& file);

}  // namespace mm
