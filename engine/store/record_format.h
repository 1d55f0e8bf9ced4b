#pragma once
// The on-disk form of a record: one JSON object whose fields are booleans,
// numbers, texts or flat lists of those. Pure functions, no file system, so the
// store and the fuzzer share exactly the same parser.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

// One element of a list field.
using ListItem = std::variant<bool, double, std::string>;
using FieldList = std::vector<ListItem>;
// A record field: a boolean, a number, a text, or a flat list of those.
using FieldValue = std::variant<bool, double, std::string, FieldList>;
// Fields by name; sorted, so a record is always written in the same order.
using Fields = std::map<std::string, FieldValue, std::less<>>;

// Larger files are refused without being read: no record of the game comes
// near this, and a runaway file must not take the game's memory with it.
inline constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 20;

struct ParsedRecord {
  std::optional<Fields> fields;  // set when the bytes are a valid record
  std::string error;             // otherwise why not: one line, printable ASCII
  bool ok() const { return fields.has_value(); }
};

// Bytes of a record file -> its fields, or the reason they are not a record.
// Refuses: more than kMaxRecordBytes, anything but strict JSON (valid UTF-8,
// nothing after the value), a top level that is not an object, a field that
// is null, an object or a list holding anything but booleans, numbers and texts,
// and numbers too large for a double.
ParsedRecord parseRecord(std::string_view bytes);

// Whether the file format can hold the value: finite numbers, UTF-8 texts.
bool isStorable(const FieldValue& value);

// Numbers that are whole are written as JSON integers ("starsOnLevel":[3,0,0]).
// Precondition: every value isStorable().
nlohmann::json toJson(const Fields& fields);
// The bytes saved for a record: compact JSON and a newline.
std::string serializeRecord(const Fields& fields);

}  // namespace engine
