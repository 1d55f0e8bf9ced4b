// The game's language: which one a run plays in, and what the catalogues give back.
#include "app/i18n.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/common.h"
#include "app/mode_info.h"
#include "engine/display/resources.h"
#include "game/options.h"

namespace {

TEST(Language, TagsMatchACatalogueOrNone) {
    const std::pair<const char*, const char*> cases[] = {
        {"de", "de"},           {"de_DE.UTF-8", "de"}, {"de_AT@euro", "de"}, {"fr_CA", "fr"},
        {"pt_BR.utf8", "pt_BR"}, {"pt", "pt_BR"},      {"pt-br", "pt_BR"},   {"pt_PT", "pt_BR"},
        {"zh_CN.UTF-8", "zh_CN"}, {"zh", "zh_CN"},     {"zh-SG", "zh_CN"},   {"RU_ru", "ru"},
        {"en_GB", "en"},        {"es_MX", "es"},
        // Traditional characters are another writing: no match rather than the wrong one.
        {"zh_TW", ""},          {"zh_HK.UTF-8", ""},   {"C", ""},            {"POSIX", ""},
        {"C.UTF-8", ""},        {"", ""},              {"xx", ""},           {"_DE", ""},
    };
    for (auto [tag, want] : cases) EXPECT_EQ(mm::i18n::match(tag).value_or(""), want) << "tag \"" << tag << "\"";
}

TEST(Language, OptionFirstThenTheEnvironmentThenEnglish) {
    using Env = std::map<std::string, std::string>;
    struct Case {
        std::string option;
        Env env;
        std::string code, from;
    } cases[] = {
        {"", {}, "en", "default"},
        {"ru", {{"LANG", "de_DE.UTF-8"}}, "ru", "--language"},
        {"", {{"LANG", "de_DE.UTF-8"}}, "de", "LANG"},
        {"", {{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, "fr", "LC_MESSAGES"},
        {"", {{"LC_MESSAGES", "fr_FR.UTF-8"}, {"LC_ALL", "es_ES.UTF-8"}}, "es", "LC_ALL"},
        // LANGUAGE is a list: the first entry with a catalogue wins.
        {"", {{"LANGUAGE", "nl:xx:pt_BR:fr"}, {"LC_ALL", "es_ES.UTF-8"}}, "pt_BR", "LANGUAGE"},
        {"", {{"LANGUAGE", "nl"}, {"LANG", "zh_CN.UTF-8"}}, "zh_CN", "LANG"},
        // The locale that the messages follow is "C": English, whatever LANG says.
        {"", {{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, "en", "LC_ALL"},
        {"", {{"LANG", "nl_NL.UTF-8"}}, "en", "LANG"},
        {"", {{"LANG", ""}}, "en", "default"},
    };
    for (auto& c : cases) {
        auto getenv = [&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        auto got = mm::i18n::choose(c.option, getenv);
        EXPECT_EQ(got.code, c.code) << "option \"" << c.option << "\", " << c.env.size() << " variables";
        EXPECT_EQ(got.from, c.from) << "option \"" << c.option << "\"";
    }
}

TEST(Language, TheOptionTakesACodeAndRefusesOthersWithTheList) {
    EXPECT_EQ(mm::parseArgs({"--language", "zh_CN"}).action, mm::ParsedArgs::Action::Run);
    EXPECT_EQ(mm::parseArgs({"--language=de"}).options.language, "de");
    for (const char* bad : {"xx", "C", "zh_TW", ""}) {
        auto r = mm::parseArgs({"--language", bad});
        EXPECT_EQ(r.action, mm::ParsedArgs::Action::Error) << bad;
        EXPECT_NE(r.error.find("the languages are: en, es, fr, de, pt_BR, ru, zh_CN"), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line: " << r.error;
    }
    EXPECT_NE(mm::helpText().find("--language CODE"), std::string::npos);
}

class Catalogues : public ::testing::Test {
  protected:
    void TearDown() override {
        mm::i18n::use("en", MATHMEADOW_BUILD_LOCALE);
        mm::i18n::useFaces(MATHMEADOW_DEFAULT_ASSETS);
    }
};

TEST_F(Catalogues, GiveEachLanguageItsTextsNumbersAndPluralForms) {
    ASSERT_TRUE(mm::i18n::use("ru", MATHMEADOW_BUILD_LOCALE));
    EXPECT_EQ(mm::i18n::current(), "ru");
    EXPECT_STREQ(mm::tr("Levels - Count"), "Уровни - Счёт");
    EXPECT_EQ(mm::trf("Level %d", 12), "Уровень 12");
    // Russian has three forms: 1, 21 / 2-4, 22 / 5-20, 11.
    const std::pair<long, const char*> ru[] = {{1, "1 звезда"}, {21, "21 звезда"}, {3, "3 звезды"},
                                               {22, "22 звезды"}, {5, "5 звёзд"},   {11, "11 звёзд"},
                                               {12, "12 звёзд"},  {0, "0 звёзд"}};
    for (auto [n, want] : ru) EXPECT_EQ(mm::trn("%d star", "%d stars", n), want) << n;

    ASSERT_TRUE(mm::i18n::use("fr", MATHMEADOW_BUILD_LOCALE));
    EXPECT_EQ(mm::trn("%d star", "%d stars", 0), "0 étoile");  // French: 0 is singular
    EXPECT_EQ(mm::trn("%d star", "%d stars", 2), "2 étoiles");
    ASSERT_TRUE(mm::i18n::use("zh_CN", MATHMEADOW_BUILD_LOCALE));
    EXPECT_EQ(mm::trf("Level %d", 3), "第 3 关");
    EXPECT_EQ(mm::trn("%d star", "%d stars", 3), "3 颗星");

    // English is the source, exactly; a code without a catalogue leaves English in use.
    ASSERT_TRUE(mm::i18n::use("en", MATHMEADOW_BUILD_LOCALE));
    EXPECT_EQ(mm::trf("Level %d", 3), "Level 3");
    EXPECT_EQ(mm::trn("%d star", "%d stars", 1), "1 star");
    EXPECT_EQ(mm::trn("%d star", "%d stars", 0), "0 stars");
    EXPECT_FALSE(mm::i18n::use("de", "/nonexistent"));
    EXPECT_EQ(mm::i18n::current(), "en");
    EXPECT_STREQ(mm::tr("Levels - Count"), "Levels - Count");
}

}  // namespace

namespace {

// Code points of a UTF-8 text (the catalogues are UTF-8 throughout).
std::vector<Uint32> codePoints(const std::string& s) {
    std::vector<Uint32> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        Uint32 cp = n == 1 ? c : c & (0x3F >> (n - 1));
        for (int k = 1; k < n && i + size_t(k) < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
        out.push_back(cp);
        i += size_t(n);
    }
    return out;
}

TEST_F(Catalogues, EveryTextOnScreenHasItsLettersInItsFaceAndFitsItsPlace) {
    struct Place {
        std::string text;
        double size, room;  // as the chooser title and the play scene's level label are laid out
    };
    int largestLevel = 0;
    for (const auto& m : mm::modeInfos()) largestLevel = std::max(largestLevel, m.totalLevels);
    ASSERT_GT(largestLevel, 0);
    for (const auto& lang : mm::i18n::languages()) {
        SCOPED_TRACE(lang);
        ASSERT_TRUE(mm::i18n::use(lang, MATHMEADOW_BUILD_LOCALE));
        mm::i18n::useFaces(MATHMEADOW_DEFAULT_ASSETS);
        engine::Resources res(MATHMEADOW_DEFAULT_ASSETS, [](const std::string&) {});
        engine::Resources::setCurrent(&res);
        std::vector<Place> places;
        for (const auto& m : mm::modeInfos()) places.push_back({mm::tr(m.chooserTitle.c_str()), 40, 1024 - 2 * 120});
        places.push_back({mm::trf("Level %d", largestLevel), 30, 2 * 64 - 8});
        TTF_Font* face = res.font(engine::FontKind::Bold, 40);
        ASSERT_NE(face, nullptr);
        for (const auto& p : places) {
            SCOPED_TRACE(p.text);
            for (Uint32 cp : codePoints(p.text)) EXPECT_TRUE(TTF_GlyphIsProvided32(face, cp)) << "U+" << std::hex << cp;
            // Made smaller to fit, and never so small that a child cannot read it.
            const double size = mm::fittedTextSize(p.text, engine::FontKind::Bold, p.size, p.room);
            EXPECT_LE(res.textSize(p.text, engine::FontKind::Bold, size).w, p.room);
            EXPECT_GE(size, 0.6 * p.size);
            if (lang == "en") {
                EXPECT_EQ(size, p.size) << "English keeps its sizes";
            }
        }
    }
}

}  // namespace
