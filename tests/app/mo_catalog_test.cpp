// The game's own catalogue reader (the browser build's): the same texts as the C library's
// gettext for every catalogue the build makes, and English, never a crash, for damaged files.
#include "app/mo_catalog.h"

#include <gtest/gtest.h>
#include <libintl.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <utility>

#include "app/i18n.h"

namespace {

using mm::i18n::MoCatalog;
using mm::i18n::PluralRule;

std::string_view firstForm(std::string_view s) {
    return s.substr(0, s.find('\0'));
}

class MoCatalogVsLibrary : public ::testing::Test {
  protected:
    void TearDown() override { mm::i18n::use("en", MATHMEADOW_BUILD_LOCALE); }
};

TEST_F(MoCatalogVsLibrary, EveryMessageOfEveryCatalogueIsTheLibrarys) {
    const auto& codes = mm::i18n::languages();
    ASSERT_GT(codes.size(), 1u);
    for (const auto& code : codes) {
        if (code == "en") continue;
        ASSERT_TRUE(mm::i18n::use(code, MATHMEADOW_BUILD_LOCALE)) << code;
        auto cat = MoCatalog::fromFile(std::filesystem::path(MATHMEADOW_BUILD_LOCALE) / code / "LC_MESSAGES" /
                                       "mathmeadow.mo");
        ASSERT_TRUE(cat) << code;
        ASSERT_GT(cat->size(), 50u) << code;
        int plurals = 0;
        for (std::size_t i = 0; i < cat->size(); ++i) {
            const std::string original(cat->original(i));
            const std::string one(firstForm(original));
            EXPECT_STREQ(cat->gettext(one.c_str()), dgettext("mathmeadow", one.c_str()))
                << code << ": \"" << one << "\"";
            if (one.size() == original.size()) continue;
            ++plurals;
            const std::string many = original.substr(one.size() + 1);
            for (unsigned long n = 0; n <= 200; ++n)
                ASSERT_STREQ(cat->ngettext(one.c_str(), many.c_str(), n),
                             dngettext("mathmeadow", one.c_str(), many.c_str(), n))
                    << code << ": \"" << one << "\" n=" << n;
        }
        EXPECT_GT(plurals, 0) << code;
        // A text the catalogue lacks is given back as it came, singular and plural.
        const char* absent = "No such text in any catalogue";
        EXPECT_EQ(cat->gettext(absent), absent);
        for (unsigned long n : {0UL, 1UL, 2UL})
            EXPECT_EQ(cat->ngettext(absent, "many", n), n == 1 ? absent : "many") << n;
    }
}

// A catalogue as msgfmt lays it out: the header, the two tables, then the strings.
struct Mo {
    std::vector<std::pair<std::string, std::string>> messages;
    bool big = false;

