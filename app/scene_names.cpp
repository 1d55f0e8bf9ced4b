/*
 * Answers questions about scene names by searching the mode table in order. The pointers handed
 * out lead into that static table, so they stay valid while the program runs; null means no match,
 * as for the menu, which belongs to no mode.
 */
#include "app/scene_names.h"

namespace mm {

const ModeInfo* modeByMode(const std::string& mode) {
    for (auto& m : modeInfos())
        if (m.mode == mode) return &m;
    return nullptr;
}

const ModeInfo* modeByScene(const std::string& scene) {
    for (auto& m : modeInfos())
        if (m.chooser == scene || m.play == scene || m.twin == scene) return &m;
    return nullptr;
}

std::vector<std::string> allSceneNames() {
    std::vector<std::string> names{SCENE_MENU};
    for (auto& m : modeInfos()) names.insert(names.end(), {m.chooser, m.play, m.twin});
    return names;
}

std::string sceneNameList() {
    std::string out;
    for (auto& n : allSceneNames()) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// Works both ways: "scene_count" gives "scene_count2" and the reverse. A chooser, the menu or an
// unknown name gives an empty string.
std::string twinOf(const std::string& s) {
    const ModeInfo* m = modeByScene(s);
    if (!m) return {};
    if (s == m->play) return m->twin;
    if (s == m->twin) return m->play;
    return {};
}

}  // namespace mm
