#include "engine/store/record_format.h"

#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>

namespace engine {
namespace {

using json = nlohmann::json;

// Names from the file in messages: quoted, ASCII only and short, so a message
// stays one printable line whatever the file holds.
std::string shownName(std::string_view name) {
  std::string out = "\"";
  for (std::size_t i = 0; i < name.size() && i < 40; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out + (name.size() > 40 ? "...\"" : "\"");
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Length of the well-formed UTF-8 sequence at s[i] (RFC 3629: no overlong forms,
// no surrogates, nothing above U+10FFFF), or 0.
std::size_t utf8Length(std::string_view s, std::size_t i) {
  auto at = [&](std::size_t k) -> unsigned { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
  const unsigned c = at(i);
  auto cont = [&](std::size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
    const unsigned b = at(k);
    return b >= lo && b <= hi;
  };
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
  if (c == 0xE0) return cont(i + 1, 0xA0) && cont(i + 2) ? 3 : 0;
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(i + 1) && cont(i + 2) ? 3 : 0;
  if (c == 0xED) return cont(i + 1, 0x80, 0x9F) && cont(i + 2) ? 3 : 0;
  if (c == 0xF0) return cont(i + 1, 0x90) && cont(i + 2) && cont(i + 3) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3) return cont(i + 1) && cont(i + 2) && cont(i + 3) ? 4 : 0;
  if (c == 0xF4) return cont(i + 1, 0x80, 0x8F) && cont(i + 2) && cont(i + 3) ? 4 : 0;
  return 0;
}

bool validUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = utf8Length(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Every byte that does not start a well-formed sequence becomes U+FFFD.
std::string replaceInvalidUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = utf8Length(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

// Numbers past a double's smallest step read as strtod reads them (0 or a
// subnormal); only those beyond its largest are out of range. The C locale keeps
// the decimal point a point whatever the game's locale.
std::optional<double> readDouble(const char* first, const char* last) {
  double d = 0;
#ifdef __EMSCRIPTEN__
  // The browser build's C++ library reads no floating-point numbers with from_chars:
  // strtod in the C locale reads the same text, and what from_chars would refuse (a sign
  // or a space in front, hexadecimal) is refused first.
  static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (first == last || *first == '+' || std::isspace(static_cast<unsigned char>(*first)) ||
      std::find_if(first, last, [](char ch) { return ch == 'x' || ch == 'X'; }) != last)
    return std::nullopt;
  const std::string number(first, last);
  char* end = nullptr;
  errno = 0;
  d = ::strtod_l(number.c_str(), &end, cLocale);
  if (end != number.c_str() + number.size()) return std::nullopt;
  if (errno == ERANGE && !std::isfinite(d)) return std::nullopt;
  return d;
#else
  auto [ptr, ec] = std::from_chars(first, last, d);
  if (ec == std::errc() && ptr == last) return d;
  if (ec != std::errc::result_out_of_range) return std::nullopt;
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const std::string text(first, last);
  d = ::strtod_l(text.c_str(), nullptr, c);
  if (!std::isfinite(d)) return std::nullopt;
  return d;
#endif
}

// Reads the bytes of a record file. Strings, numbers and literals are read in
// place; a nested object or list is checked by a loop with a stack of its own and
// kept raw, so no depth reaches the call stack.
class Parser {
 public:
  explicit Parser(std::string_view bytes) : s_(bytes) {}

  ParsedRecord parse() {
    ParsedRecord out;
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    space();
    if (pos_ >= s_.size() || s_[pos_] != '{') {
      out.error = pos_ >= s_.size() ? "no JSON object in it" : "top level is not an object";
      return out;
    }
    ++pos_;
    Fields fields;
    std::size_t repeated = 0;
    std::string firstRepeated;
    space();
    if (take('}')) {
      out.fields = std::move(fields);
      return out;
    }
    for (;;) {
      space();
      std::string name;
      if (!fieldName(name)) return failed(out);
      space();
      if (!take(':')) return failed(out);
      space();
      std::optional<FieldValue> value = fieldValue();
      if (!value) return failed(out);
      std::string shown = repeated == 0 ? shownName(name) : std::string();
      if (!fields.insert_or_assign(std::move(name), std::move(*value)).second && repeated++ == 0) {
        firstRepeated = std::move(shown);
      }
      space();
      if (take(',')) continue;
      if (take('}')) break;
      return failed(out);
    }
    // Whatever follows the closing brace is no part of the record.
    std::size_t stray = 0;
    for (std::size_t i = pos_; i < s_.size(); ++i) stray += isSpace(s_[i]) ? 0 : 1;
    if (repeated) {
      out.dropped = repeated == 1 ? "an earlier value of " + firstRepeated
                                  : std::to_string(repeated) + " earlier values of repeated names (" +
                                        firstRepeated + " first)";
    }
    if (stray) {
      out.dropped += (out.dropped.empty() ? "" : ", and ") + std::to_string(stray) +
                     " bytes after the closing brace";
    }
    out.fields = std::move(fields);
    return out;
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;

  ParsedRecord& failed(ParsedRecord& out) const {
    out.error = pos_ >= s_.size() ? std::string("not valid JSON (ends inside the object)")
                                  : "not valid JSON (at byte " + std::to_string(pos_) + ")";
    return out;
  }

  char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
  bool atEnd() const { return pos_ >= s_.size(); }
  bool take(char c) {
    if (atEnd() || s_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  void space() {
    while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
  }
  bool literal(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // From the opening quote to the closing one; false when the bytes end first.
  // Inside, a backslash hides the byte after it and every other byte is allowed:
  // what is wrong inside a string spoils only that string.
  bool skipString() {
    if (!take('"')) return false;
    while (pos_ < s_.size()) {
      const char c = s_[pos_++];
      if (c == '"') return true;
      if (c == '\\') {
        if (pos_ >= s_.size()) return false;
        ++pos_;
      }
    }
    return false;
  }

  // The string's text, or nullopt when it is not valid (its bytes are still skipped).
  // False only when the bytes end before the string does.
  bool string(std::optional<std::string>& text) {
    const std::size_t start = pos_;
    if (!skipString()) return false;
    text = decode(s_.substr(start + 1, pos_ - start - 2));
    return true;
  }

  static std::optional<std::string> decode(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
      const auto c = static_cast<unsigned char>(in[i]);
      if (c < 0x20) return std::nullopt;
      if (c != '\\') {
        const std::size_t n = utf8Length(in, i);
        if (n == 0) return std::nullopt;
        out.append(in.substr(i, n));
        i += n;
        continue;
      }
      if (i + 1 >= in.size()) return std::nullopt;
      const char e = in[i + 1];
      i += 2;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          auto unit = [&](std::uint32_t& u) {
            if (i + 4 > in.size()) return false;
            u = 0;
            for (int k = 0; k < 4; ++k) {
              const int h = hexDigit(in[i + static_cast<std::size_t>(k)]);
              if (h < 0) return false;
              u = u * 16 + static_cast<std::uint32_t>(h);
            }
            i += 4;
            return true;
          };
          std::uint32_t cp = 0;
          if (!unit(cp)) return std::nullopt;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return std::nullopt;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t low = 0;
            if (i + 2 > in.size() || in[i] != '\\' || in[i + 1] != 'u') return std::nullopt;
            i += 2;
            if (!unit(low) || low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          appendUtf8(out, cp);
          break;
        }
        default:
          return std::nullopt;
      }
    }
    return out;
  }

  bool fieldName(std::string& name) {
    const std::size_t start = pos_;
    std::optional<std::string> text;
    if (!string(text)) return false;
    if (text) {
      name = std::move(*text);
    } else {
      name = kRawNameMark;
      name.append(s_.substr(start + 1, pos_ - start - 2));
    }
    return true;
  }

  // JSON's number grammar, strictly: no leading zeros, no bare point, no plus sign.
  bool skipNumber() {
    take('-');
    if (take('0')) {
    } else if (peek() >= '1' && peek() <= '9') {
      while (peek() >= '0' && peek() <= '9') ++pos_;
    } else {
      return false;
    }
    if (take('.')) {
      if (!(peek() >= '0' && peek() <= '9')) return false;
      while (peek() >= '0' && peek() <= '9') ++pos_;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      if (!take('+')) take('-');
      if (!(peek() >= '0' && peek() <= '9')) return false;
      while (peek() >= '0' && peek() <= '9') ++pos_;
    }
    return true;
  }

  RawValue rawFrom(std::size_t start) const { return RawValue{std::string(s_.substr(start, pos_ - start))}; }

  // A scalar, or a raw value for anything else; nullopt when the bytes are no JSON value.
  std::optional<ListItem> item() {
    const std::size_t start = pos_;
    switch (peek()) {
      case '"': {
        std::optional<std::string> text;
        if (!string(text)) return std::nullopt;
        if (text) return ListItem(std::move(*text));
        return ListItem(rawFrom(start));
      }
      case 't':
        if (literal("true")) return ListItem(true);
        return std::nullopt;
      case 'f':
        if (literal("false")) return ListItem(false);
        return std::nullopt;
      case '-':
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9': {
        if (!skipNumber()) return std::nullopt;
        if (auto d = readDouble(s_.data() + start, s_.data() + pos_)) return ListItem(*d);
        return ListItem(rawFrom(start));
      }
      default:
        if (!skipValue()) return std::nullopt;
        return ListItem(rawFrom(start));
    }
  }

  std::optional<FieldValue> fieldValue() {
    if (peek() != '[') {
      std::optional<ListItem> v = item();
      if (!v) return std::nullopt;
      return std::visit([](auto&& x) { return FieldValue(std::move(x)); }, std::move(*v));
    }
    ++pos_;
    FieldList list;
    space();
    if (take(']')) return FieldValue(std::move(list));
    for (;;) {
      space();
      std::optional<ListItem> v = item();
      if (!v) return std::nullopt;
      list.push_back(std::move(*v));
      space();
      if (take(',')) continue;
      if (take(']')) return FieldValue(std::move(list));
      return std::nullopt;
    }
  }

 public:
  // Any one JSON value, checked and passed over. Objects and lists open and close
  // on a stack of brackets rather than by recursion.
  bool skipValue() {
    std::string open;  // the brackets still open, innermost last
    for (;;) {
      // A value is expected here.
      space();
      switch (peek()) {
        case '{':
          ++pos_;
          space();
          if (take('}')) break;
          open += '{';
          if (!skipMember()) return false;
          continue;
        case '[':
          ++pos_;
          space();
          if (take(']')) break;
          open += '[';
          continue;
        case '"':
          if (!skipString()) return false;
          break;
        case 't':
          if (!literal("true")) return false;
          break;
        case 'f':
          if (!literal("false")) return false;
          break;
        case 'n':
          if (!literal("null")) return false;
          break;
        default:
          if (!skipNumber()) return false;
          break;
      }
      // After a value: close what it ends, or go on to the next one.
      for (;;) {
        if (open.empty()) return true;
        space();
        const char close = open.back() == '{' ? '}' : ']';
        if (take(close)) {
          open.pop_back();
          continue;
        }
        if (!take(',')) return false;
        if (open.back() == '{' && !skipMember()) return false;
        break;
      }
    }
  }

 private:
  // A member's name and colon, up to its value.
  bool skipMember() {
    space();
    if (!skipString()) return false;
    space();
    return take(':');
  }
};

json numberJson(double d) {
  // Whole numbers in int64 range convert exactly, so they read back the same.
  if (d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
    return json(static_cast<std::int64_t>(d));
  }
  return json(d);
}

void appendNumber(std::string& out, double d) {
  if (d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
    out += std::to_string(static_cast<std::int64_t>(d));
  } else {
    out += json(d).dump();
  }
}

// As the usual JSON writers escape: the two that must be, and control characters.
void appendString(std::string& out, std::string_view s) {
  out += '"';
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void appendItem(std::string& out, const ListItem& item) {
  if (auto d = std::get_if<double>(&item)) {
    appendNumber(out, *d);
  } else if (auto b = std::get_if<bool>(&item)) {
    out += *b ? "true" : "false";
  } else if (auto s = std::get_if<std::string>(&item)) {
    appendString(out, *s);
  } else {
    out += std::get<RawValue>(item).bytes;
  }
}

bool isRawName(std::string_view name) { return !name.empty() && name[0] == kRawNameMark; }

// Raw values are shown as documents only while shallow: showing one is recursive.
constexpr int kShownDepth = 100;

bool shallow(std::string_view bytes) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kShownDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

json rawJson(const RawValue& raw) {
  if (shallow(raw.bytes)) {
    json doc = json::parse(raw.bytes, nullptr, false);
    if (!doc.is_discarded()) return doc;
  }
  return json(replaceInvalidUtf8(raw.bytes));
}

json itemJson(const ListItem& item) {
  if (auto d = std::get_if<double>(&item)) return numberJson(*d);
  if (auto b = std::get_if<bool>(&item)) return json(*b);
  if (auto s = std::get_if<std::string>(&item)) return json(*s);
  return rawJson(std::get<RawValue>(item));
}

// A value or name can be written when reading its bytes back gives it again.
std::optional<Fields> readBack(const std::string& bytes) { return Parser(bytes).parse().fields; }

// A raw value in a list is read back as an entry of one, where a list is a raw value too.
bool storableItem(const ListItem& item, bool inList) {
  if (auto d = std::get_if<double>(&item)) return std::isfinite(*d);
  if (auto s = std::get_if<std::string>(&item)) return validUtf8(*s);
  if (auto r = std::get_if<RawValue>(&item)) {
    auto back = readBack(inList ? "{\"\":[" + r->bytes + "]}" : "{\"\":" + r->bytes + "}");
    if (!back || back->size() != 1) return false;
    const FieldValue& v = back->begin()->second;
    if (!inList) return v == FieldValue(*r);
    auto list = std::get_if<FieldList>(&v);
    return list && list->size() == 1 && list->front() == item;
  }
  return true;
}

}  // namespace

ParsedRecord parseRecord(std::string_view bytes) {
  ParsedRecord out;
  if (bytes.empty()) {
    out.error = "empty file";
    return out;
  }
  if (bytes.size() > kMaxRecordBytes) {
    out.error = "too large (" + std::to_string(bytes.size()) + " bytes, limit " +
                std::to_string(kMaxRecordBytes) + ")";
    return out;
  }
  return Parser(bytes).parse();
}

bool isStorable(const FieldValue& value) {
  if (auto list = std::get_if<FieldList>(&value)) {
    for (const auto& item : *list) {
      if (!storableItem(item, true)) return false;
    }
    return true;
  }
  return std::visit(
      [](const auto& v) {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, FieldList>) {
          return true;
        } else {
          return storableItem(ListItem(v), false);
        }
      },
      value);
}

bool isStorableName(std::string_view name) {
  if (!isRawName(name)) return validUtf8(name);
  auto back = readBack("{\"" + std::string(name.substr(1)) + "\":0}");
  return back && back->size() == 1 && back->begin()->first == name;
}

json toJson(const Fields& fields) {
  json out = json::object();
  for (const auto& [name, value] : fields) {
    json& slot = out[isRawName(name) ? replaceInvalidUtf8(name.substr(1)) : name];
    if (auto list = std::get_if<FieldList>(&value)) {
      json arr = json::array();
      for (const auto& item : *list) arr.push_back(itemJson(item));
      slot = std::move(arr);
    } else {
      slot = std::visit(
          [](const auto& v) -> json {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, FieldList>) {
              return json();
            } else {
              return itemJson(ListItem(v));
            }
          },
          value);
    }
  }
  return out;
}

std::string serializeRecord(const Fields& fields) {
  std::string out = "{";
  bool first = true;
  for (const auto& [name, value] : fields) {
    if (!first) out += ',';
    first = false;
    if (isRawName(name)) {
      out += '"';
      out.append(name, 1);
      out += '"';
    } else {
      appendString(out, name);
    }
    out += ':';
    if (auto list = std::get_if<FieldList>(&value)) {
      out += '[';
      for (std::size_t i = 0; i < list->size(); ++i) {
        if (i) out += ',';
        appendItem(out, (*list)[i]);
      }
      out += ']';
    } else {
      std::visit(
          [&](const auto& v) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(v)>, FieldList>) appendItem(out, ListItem(v));
          },
          value);
    }
  }
  out += "}\n";
  return out;
}

}  // namespace engine
