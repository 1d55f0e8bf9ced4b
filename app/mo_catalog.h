// A compiled gettext catalogue (.mo) read by the game itself, for the browser build, whose C
// library fails inside its own lookup. Built and tested on the desktop too, where it must give
// exactly what the C library gives. It reads only inside the bytes it holds: a damaged file is
// refused whole (the texts stay English), never read past its end.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace mm::i18n {

// The catalogue header's "plural=EXPR": a C expression of n over unsigned integers
// (! ?: || && == != < > <= >= + - * / % and parentheses), as the C library evaluates it.
class PluralRule {
  public:
    // The expression up to its ';', a line's end or the text's end; nothing when it is not one.
    static std::optional<PluralRule> parse(std::string_view text);
    // The form for n; nothing where the expression divides by zero.
    std::optional<unsigned long> operator()(unsigned long n) const;

  private:
    struct Node {
        char op;   // 'n', '#' (a number), '~' (not), '?', or a binary operator's first letter
        char op2;  // '=' for "<=" ">=" "!=" "=="
        unsigned long value;
        int a, b, c;  // operands' nodes
    };
    std::vector<Node> nodes_;
    int root_ = -1;
    std::optional<unsigned long> eval(int at, unsigned long n) const;
    friend class RuleParser;
};

class MoCatalog {
  public:
    // A catalogue from its bytes (either byte order); nothing when they are not a whole,
    // well-formed one with the originals in order and a plural rule that parses.
    static std::optional<MoCatalog> fromBytes(std::vector<char> bytes);
    static std::optional<MoCatalog> fromFile(const std::filesystem::path& path);

    // The translation of msgid (of its first form, for a text with plural forms), or msgid.
    const char* gettext(const char* msgid) const;
    // The plural form the language wants for n, or English (one for n == 1, else many)
    // where there is none.
    const char* ngettext(const char* one, const char* many, unsigned long n) const;

    // The messages as stored, in order: the original ("one\0many" for plural ones) and its
    // translation ("form0\0form1...").
    std::size_t size() const { return entries_.size(); }
    std::string_view original(std::size_t i) const;
    std::string_view translation(std::size_t i) const;

  private:
    struct Entry {
        std::uint32_t originalAt, originalLength, translationAt, translationLength;
    };
    std::vector<char> bytes_;
    std::vector<Entry> entries_;
    PluralRule plural_;
    unsigned long nplurals_ = 2;
    // The entry whose original's first form is key, or -1.
    long find(std::string_view key) const;
};

}  // namespace mm::i18n
