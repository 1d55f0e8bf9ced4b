// A seeded visit in every language: the menu, the subtraction chooser and its play scene show
// that language's words (in the state) and draw them (the pixels where they stand differ
// from the English visit's).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <string>

#include "app/i18n.h"
#include "engine/store/record_store.h"
#include "game/report.h"
#include "tests/support/test_app.h"

namespace {

using mmtest::json;

struct Visit;
void played(mmtest::TestApp& app, const std::string& lang, struct Visit& v);

struct Look {
    std::string scene;
    std::string file, text;  // what the state shows: a picture's file or a text
    std::vector<double> bounds;
};

struct Visit {
    std::vector<Look> looks;
    std::map<std::string, std::vector<Uint32>> frames;  // by scene
    std::string report, page;                           // the parents' report after the visit
};

// The frame as the screen shows it, drawn offscreen.
std::vector<Uint32> framePixels(engine::Runtime& rt) {
    rt.renderOffscreen();
    SDL_Surface* s = rt.offscreenSurface();
    std::vector<Uint32> px;
    if (!s) return px;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    for (int y = 0; y < rgba->h; ++y) {
        auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch);
        px.insert(px.end(), row, row + rgba->w);
    }
    SDL_FreeSurface(rgba);
    return px;
}

Visit visit(const std::string& lang) {
    mmtest::TempDir data;
    Visit v;
    {
        mmtest::TestOptions o;
        o.language = lang;
        o.dataDir = data.path();
        mmtest::TestApp app(o);
        played(app, lang, v);
    }
    // The time in the subtraction game is in the history once the game has ended.
    engine::RecordStore store(data.path(), [](const std::string&) {});
    const mm::Report r = mm::buildReport(store, std::time(nullptr));
    v.report = mm::plainReport(r);
    v.page = mm::htmlReport(r);
    return v;
}

void played(mmtest::TestApp& app, const std::string& lang, Visit& v) {
    auto look = [&](const std::string& scene, const std::string& file, const std::string& text) {
        app.wait(1500);
        json tree = app.state()["tree"];
        auto nodes = file.empty() ? mmtest::nodesWithText(tree, text) : mmtest::nodesWithFile(tree, file);
        EXPECT_FALSE(nodes.empty()) << lang << " " << scene << ": no " << file << text;
        Look l{scene, file, text, {}};
        if (!nodes.empty()) l.bounds = nodes.back()["bounds"].get<std::vector<double>>();
        v.looks.push_back(l);
        v.frames[scene] = framePixels(app.rt());
    };
    look("scene_menu", mm::i18n::localFile("images/text-subtraction.png"), "");
    app.cmd("goto scene_chooseLevel_subtraction");
    look("scene_chooseLevel_subtraction", "", mm::tr("Levels - Subtraction"));
    app.cmd("goto scene_subtraction");
    look("scene_subtraction", "", mm::trf("Level %d", 1));
    app.wait(3000);
}

TEST(Languages, EachVisitShowsAndDrawsItsOwnWords) {
    const Visit english = visit("en");
    ASSERT_EQ(english.looks.size(), 3u);
    EXPECT_EQ(english.looks[0].file, "images/text-subtraction.png");
    EXPECT_EQ(english.looks[1].text, "Levels - Subtraction");
    EXPECT_EQ(english.looks[2].text, "Level 1");
    EXPECT_EQ(english.report.rfind("Math Meadow: what was practised\nas of ", 0), 0u) << english.report;
    EXPECT_NE(english.report.find("\nSubtraction\n  levels open: 1 of "), std::string::npos) << english.report;
    EXPECT_NE(english.page.find("<html lang=\"en\">"), std::string::npos);
    for (const auto& lang : mm::i18n::languages()) {
        if (lang == "en") continue;
        SCOPED_TRACE(lang);
        const Visit v = visit(lang);
        ASSERT_EQ(v.looks.size(), 3u);
        EXPECT_EQ(v.looks[0].file, "images/l10n/" + lang + "/text-subtraction.png") << "the language's own label";
        EXPECT_NE(v.looks[1].text, english.looks[1].text);
        // The report in the parent's language: its heading, the game's name, the page's language.
        EXPECT_EQ(v.report.rfind(mm::tr("Math Meadow: what was practised"), 0), 0u) << v.report;
        EXPECT_NE(v.report.find("\n" + std::string(mm::tr("Subtraction")) + "\n"), std::string::npos) << v.report;
        EXPECT_EQ(v.report.find("as of "), std::string::npos) << v.report;
        EXPECT_EQ(v.report.find("levels open"), std::string::npos) << v.report;
        std::string htmlLang = lang;
        std::replace(htmlLang.begin(), htmlLang.end(), '_', '-');
        EXPECT_NE(v.page.find("<html lang=\"" + htmlLang + "\">"), std::string::npos);
        for (const Look& l : v.looks) {
            SCOPED_TRACE(l.scene);
            // German says "Level" too: the same word draws the same pixels.
            if (l.scene == "scene_subtraction" && l.text == english.looks[2].text) continue;
            const auto& mine = v.frames.at(l.scene);
            const auto& theirs = english.frames.at(l.scene);
            ASSERT_EQ(mine.size(), 1024u * 768u);
            ASSERT_EQ(theirs.size(), mine.size());
            ASSERT_EQ(l.bounds.size(), 4u);
            // Where the words stand, the frame is not the English one.
            int differ = 0, all = 0;
            for (int y = std::max(0, int(l.bounds[1])); y < std::min(768, int(l.bounds[3])); ++y)
                for (int x = std::max(0, int(l.bounds[0])); x < std::min(1024, int(l.bounds[2])); ++x, ++all)
                    differ += mine[size_t(y) * 1024 + size_t(x)] != theirs[size_t(y) * 1024 + size_t(x)];
            EXPECT_GT(all, 0);
            EXPECT_GT(differ, all / 20) << differ << " of " << all << " pixels differ from English";
        }
    }
}

}  // namespace
