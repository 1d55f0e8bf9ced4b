#include "progress/level_manager.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>

#include "app/globals.h"
#include "app/scene_names.h"
#include "engine/store/record_store.h"

namespace mm {

namespace {


const char* LOCKED = "locked";
const char* STARS = "starsOnLevel";
const char* SCORES = "levelScores";
const char* CURRENT_PAGE = "currentPage";
const char* USER_NAME = "userName";
const char* AUDIO_ON = "audioOn";
const char* DEFAULT_USER_NAME = "UserName";

// A mode by its identifier (e.g. "counting") or its scene word (e.g. "count").
const ModeInfo* modeOf(const std::string& modeOrWord) {
    if (const ModeInfo* m = modeByMode(modeOrWord)) return m;
    for (const ModeInfo& m : modeInfos())
        if (m.word == modeOrWord) return &m;
    return nullptr;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string s;
    for (auto& p : parts) s += (s.empty() ? "" : ", ") + p;
    return s;
}

// A stored number as a level count or star count: whole, and far from overflowing an int.
int toInt(double v, int lo, int hi) {
    return int(std::clamp(std::round(v), double(lo), double(hi)));
}

// One list field made whole: kept where its entries are of the right kind, the new-record
// value wherever they are not, and extended to `total` entries. Returns false when the field
// held something unusable (which was replaced).
bool completeList(engine::Record& r, const char* field, size_t total,
                  const std::function<bool(const engine::ListItem&)>& rightKind,
                  const std::function<engine::ListItem(int level)>& newValue, size_t& shortest) {
    const engine::FieldValue* stored = r.find(field);
    bool usable = true;
    engine::FieldList list;
    if (stored) {
        if (auto* l = std::get_if<engine::FieldList>(stored)) {
            list = *l;
            for (size_t i = 0; i < list.size(); ++i)
                if (!rightKind(list[i])) {
                    list[i] = newValue(int(i) + 1);
                    usable = false;
                }
            if (list.size() < total) shortest = std::min(shortest, list.size());
        } else {
            usable = false;
        }
    }
    for (size_t i = list.size(); i < total; ++i) list.push_back(newValue(int(i) + 1));
    const bool changed = !stored || !usable || list.size() != std::get<engine::FieldList>(*stored).size();
    if (changed) r.set(field, list);
    return usable;
}

bool isBool(const engine::ListItem& i) {
    return std::holds_alternative<bool>(i);
}
bool isNumber(const engine::ListItem& i) {
    return std::holds_alternative<double>(i);
}

// Entry `level` of a list field, when the record has it and it is of the right kind.
template <class T>
std::optional<T> entryOf(const engine::Record& r, const char* field, int level) {
    auto* v = r.find(field);
    auto* list = v ? std::get_if<engine::FieldList>(v) : nullptr;
    if (!list || level < 1 || size_t(level) > list->size()) return std::nullopt;
    if (auto* e = std::get_if<T>(&(*list)[size_t(level) - 1])) return *e;
    return std::nullopt;
}

}  // namespace

std::optional<LevelManagerSettings> levelManagerSettings(const std::string& mode) {
    const ModeInfo* m = modeOf(mode);
    if (!m) return std::nullopt;
    LevelManagerSettings s;
    s.dataFile = m->record;
    s.totalLevels = m->totalLevels;
    s.playScene = m->play;
    const int perPage = s.numCols * s.numRows;
    s.numPages = (s.totalLevels + perPage - 1) / perPage;
    return s;
}

LevelManager::LevelManager(LevelManagerSettings s, std::string name)
    : settings(std::move(s)), name_(std::move(name)) {
    if (settings.numPages <= 0) {
        const int perPage = std::max(1, settings.numCols * settings.numRows);
        settings.numPages = std::max(1, (settings.totalLevels + perPage - 1) / perPage);
    }
}

engine::Record* LevelManager::open(const std::string& recordName) {
    return rt().store().open(recordName);
}

void LevelManager::completeLists(engine::Record& r, std::vector<std::string>& damaged, size_t& shortest) {
    const size_t total = size_t(std::max(0, settings.totalLevels));
    if (!completeList(
            r, LOCKED, total, isBool, [this](int n) { return engine::ListItem(newLocked(n)); }, shortest))
        damaged.push_back(LOCKED);
    auto zero = [](int) { return engine::ListItem(0.0); };
    if (!completeList(r, STARS, total, isNumber, zero, shortest)) damaged.push_back(STARS);
    if (!completeList(r, SCORES, total, isNumber, zero, shortest)) damaged.push_back(SCORES);
}

void LevelManager::takeLists(const engine::Record& r) {
    levelLocked.clear();
    starsOnLevel.clear();
    levelScores.clear();
    for (auto& e : std::get<engine::FieldList>(*r.find(LOCKED))) levelLocked.push_back(std::get<bool>(e));
    for (auto& e : std::get<engine::FieldList>(*r.find(STARS)))
        starsOnLevel.push_back(toInt(std::get<double>(e), 0, settings.maxStars));
    for (auto& e : std::get<engine::FieldList>(*r.find(SCORES))) levelScores.push_back(std::get<double>(e));
}

// Finishing a level is two saves (the stars, then the unlock). If the game died between
// them, the level has its stars but the next one stayed locked: open it now.
void LevelManager::openNextLevelsOfFinishedOnes(engine::Record& r) {
    auto locked = std::get<engine::FieldList>(*r.find(LOCKED));
    const auto& stars = std::get<engine::FieldList>(*r.find(STARS));
    std::vector<std::string> opened;
    for (int n = 1; n < settings.totalLevels; ++n) {
        if (std::get<double>(stars[size_t(n) - 1]) > 0 && std::get<bool>(locked[size_t(n)])) {
            locked[size_t(n)] = false;
            opened.push_back(std::to_string(n + 1));
        }
    }
    if (opened.empty()) return;
    r.set(LOCKED, locked);
    print(settings.dataFile + ": opened level " + joined(opened) +
          ", whose level before was finished while the unlock was never saved");
}

void LevelManager::keepCopyAside(const std::string& recordName, const std::vector<std::string>& damaged) {
    std::string error;
    std::string kept = "there was no file to keep";
    if (auto target = rt().store().keepCopy(recordName, error))
        kept = "the file as it was is kept as " + target->string();
    else if (!error.empty())
        kept = "could not keep a copy of the file (" + error + ")";
    print("record " + recordName + ": unusable " + joined(damaged) + " replaced as in a new record; " + kept);
}

void LevelManager::loadProgress() {
    engine::Record* r = open(settings.dataFile);
    if (!r) return;
    std::vector<std::string> damaged;

    // 2. The page of the last tile tap; a stored page that is no page of the grid shows page 1.
    currentPage = 1;
    if (settings.rememberPage && r->has(CURRENT_PAGE)) {
        auto page = r->getNumber(CURRENT_PAGE);
        if (page && *page >= 1 && *page <= settings.numPages && *page == std::floor(*page))
            currentPage = int(*page);
        else
            print("record " + settings.dataFile + ": currentPage is no page of the grid, showing page 1");
    }
    // 3. and 4.: filled only when missing (or unusable); a stored false stays false.
    if (r->has(USER_NAME) && !r->getText(USER_NAME)) damaged.push_back(USER_NAME);
    userName = r->getText(USER_NAME).value_or(DEFAULT_USER_NAME);
    r->set(USER_NAME, *userName);
    if (r->has(AUDIO_ON) && !r->getBool(AUDIO_ON)) damaged.push_back(AUDIO_ON);
    settings.audioOn = r->getBool(AUDIO_ON).value_or(true);
    r->set(AUDIO_ON, settings.audioOn);

    // 5. Loaded once and reused by every later load.
    engine::Audio& audio = rt().audio();
    auto load = [&](engine::SoundHandle& h, const std::string& file) {
        if (!audio.isLoaded(h)) h = audio.loadSound(settings.audioPrefix + file);
    };
    load(selectSound, settings.selectSoundFile);
    load(nextPageSound, settings.nextPageSoundFile);
    load(prevPageSound, settings.prevPageSoundFile);

    // 6. to 8. A record from a version with fewer levels keeps what it has and gains the
    // new levels locked, with no stars and no score.
    size_t shortest = std::numeric_limits<size_t>::max();
    completeLists(*r, damaged, shortest);
    if (shortest != std::numeric_limits<size_t>::max())
        print("record " + settings.dataFile + ": lists of " + std::to_string(shortest) +
              " levels extended to " + std::to_string(settings.totalLevels));
    openNextLevelsOfFinishedOnes(*r);
    takeLists(*r);

    // What was unusable is replaced on this save: keep the file as it was for a person to see.
    if (!damaged.empty()) keepCopyAside(settings.dataFile, damaged);
    // 9. A failed save is logged by the store; the progress stays in memory for the next save.
    rt().store().save(settings.dataFile);
}

engine::Record* LevelManager::openWhole(const std::string& recordName) {
    engine::Record* r = open(recordName);
    if (!r) return nullptr;
    std::vector<std::string> damaged;
    size_t shortest = std::numeric_limits<size_t>::max();
    completeLists(*r, damaged, shortest);
    if (!damaged.empty()) keepCopyAside(recordName, damaged);
    return r;
}

bool LevelManager::levelInRange(int level, const char* operation) const {
    if (level >= 1 && level <= settings.totalLevels) return true;
    print(std::string(operation) + " of " + settings.dataFile + ": no level " + std::to_string(level) +
          ", nothing changed");
    return false;
}

void LevelManager::updateStars(int stars, std::optional<int> level) {
    const int n = level.value_or(currentLevel);
    if (!levelInRange(n, "updateStars")) return;
    engine::Record* r = openWhole(settings.dataFile);
    if (!r) return;
    auto list = *r->getList(STARS);
    list[size_t(n) - 1] = double(stars);
    r->set(STARS, list);
    rt().store().save(settings.dataFile);
}

int LevelManager::getLevelStars(std::optional<int> level) {
    engine::Record* r = open(settings.dataFile);
    if (!r) return 0;
    auto v = entryOf<double>(*r, STARS, level.value_or(currentLevel));
    return v ? toInt(*v, 0, settings.maxStars) : 0;
}

void LevelManager::updateLock(bool locked, std::optional<int> level) {
    const int n = level.value_or(currentLevel + 1);
    trace("levelNum\t" + std::to_string(n));
    if (n < 1 || n > settings.totalLevels) return;
    engine::Record* r = openWhole(settings.dataFile);
    if (!r) return;
    auto list = *r->getList(LOCKED);
    list[size_t(n) - 1] = locked;
    r->set(LOCKED, list);
    rt().store().save(settings.dataFile);
}

void LevelManager::unlockNextLevel() {
    updateLock();
}

bool LevelManager::getLockStatus(std::optional<int> level) {
    const int n = level.value_or(currentLevel);
    engine::Record* r = open(settings.dataFile);
    auto v = r ? entryOf<bool>(*r, LOCKED, n) : std::nullopt;
    // A level the record does not hold is as in a new record; one beyond the last never opens.
    if (v) return *v;
    return n < 1 || n > settings.totalLevels || newLocked(n);
}

void LevelManager::updateScore(double score, std::optional<int> level) {
    const int n = level.value_or(currentLevel);
    if (!levelInRange(n, "updateScore")) return;
    engine::Record* r = openWhole(settings.dataFile);
    if (!r) return;
    auto list = *r->getList(SCORES);
    list[size_t(n) - 1] = std::isfinite(score) ? score : 0.0;
    r->set(SCORES, list);
    rt().store().save(settings.dataFile);
}

double LevelManager::getLevelScore(std::optional<int> level) {
    engine::Record* r = open(settings.dataFile);
    if (!r) return 0;
    return entryOf<double>(*r, SCORES, level.value_or(currentLevel)).value_or(0.0);
}

void LevelManager::updateUserName(const std::string& newName, const std::optional<std::string>& recordName) {
    const std::string& rec = recordName.value_or(settings.dataFile);
    engine::Record* r = open(rec);
    if (!r) return;
    // Text that is no UTF-8 cannot be written to a file; the stored name then stays.
    if (!r->set(USER_NAME, newName)) {
        print("updateUserName of " + rec + ": the name is not valid text, nothing changed");
        return;
    }
    rt().store().save(rec);
}

std::optional<std::string> LevelManager::getUserName(const std::optional<std::string>& recordName) {
    engine::Record* r = open(recordName.value_or(settings.dataFile));
    if (!r) return std::nullopt;
    return r->getText(USER_NAME);
}

void LevelManager::updateAudio(bool on) {
    engine::Record* r = open(settings.dataFile);
    if (!r) return;
    r->set(AUDIO_ON, on);
    rt().store().save(settings.dataFile);
}

bool LevelManager::anotherLevel(std::optional<int> level) const {
    return level.value_or(currentLevel) + 1 <= settings.totalLevels;
}

void LevelManager::loadNextLevel(std::optional<int> level) {
    const int n = level.value_or(currentLevel);
    if (!anotherLevel(n)) return;
    currentLevel = n + 1;
    openPlayScene();
}

void LevelManager::openPlayScene() {
    engine::SceneOptions o;
    o.effect = settings.sboardEffect == "fade" ? engine::SceneOptions::Effect::Fade
                                               : engine::SceneOptions::Effect::None;
    o.time = settings.sboardTime;
    rt().scenes().gotoScene(settings.playScene, o);
}

void LevelManager::storePage(int page) {
    currentPage = page;
    if (!settings.rememberPage) return;
    engine::Record* r = open(settings.dataFile);
    if (!r) return;
    r->set(CURRENT_PAGE, currentPage);
    rt().store().save(settings.dataFile);
}

void LevelManager::resetLevels(const std::optional<std::string>& recordName) {
    const std::string& rec = recordName.value_or(settings.dataFile);
    engine::Record* r = open(rec);
    if (!r) return;
    // A manager never loaded holds no lists yet: reset to full lists all the same.
    const size_t n = std::max({size_t(std::max(0, settings.totalLevels)), levelLocked.size(),
                               starsOnLevel.size(), levelScores.size()});
    levelLocked.assign(n, true);
    for (size_t i = 0; i < n; ++i) levelLocked[i] = newLocked(int(i) + 1);
    starsOnLevel.assign(n, 0);
    levelScores.assign(n, 0.0);
    r->set(LOCKED, engine::makeList(levelLocked));
    r->set(STARS, engine::makeList(starsOnLevel));
    r->set(SCORES, engine::makeList(levelScores));
    rt().store().save(rec);
}

void LevelManager::playSound(engine::SoundHandle sound) {
    if (settings.audioOn && rt().audio().isLoaded(sound)) rt().audio().play(sound);
}

// The registry of the managers, one per mode.

namespace {
std::map<std::string, std::unique_ptr<LevelManager>>& managers() {
    static std::map<std::string, std::unique_ptr<LevelManager>> all;
    return all;
}

LevelManager& managerOf(const ModeInfo& m) {
    auto& slot = managers()[m.mode];
    if (!slot)
        slot = std::make_unique<LevelManager>(*levelManagerSettings(m.mode), "zorb_levelmanager_" + m.word);
    return *slot;
}
}  // namespace

LevelManager* levelManagerFor(const std::string& mode) {
    const ModeInfo* m = modeOf(mode);
    return m ? &managerOf(*m) : nullptr;
}

void resetLevelManagers() {
    managers().clear();
}

nlohmann::json levelManagersState() {
    nlohmann::json j = nlohmann::json::object();
    for (auto& [mode, m] : managers())
        j[mode] = {{"currentLevel", m->currentLevel}, {"currentPage", m->currentPage}};
    return j;
}

}  // namespace mm
