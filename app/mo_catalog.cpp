#include "app/mo_catalog.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace mm::i18n {

// The rule's grammar, loosest first, as in C:
//   cond  = or [ "?" cond ":" cond ]
//   or    = and { "||" and }        and = eq { "&&" eq }
//   eq    = rel { "==" | "!=" rel } rel = add { "<" | ">" | "<=" | ">=" add }
//   add   = mul { "+" | "-" mul }   mul = unary { "*" | "/" | "%" unary }
//   unary = "!" unary | "n" | number | "(" cond ")"
class RuleParser {
  public:
    explicit RuleParser(std::string_view text) : text_(text) {}

    std::optional<PluralRule> run() {
        PluralRule rule;
        rule_ = &rule;
        const int root = cond(0);
        skipSpace();
        if (root < 0 || !atEnd()) return std::nullopt;
        rule.root_ = root;
        return rule;
    }

  private:
    // A deeper expression is no plural rule: refused before it could exhaust the stack.
    static constexpr int MAX_DEPTH = 64;

    std::string_view text_;
    std::size_t at_ = 0;
    PluralRule* rule_ = nullptr;
    std::vector<int> heights_;

    void skipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
    }
    bool atEnd() const {
        return at_ >= text_.size() || text_[at_] == ';' || text_[at_] == '\n' || text_[at_] == '\0';
    }
    // The next token when it is `token` (skipped), else false.
    bool take(std::string_view token) {
        skipSpace();
        if (text_.substr(at_, token.size()) != token) return false;
        at_ += token.size();
        return true;
    }
    int node(char op, char op2, unsigned long value, int a, int b = -1, int c = -1) {
        int h = 0;
        for (int k : {a, b, c})
            if (k >= 0) h = std::max(h, heights_[std::size_t(k)]);
        if (h + 1 > MAX_DEPTH) return -1;
        rule_->nodes_.push_back({op, op2, value, a, b, c});
        heights_.push_back(h + 1);
        return int(rule_->nodes_.size()) - 1;
    }
    // A left-to-right run of operators of one level over operands of the next.
    template <class Next>
    int chain(int depth, std::initializer_list<std::string_view> ops, Next next) {
        int left = (this->*next)(depth);
        while (left >= 0) {
            std::string_view found;
            for (auto op : ops) {
                // Each level lists its two-letter operators first: "<" is not the start of "<=".
                skipSpace();
                if (text_.substr(at_, op.size()) == op) {
                    found = op;
                    break;
                }
            }
            if (found.empty()) break;
            at_ += found.size();
            const int right = (this->*next)(depth);
            if (right < 0) return -1;
            left = node(found[0], found.size() > 1 ? found[1] : '\0', 0, left, right);
        }
        return left;
    }
    int cond(int depth) {
        if (depth > MAX_DEPTH) return -1;
        const int test = chain(depth, {"||"}, &RuleParser::conj);
        if (test < 0 || !take("?")) return test;
        const int yes = cond(depth + 1);
        if (yes < 0 || !take(":")) return -1;
        const int no = cond(depth + 1);
        return no < 0 ? -1 : node('?', '\0', 0, test, yes, no);
    }
    int conj(int depth) { return chain(depth, {"&&"}, &RuleParser::equality); }
    int equality(int depth) { return chain(depth, {"==", "!="}, &RuleParser::relation); }
    int relation(int depth) { return chain(depth, {"<=", ">=", "<", ">"}, &RuleParser::sum); }
    int sum(int depth) { return chain(depth, {"+", "-"}, &RuleParser::product); }
    int product(int depth) { return chain(depth, {"*", "/", "%"}, &RuleParser::unary); }
    int unary(int depth) {
        if (depth > MAX_DEPTH) return -1;
        skipSpace();
        if (at_ >= text_.size()) return -1;
        const char c = text_[at_];
        if (c == '!' && text_.substr(at_, 2) != "!=") {
            ++at_;
            const int a = unary(depth + 1);
            return a < 0 ? -1 : node('~', '\0', 0, a);
        }
        if (c == 'n') {
            ++at_;
            return node('n', '\0', 0, -1);
        }
        if (c >= '0' && c <= '9') {
            // Unsigned and wrapping, as the C library reads it.
            unsigned long v = 0;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
                v = v * 10 + unsigned(text_[at_++] - '0');
            return node('#', '\0', v, -1);
        }
        if (c == '(') {
            ++at_;
            const int inner = cond(depth + 1);
            return inner < 0 || !take(")") ? -1 : inner;
        }
        return -1;
    }
};

std::optional<PluralRule> PluralRule::parse(std::string_view text) {
    return RuleParser(text).run();
}

std::optional<unsigned long> PluralRule::operator()(unsigned long n) const {
    if (root_ < 0) return std::nullopt;
    return eval(root_, n);
}

std::optional<unsigned long> PluralRule::eval(int at, unsigned long n) const {
    const Node& e = nodes_[std::size_t(at)];
    switch (e.op) {
        case 'n':
            return n;
        case '#':
            return e.value;
        case '~': {
            auto a = eval(e.a, n);
            return a ? std::optional<unsigned long>(!*a) : std::nullopt;
        }
        case '?': {
            auto t = eval(e.a, n);
            return t ? eval(*t ? e.b : e.c, n) : std::nullopt;
        }
        default:
            break;
    }
    const auto a = eval(e.a, n);
    if (!a) return std::nullopt;
    // || and && look at their right side only when the left does not decide.
    if (e.op == '|' || e.op == '&') {
        if ((e.op == '|') == (*a != 0)) return e.op == '|' ? 1UL : 0UL;
        const auto b = eval(e.b, n);
        return b ? std::optional<unsigned long>(*b != 0) : std::nullopt;
    }
    const auto b = eval(e.b, n);
    if (!b) return std::nullopt;
    const unsigned long x = *a, y = *b;
    const bool orEqual = e.op2 == '=';
    switch (e.op) {
        case '=':
            return x == y;
        case '!':
            return x != y;
        case '<':
            return orEqual ? x <= y : x < y;
        case '>':
            return orEqual ? x >= y : x > y;
        case '+':
            return x + y;
        case '-':
            return x - y;
        case '*':
            return x * y;
        case '/':
            return y == 0 ? std::nullopt : std::optional<unsigned long>(x / y);
        case '%':
            return y == 0 ? std::nullopt : std::optional<unsigned long>(x % y);
        default:
            return std::nullopt;
    }
}