    std::vector<char> bytes() const {
        std::vector<char> out(28 + 16 * messages.size());
        std::string strings;
        const std::size_t base = out.size();
        auto put = [&](std::size_t at, std::uint32_t v) { put32(out, at, v); };
        put(0, 0x950412de);
        put(8, std::uint32_t(messages.size()));
        put(12, 28);
        put(16, std::uint32_t(28 + 8 * messages.size()));
        for (std::size_t i = 0; i < messages.size(); ++i) {
            const std::string* parts[] = {&messages[i].first, &messages[i].second};
            for (int t = 0; t < 2; ++t) {
                const std::size_t row = 28 + 8 * (t * messages.size() + i);
                put(row, std::uint32_t(parts[t]->size()));
                put(row + 4, std::uint32_t(base + strings.size()));
                strings += *parts[t];
                strings += '\0';
            }
        }
        out.insert(out.end(), strings.begin(), strings.end());
        return out;
    }
    void put32(std::vector<char>& b, std::size_t at, std::uint32_t v) const {
        for (int k = 0; k < 4; ++k) b[at + std::size_t(big ? 3 - k : k)] = char((v >> (8 * k)) & 0xff);
    }
};

std::string header(const std::string& pluralForms) {
    return "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: " + pluralForms + "\n";
}

Mo sample(std::string pluralForms = "nplurals=3; plural=n==1 ? 0 : n%10>=2 && n%10<=4 ? 1 : 2;") {
    using namespace std::string_literals;
    return {{{"", header(pluralForms)},
             {"%d star\0%d stars"s, "%d gwiazda\0%d gwiazdy\0%d gwiazd"s},
             {"Levels - Count", "Poziomy - Liczenie"},
             {"Play", "Graj"}}};
}

TEST(MoCatalog, ReadsBothByteOrdersWithTheHeadersPluralRule) {
    for (bool big : {false, true}) {
        Mo mo = sample();
        mo.big = big;
        auto cat = MoCatalog::fromBytes(mo.bytes());
        ASSERT_TRUE(cat) << big;
        EXPECT_STREQ(cat->gettext("Play"), "Graj");
        EXPECT_STREQ(cat->gettext("Levels - Count"), "Poziomy - Liczenie");
        EXPECT_STREQ(cat->gettext("%d star"), "%d gwiazda");
        const std::pair<unsigned long, const char*> forms[] = {{1, "%d gwiazda"},  {2, "%d gwiazdy"},
                                                               {24, "%d gwiazdy"}, {5, "%d gwiazd"},
                                                               {0, "%d gwiazd"},   {11, "%d gwiazd"}};
        for (auto [n, want] : forms) EXPECT_STREQ(cat->ngettext("%d star", "%d stars", n), want) << n;
    }
    // Without a plural rule: two forms, the second for every n but 1.
    Mo plain = sample();
    plain.messages[0].second = "Content-Type: text/plain; charset=UTF-8\n";
    auto cat = MoCatalog::fromBytes(plain.bytes());
    ASSERT_TRUE(cat);
    EXPECT_STREQ(cat->ngettext("%d star", "%d stars", 1), "%d gwiazda");
    EXPECT_STREQ(cat->ngettext("%d star", "%d stars", 5), "%d gwiazdy");
}

TEST(MoCatalog, DamagedFilesAreRefusedAndTheTextsStayEnglish) {
    using Damage = std::function<void(Mo&, std::vector<char>&)>;
    const auto rows = 28 + 8 * sample().messages.size();  // the translations' table
    const std::pair<const char*, Damage> cases[] = {
        {"empty", [](Mo&, std::vector<char>& b) { b.clear(); }},
        {"shorter than the header", [](Mo&, std::vector<char>& b) { b.resize(27); }},
        {"cut in the tables", [](Mo&, std::vector<char>& b) { b.resize(40); }},
        {"cut in the strings", [](Mo&, std::vector<char>& b) { b.pop_back(); }},
        {"not a catalogue", [](Mo& m, std::vector<char>& b) { m.put32(b, 0, 0x12345678); }},
        {"a later revision", [](Mo& m, std::vector<char>& b) { m.put32(b, 4, 2u << 16); }},
        {"more messages than the file holds", [](Mo& m, std::vector<char>& b) { m.put32(b, 8, 0xffffffff); }},
        {"a table past the end", [](Mo& m, std::vector<char>& b) { m.put32(b, 16, 0xfffffff0); }},
        {"a string past the end", [&](Mo& m, std::vector<char>& b) { m.put32(b, rows + 4, 0xfffffff0); }},
        {"a length past the end", [&](Mo& m, std::vector<char>& b) { m.put32(b, rows, 0xffffffff); }},
        {"a string without its end", [&](Mo& m, std::vector<char>& b) { m.put32(b, rows, 3); }},
        {"originals out of order", [](Mo& m, std::vector<char>& b) {
             std::swap(m.messages[2], m.messages[3]);
             b = m.bytes();
         }},
        {"a plural rule that is no expression", [](Mo& m, std::vector<char>& b) {
             m.messages[0].second = header("nplurals=2; plural=n !=;");
             b = m.bytes();
         }},
        {"a plural rule with a stray letter", [](Mo& m, std::vector<char>& b) {
             m.messages[0].second = header("nplurals=2; plural=(n > 1) x;");
             b = m.bytes();
         }},
        {"a plural rule too deep", [](Mo& m, std::vector<char>& b) {
             m.messages[0].second = header("nplurals=2; plural=" + std::string(5000, '(') + "n" + std::string(5000, ')') + ";");
             b = m.bytes();
         }},
        {"a plural rule too long", [](Mo& m, std::vector<char>& b) {
             std::string sum = "n";
             for (int i = 0; i < 5000; ++i) sum += "+n";
             m.messages[0].second = header("nplurals=2; plural=" + sum + ";");
             b = m.bytes();
         }},
        {"no number of forms", [](Mo& m, std::vector<char>& b) {
             m.messages[0].second = header("nplurals=; plural=n != 1;");
             b = m.bytes();
         }},
    };
    for (const auto& [what, damage] : cases) {
        for (bool big : {false, true}) {
            Mo mo = sample();
            mo.big = big;
            auto bytes = mo.bytes();
            damage(mo, bytes);
            EXPECT_FALSE(MoCatalog::fromBytes(bytes)) << what << (big ? " (big-endian)" : "");
        }
    }
}

TEST(MoCatalog, ADivisionByZeroInThePluralRuleGivesTheEnglishText) {
    const std::tuple<const char*, unsigned long, const char*> cases[] = {
        {"nplurals=3; plural=12/(n-3) % 3;", 3, "%d stars"},    // no form for 3 alone
        {"nplurals=3; plural=12/(n-3) % 3;", 1, "%d gwiazda"},  // 12 / (1 - 3 wrapped) = 0
        {"nplurals=3; plural=12/(n-3) % 3;", 9, "%d gwiazd"},   // 12 / 6 = 2
        {"nplurals=3; plural=n % (n/10);", 5, "%d stars"},
        {"nplurals=3; plural=n % (n/10);", 1, "%d star"},
        {"nplurals=3; plural=n % (n/10);", 21, "%d gwiazdy"},  // 21 % 2 = 1
    };
    for (auto [rule, n, want] : cases) {
        auto cat = MoCatalog::fromBytes(sample(rule).bytes());
        ASSERT_TRUE(cat) << rule;
        EXPECT_STREQ(cat->ngettext("%d star", "%d stars", n), want) << rule << " n=" << n;
    }
}

// Plural rules beyond the game's languages, each in a catalogue of six forms (and a message
// with three), against the C library for n = 0..200.
TEST_F(MoCatalogVsLibrary, PluralRulesAreEvaluatedAsTheLibraryDoes) {
    using namespace std::string_literals;
    const char* rules[] = {
        "n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5",
        "(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2)",
        "(n%100==1 ? 0 : n%100==2 ? 1 : n%100==3 || n%100==4 ? 2 : 3)",
        "(10 - n%7 - 2) % 6",
        "!n + !!(n%3) * 2 + (n > 5) + (n >= 7) + (n < 3 ? 0 : 1)",
        "(n-1) % 6",
        "n == 0 || 5 / n > 1 ? 1 : 2",
        "n && 12 % n == 0 ? 3 : 4",
        "n<=2 ? n : n>=100 ? 5 : n%2 ? 3 : 4",
        "\tn\t!= 1 ",
        "0",
        "n",
    };
    // The environment the game's use() sets up for a language; the rules' catalogues sit
    // where that language's would.
    ASSERT_TRUE(mm::i18n::use("de", MATHMEADOW_BUILD_LOCALE));
    const auto dir = std::filesystem::path(::testing::TempDir()) / "mm-plural-rules";
    std::filesystem::create_directories(dir / "de" / "LC_MESSAGES");
    int k = 0;
    for (const char* rule : rules) {
        Mo mo{{{"",
                "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=6; plural="s + rule + ";\n"},
               {"%d apple\0%d apples"s, "f0\0f1\0f2\0f3\0f4\0f5"s},
               {"%d pear\0%d pears"s, "g0\0g1\0g2"s}},
              k % 2 == 1};
        const std::string domain = "mm-rule-" + std::to_string(k++);
        const auto bytes = mo.bytes();
        std::ofstream(dir / "de" / "LC_MESSAGES" / (domain + ".mo"), std::ios::binary)
            .write(bytes.data(), std::streamsize(bytes.size()));
        bindtextdomain(domain.c_str(), dir.c_str());
        bind_textdomain_codeset(domain.c_str(), "UTF-8");
        auto cat = MoCatalog::fromBytes(bytes);
        ASSERT_TRUE(cat) << rule;
        ASSERT_STREQ(dngettext(domain.c_str(), "%d apple", "%d apples", 2),
                     cat->ngettext("%d apple", "%d apples", 2))
            << "the library read " << rule;
        for (unsigned long n = 0; n <= 200; ++n)
            for (const char* one : {"%d apple", "%d pear"})
                ASSERT_STREQ(cat->ngettext(one, "many", n), dngettext(domain.c_str(), one, "many", n))
                    << rule << " n=" << n;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
