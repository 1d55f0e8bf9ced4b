#pragma once
// The on-disk form of a record: one JSON object whose fields are booleans,
// numbers, texts or lists of those. Whatever else a field holds (null, an object,
// a list inside a list, a number beyond a double, a text that is not valid UTF-8)
// is kept as its bytes, so that one odd value never costs the rest of the record
// and what a later version of the game wrote survives this one. Pure functions,
// no file system, so the store and the fuzzer share exactly the same parser.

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

// A value of no kind the game reads, exactly as the file held it (no surrounding
// space): "null", "{...}", "[[1],2]", "1e999", a text with bytes that are not
// UTF-8. It is written back byte for byte.
struct RawValue {
  std::string bytes;
  bool operator==(const RawValue&) const = default;
};

// One element of a list field.
using ListItem = std::variant<bool, double, std::string, RawValue>;
using FieldList = std::vector<ListItem>;
// A record field: a boolean, a number, a text, a list of those, or a raw value.
using FieldValue = std::variant<bool, double, std::string, FieldList, RawValue>;
// Fields by name; sorted, so a record is always written in the same order.
// A name in the file that is not readable text is kept as its bytes between the
// quotes, after a first byte 0xFF (which no UTF-8 text holds).
using Fields = std::map<std::string, FieldValue, std::less<>>;
inline constexpr char kRawNameMark = '\xff';

// Larger files are refused without being read: a runaway file must not take the
// game's memory with it. Up to this a record is read whole, however it was padded or
// however long its lists (a list element costs some 40 bytes in memory, so the worst file
// of this size takes a few hundred megabytes while it is read).
inline constexpr std::size_t kMaxRecordBytes = std::size_t{16} << 20;
// No record the game writes comes near this; one larger that the next save would write
// back smaller (padding) is copied aside first, for a person to see what it was.
inline constexpr std::size_t kUsualRecordBytes = std::size_t{1} << 20;

struct ParsedRecord {
  std::optional<Fields> fields;  // set when the bytes are a valid record
  std::string error;             // otherwise why not: one line, printable ASCII
  // What of the bytes the fields do not hold, when anything: earlier values of a
  // repeated name, bytes after the closing brace. One line, printable ASCII.
  std::string dropped;
  bool ok() const { return fields.has_value(); }
};

// Bytes of a record file -> its fields, or the reason they are not a record.
// Takes any JSON object at the start of the bytes (after a UTF-8 byte order mark
// and white space); with a repeated name the last value wins; bytes after the
// object's closing brace are ignored. A text that breaks only the rules inside a
// string (bytes that are not UTF-8, a lone surrogate escape, an unknown escape, a
// control character) makes that one value, or name, raw. Refuses: more than
// kMaxRecordBytes, and bytes with no complete JSON object at their start.
// Never recurses, so any depth of nesting is safe.
ParsedRecord parseRecord(std::string_view bytes);

// Whether the file format can hold the value: finite numbers, UTF-8 texts, raw
// values that are one JSON value as parseRecord reads them.
bool isStorable(const FieldValue& value);
// Whether a field of that name can be written: UTF-8 text, or a raw name as the
// parser keeps it.
bool isStorableName(std::string_view name);

// The record as a JSON document, to show and to compare. Whole numbers are
// integers; a raw value is its parsed form, or, when it is no strict JSON (or is
// nested too deep to show), a text of its bytes with anything not UTF-8 replaced.
// Precondition: every value isStorable().
nlohmann::json toJson(const Fields& fields);
// The bytes saved for a record: compact JSON and a newline. Whole numbers are
// written as integers ("starsOnLevel":[3,0,0]), raw values and names as they were read.
std::string serializeRecord(const Fields& fields);

}  // namespace engine
