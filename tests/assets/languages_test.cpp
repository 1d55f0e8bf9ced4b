// The other languages' files (l10n.list): every language of po/LINGUAS has its menu labels
// and its spoken praise; a label is whole (made smaller, never cut) and the praise is heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>

#include "support.h"

namespace fs = std::filesystem;
using namespace assettest;

namespace {

std::vector<std::string> otherLanguages() {
    std::vector<std::string> out;
    for (const auto& l : readLines(repoRoot() / "po" / "LINGUAS"))
        if (!l.empty() && l[0] != '#') out.push_back(l);
    return out;
}

const char* const kLabels[] = {"counting", "missing-number", "addition", "subtraction", "multiplication", "division"};
const char* const kPraise[] = {"good_job", "great", "very_good", "you_did_it"};

TEST(LanguageFiles, EveryLanguageHasItsLabelsAndItsPraise) {
    const auto listed = readLines(assetDir() / "l10n.list");
    const std::set<std::string> have(listed.begin(), listed.end());
    ASSERT_FALSE(otherLanguages().empty());
    for (const auto& lang : otherLanguages()) {
        for (const char* l : kLabels) {
            const std::string p = "images/l10n/" + lang + "/text-" + l + ".png";
            EXPECT_TRUE(have.count(p) && fs::is_regular_file(assetDir() / p)) << p;
        }
        for (const char* s : kPraise) {
            const std::string p = "audio/l10n/" + lang + "/" + s + ".mp3";
            EXPECT_TRUE(have.count(p) && fs::is_regular_file(assetDir() / p)) << p;
        }
    }
}

TEST(LanguageFiles, EachLabelIsWholeAndFillsItsPlace) {
    for (const auto& lang : otherLanguages())
        for (const char* l : kLabels) {
            const std::string p = "images/l10n/" + lang + "/text-" + l + ".png";
            SCOPED_TRACE(p);
            SurfacePtr s = loadRgba(p);
            ASSERT_NE(s, nullptr);
            ASSERT_EQ(s->w, 580);
            ASSERT_EQ(s->h, 135);
            int x0 = s->w, x1 = -1, y0 = s->h, y1 = -1;
            for (int y = 0; y < s->h; ++y)
                for (int x = 0; x < s->w; ++x)
                    if (pixel(s.get(), x, y).a > 24) {
                        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                    }
            ASSERT_GE(x1, 0) << "nothing drawn";
            // Cut letters would touch the picture's edge; shrunk ones keep clear of it.
            EXPECT_GT(x0, 0);
            EXPECT_LT(x1, s->w - 1);
            EXPECT_GT(y0, 0);
            EXPECT_LT(y1, s->h - 1);
            // Big enough to read: at least a third of the label's height.
            EXPECT_GT(y1 - y0, s->h / 3);
        }
}

TEST(LanguageFiles, EachPraiseIsSpokenAloudInItsLanguage) {
    for (const auto& lang : otherLanguages())
        for (const char* name : kPraise) {
            const std::string p = "audio/l10n/" + lang + "/" + name + ".mp3";
            SCOPED_TRACE(p);
            std::string why;
            auto c = loadSound(p, &why);
            ASSERT_NE(c, nullptr) << why;
            const auto s = samplesOf(*c);
            const double seconds = double(s.size()) / kChannels / kRate;
            EXPECT_GT(seconds, 0.3);
            EXPECT_LT(seconds, 4.0);
            double energy = 0;
            for (std::int16_t v : s) energy += double(v) * v;
            EXPECT_GT(20 * std::log10(std::sqrt(energy / std::max<size_t>(1, s.size())) / 32768.0), -35.0)
                << "too quiet to hear over the music";
            EXPECT_NE(readBytes(assetDir() / p), readBytes(assetDir() / ("audio/" + std::string(name) + ".mp3")))
                << "the English praise, not this language's";
        }
}

}  // namespace
