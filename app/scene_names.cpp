#include "app/scene_names.h"

#include "app/constants.h"

namespace mm {

namespace {
ModeScenes make(const std::string& mode, const std::string& word) {
    return {mode, word, "scene_chooseLevel_" + word, "scene_" + word, "scene_" + word + "2"};
}
}  // namespace

const std::array<ModeScenes, 7>& modeScenes() {
    static const std::array<ModeScenes, 7> all = {
        make(COUNTING, "count"),      make(MISSING_NUMBER, "missing_number"), make(ADDITION, "addition"),
        make(SUBTRACTION, "subtraction"), make(MULTIPLICATION, "multiplication"), make(DIVISION, "division"),
        make(COMPARISON, "comparison")};
    return all;
}

const ModeScenes* modeByMode(const std::string& mode) {
    for (auto& m : modeScenes())
        if (m.mode == mode) return &m;
    return nullptr;
}

const ModeScenes* modeByScene(const std::string& scene) {
    for (auto& m : modeScenes())
        if (m.chooser == scene || m.play == scene || m.twin == scene) return &m;
    return nullptr;
}

std::vector<std::string> allSceneNames() {
    std::vector<std::string> names{SCENE_MENU};
    for (auto& m : modeScenes()) names.insert(names.end(), {m.chooser, m.play, m.twin});
    return names;
}

std::string sceneNameList() {
    std::string out;
    for (auto& n : allSceneNames()) out += (out.empty() ? "" : ", ") + n;
    return out;
}

std::string twinOf(const std::string& s) {
    const ModeScenes* m = modeByScene(s);
    if (!m) return {};
    if (s == m->play) return m->twin;
    if (s == m->twin) return m->play;
    return {};
}

}  // namespace mm
