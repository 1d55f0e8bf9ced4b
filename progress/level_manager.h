// The level manager of a mode: its settings, the progress it holds for the whole run (the
// level being played, the chooser page, the three lists of the last load) and the operations
// that read and change the mode's progress record. One class, built once per mode from the
// settings table; the chooser's grid (progress/level_grid.*) draws from the same object.
#pragma once
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/display/display.h"

namespace engine {
class Record;
}

namespace mm {

// Every setting of a manager. All modes share the values below but for dataFile,
// totalLevels and playScene (see levelManagerSettings).
struct LevelManagerSettings {
    // Per mode.
    std::string dataFile;  // name of the progress record
    int totalLevels = 0;   // levels numbered from 1
    std::string playScene;

    // The record and the scene change.
    int numUnlocked = 1;  // levels open in a new record, from level 1 on
    bool rememberPage = true;
    std::string sboardEffect = "fade";
    double sboardTime = 500;
    bool audioOn = true;  // replaced by the record's value on every load
    std::string audioPrefix = "audio/";
    std::string selectSoundFile = "clickbutton.mp3";
    std::string nextPageSoundFile = "changepage.mp3";
    std::string prevPageSoundFile = "changepage.mp3";

    // The chooser's grid.
    std::string imagePrefix = "images/";
    std::string levelSquareImage = "level-wood3.png";
    std::string lockImage = "lock3.png";
    std::string starImage = "staryellow.png";
    // A star not yet earned: hollow, plain on the wood (a faint yellow one is lost on it).
    std::string emptyStarImage = "star-empty.png";
    std::string prevImage = "prev-white.png";
    std::string nextImage = "next-white.png";
    int numCols = 4;
    int numRows = 3;
    double colSpace = 10;
    double rowSpace = 10;
    double gridOffsetX = 0, gridOffsetY = 0;
    int maxStars = 3;
    bool showLevelNum = true;
    bool showLevelNumWhenLocked = false;
    std::optional<std::string> levelNumFontName;  // none: the default font
    // The level number in the numbers' own look (a light fill in a dark ring) over the stars'
    // row, not behind it: smaller and higher than a number filling the tile.
    double levelNumFontSize = 68;
    double levelNumTextXOffset = 0, levelNumTextYOffset = -16;
    double starOffsetX = 0, starOffsetY = -4;
    double lockOffsetX = 0, lockOffsetY = -5;
    double prevOffsetX = 5, prevOffsetY = 0;
    double nextOffsetX = -5, nextOffsetY = 0;
    double slideTime = 300;
    // Display sizes (natural size times 1.4), measured when the grid is built.
    double tileWidth = 0, tileHeight = 0;
    double lockWidth = 0, lockHeight = 0;
    double starWidth = 0, starHeight = 0;
    double prevWidth = 0, prevHeight = 0;
    double nextWidth = 0, nextHeight = 0;

    // Options every mode leaves off.
    bool showScore = false;  // a caption with the level's score under each tile
    std::optional<std::string> scoreFontName;
    double scoreFontSize = 24;
    engine::Color scoreFontColor{1, 1, 1, 1};
    double scoreOffsetX = 0, scoreOffsetY = 0;
    std::optional<std::string> scorePrefix;
    std::string scoreSuffix = " Pts";
    std::function<engine::ObjPtr(int level)> customLevel;  // builds a tile of one's own
    std::optional<std::vector<std::string>> tileNums;      // captions instead of the numbers
    std::optional<std::vector<std::string>> sceneNames;    // a play scene per level
    bool sequentialScene = false;                          // "level<n>" when there is no playScene

    // ceil(totalLevels / (numCols x numRows)).
    int numPages = 0;
};

// The settings of the manager of a mode (its identifier, e.g. "counting", or its scene word,
// e.g. "count"); nullopt for anything else.
std::optional<LevelManagerSettings> levelManagerSettings(const std::string& mode);

class LevelManager {
  public:
    // `name` is the module's name, e.g. "zorb_levelmanager_addition".
    explicit LevelManager(LevelManagerSettings settings, std::string name = {});
    LevelManager(const LevelManager&) = delete;
    LevelManager& operator=(const LevelManager&) = delete;

    const std::string& name() const { return name_; }

    LevelManagerSettings settings;

    // Held for the whole run.
    int currentLevel = 0;  // 0 until a level is picked
    int currentPage = 1;   // 1 to numPages
    // The next chooser shows currentPage as it is, not the stored page: it is the same
    // chooser made again to fit a new screen.
    bool keepPage = false;
    // The record's lists as of the last load; entry n - 1 belongs to level n.
    std::vector<bool> levelLocked;
    std::vector<int> starsOnLevel;
    std::vector<double> levelScores;
    std::optional<std::string> userName;

    // Loaded by loadProgress and kept for the run; a load reuses what is still loaded.
    engine::SoundHandle selectSound, nextPageSound, prevPageSound;

    // Opens the record, fills what a new record has, takes the lists, loads the sounds, saves.
    void loadProgress();

    // Operations with a level take currentLevel when it is left out.
    void updateStars(int stars, std::optional<int> level = {});
    int getLevelStars(std::optional<int> level = {});
    // Writes "levelNum", a tab and the level; changes only levels from 1 to totalLevels.
    void updateLock(bool locked = false, std::optional<int> level = {});
    void unlockNextLevel();
    bool getLockStatus(std::optional<int> level = {});
    void updateScore(double score, std::optional<int> level = {});
    double getLevelScore(std::optional<int> level = {});
    // The record name defaults to dataFile; a name the store refuses changes nothing.
    void updateUserName(const std::string& name, const std::optional<std::string>& recordName = {});
    std::optional<std::string> getUserName(const std::optional<std::string>& recordName = {});
    void updateAudio(bool on = true);
    bool anotherLevel(std::optional<int> level = {}) const;
    // Opens the play scene on the next level, when there is one.
    void loadNextLevel(std::optional<int> level = {});
    // Opens the play scene on currentLevel, with the chooser's scene effect and time.
    void openPlayScene();
    // Sets currentPage and, when the chooser remembers its page, stores it.
    void storePage(int page);
    // Progress back to that of a new record; currentPage, userName and audioOn stay.
    void resetLevels(const std::optional<std::string>& recordName = {});

    // Plays one of the manager's sounds once, only while audioOn is true.
    void playSound(engine::SoundHandle sound);

    // The values of a new record.
    bool newLocked(int level) const { return level > settings.numUnlocked; }

  private:
    engine::Record* open(const std::string& recordName);
    // Opened with its three lists whole, ready for an operation to change an entry.
    engine::Record* openWhole(const std::string& recordName);
    // Makes the three lists of the record whole (see the .cpp); names what was unusable.
    void completeLists(engine::Record& r, std::vector<std::string>& damaged, size_t& extendedFrom);
    void takeLists(const engine::Record& r);
    void openNextLevelsOfFinishedOnes(engine::Record& r);
    void keepCopyAside(const std::string& recordName, const std::vector<std::string>& damaged);
    bool levelInRange(int level, const char* operation) const;
    std::string name_;
};

// One manager per mode, made the first time it is asked for and kept for the run; each
// mode's folder names its own (`zorb_levelmanager_<word>`). By mode identifier or scene
// word; nullptr for anything else.
LevelManager* levelManagerFor(const std::string& mode);

// Forgets every manager: a fresh start of the app calls it, so that nothing of an earlier
// run (or test) carries over.
void resetLevelManagers();
// {"addition": {"currentLevel": 3, "currentPage": 1}, ...} for the managers made so far.
nlohmann::json levelManagersState();

}  // namespace mm