namespace {

constexpr std::uint32_t MAGIC = 0x950412de;

// The first form of a stored original: up to its first NUL, as the lookup compares it.
std::string_view firstForm(std::string_view s) {
    return s.substr(0, s.find('\0'));
}

}  // namespace

std::optional<MoCatalog> MoCatalog::fromBytes(std::vector<char> bytes) {
    MoCatalog cat;
    cat.bytes_ = std::move(bytes);
    const auto& b = cat.bytes_;
    const std::uint64_t size = b.size();
    if (size < 28) return std::nullopt;
    auto word = [&](std::uint64_t at, bool swap) {
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            const auto byte =
                std::uint32_t(static_cast<unsigned char>(b[std::size_t(at) + std::size_t(swap ? 3 - k : k)]));
            v |= byte << (8 * k);
        }
        return v;
    };
    bool swap = false;
    if (word(0, false) != MAGIC) {
        swap = true;
        if (word(0, true) != MAGIC) return std::nullopt;
    }
    // Major revisions 0 and 1 share the tables read here (the system-dependent strings of
    // minor revision 1 are for <inttypes.h> formats, which the game's texts do not use).
    if ((word(4, swap) >> 16) > 1) return std::nullopt;
    const std::uint64_t count = word(8, swap), originals = word(12, swap), translations = word(16, swap);
    if (originals + count * 8 > size || translations + count * 8 > size) return std::nullopt;
    // A string: its length and offset, the NUL after it inside the file.
    auto string = [&](std::uint64_t at, std::uint32_t& offset, std::uint32_t& length) {
        length = word(at, swap);
        offset = word(at + 4, swap);
        return std::uint64_t(offset) + length < size && b[std::size_t(offset) + length] == '\0';
    };
    cat.entries_.resize(std::size_t(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        Entry& e = cat.entries_[std::size_t(i)];
        if (!string(originals + i * 8, e.originalAt, e.originalLength) ||
            !string(translations + i * 8, e.translationAt, e.translationLength))
            return std::nullopt;
        // The lookup is a binary search: the originals must be in order.
        if (i > 0 && firstForm(cat.original(std::size_t(i - 1))) >= firstForm(cat.original(std::size_t(i))))
            return std::nullopt;
    }
    // The plural rule from the header (the translation of ""), as the C library finds it; a
    // catalogue without one has two forms, the second for n != 1.
    cat.plural_ = *PluralRule::parse("n != 1");
    cat.nplurals_ = 2;
    if (const long h = cat.find(""); h >= 0) {
        const std::string_view header = firstForm(cat.translation(std::size_t(h)));
        const auto plural = header.find("plural="), nplurals = header.find("nplurals=");
        if (plural != std::string_view::npos && nplurals != std::string_view::npos) {
            std::size_t at = nplurals + 9;
            while (at < header.size() && (header[at] == ' ' || (header[at] >= '\t' && header[at] <= '\r')))
                ++at;
            if (at >= header.size() || header[at] < '0' || header[at] > '9') return std::nullopt;
            unsigned long n = 0;
            for (; at < header.size() && header[at] >= '0' && header[at] <= '9'; ++at)
                n = n > (~0UL - 9) / 10 ? ~0UL : n * 10 + unsigned(header[at] - '0');
            auto rule = PluralRule::parse(header.substr(plural + 7));
            // A rule that does not parse would pick forms at random: the catalogue is refused.
            if (!rule) return std::nullopt;
            cat.plural_ = std::move(*rule);
            cat.nplurals_ = n;
        }
    }
    return cat;
}

std::optional<MoCatalog> MoCatalog::fromFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return fromBytes(std::move(bytes));
}

std::string_view MoCatalog::original(std::size_t i) const {
    const Entry& e = entries_[i];
    return {bytes_.data() + e.originalAt, e.originalLength};
}

std::string_view MoCatalog::translation(std::size_t i) const {
    const Entry& e = entries_[i];
    return {bytes_.data() + e.translationAt, e.translationLength};
}

long MoCatalog::find(std::string_view key) const {
    std::size_t lo = 0, hi = entries_.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const int c = firstForm(original(mid)).compare(key);
        if (c == 0) return long(mid);
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

const char* MoCatalog::gettext(const char* msgid) const {
    const long i = find(msgid);
    return i < 0 ? msgid : bytes_.data() + entries_[std::size_t(i)].translationAt;
}

const char* MoCatalog::ngettext(const char* one, const char* many, unsigned long n) const {
    const char* english = n == 1 ? one : many;
    const long i = find(one);
    if (i < 0) return english;
    const auto form = plural_(n);
    if (!form) return english;
    // As the C library: a form past nplurals is the first, one past the stored forms too.
    unsigned long index = *form < nplurals_ ? *form : 0;
    const std::string_view forms = translation(std::size_t(i));
    std::size_t at = 0;
    for (; index > 0; --index) {
        at = forms.find('\0', at);
        if (at == std::string_view::npos) return forms.data();
        ++at;
    }
    return forms.data() + at;
}

}  // namespace mm::i18n
