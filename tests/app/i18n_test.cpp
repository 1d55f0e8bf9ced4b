// The game's language: which one a run plays in, and what the catalogues give back.
#include "app/i18n.h"

#include <gtest/gtest.h>

#include <map>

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
    void TearDown() override { mm::i18n::use("en", MATHMEADOW_BUILD_LOCALE); }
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
