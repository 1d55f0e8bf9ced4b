#include "engine/store/record_format.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace engine {
namespace {

using json = nlohmann::json;

// Field names come from the file: quote them ASCII-only and short, so an error
// message stays one printable line whatever the file holds.
std::string shownKey(const std::string& key) {
  std::string shown = key.size() > 40 ? key.substr(0, 40) + "..." : key;
  return json(shown).dump(-1, ' ', true, json::error_handler_t::replace);
}

// Builds the fields straight from the parser's events: no document tree, and a
// wrong shape stops the parse at once instead of after a megabyte of nesting.
class RecordReader {
 public:
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  Fields fields;
  std::string error;

  bool null() { return refuse(depth_ == 2 ? " holds a null" : " is null"); }
  bool boolean(bool v) { return scalar(v); }
  bool number_integer(number_integer_t v) { return scalar(static_cast<double>(v)); }
  bool number_unsigned(number_unsigned_t v) { return scalar(static_cast<double>(v)); }
  bool number_float(number_float_t v, const string_t&) {
    if (!std::isfinite(v)) return refuse(" has a number out of range");
    return scalar(v);
  }
  bool string(string_t& v) { return scalar(std::move(v)); }
  bool binary(binary_t&) { return refuse(" holds binary data"); }

  bool start_object(std::size_t) {
    if (depth_ == 0) {
      depth_ = 1;
      return true;
    }
    return refuse(depth_ == 2 ? " holds an object" : " is an object");
  }
  bool key(string_t& k) {
    key_ = std::move(k);
    return true;
  }
  bool end_object() {
    depth_ = 0;
    return true;
  }
  bool start_array(std::size_t) {
    if (depth_ == 1) {
      depth_ = 2;
      list_.clear();
      return true;
    }
    return refuse(depth_ == 2 ? " holds a list" : "");
  }
  bool end_array() {
    fields.insert_or_assign(key_, std::move(list_));
    list_ = {};
    depth_ = 1;
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    // 406: the parser's own refusal of numbers beyond a double's range.
    error = std::string(ex.id == 406 ? "number out of range" : "not valid JSON") + " (at byte " +
            std::to_string(position) + ")";
    return false;
  }

 private:
  int depth_ = 0;  // 0: top level, 1: in the record's object, 2: in a list field
  std::string key_;
  FieldList list_;

  bool scalar(ListItem v) {
    if (depth_ == 0) return refuse("");
    if (depth_ == 2) {
      list_.push_back(std::move(v));
    } else {
      std::visit([&](auto&& x) { fields.insert_or_assign(key_, FieldValue(std::move(x))); },
                 std::move(v));
    }
    return true;
  }
  bool refuse(const char* what) {
    if (depth_ == 0) {
      error = "top level is not an object";
    } else {
      error = std::string(depth_ == 2 ? "list " : "field ") + shownKey(key_) + what;
    }
    return false;
  }
};

bool validUtf8(const std::string& s) {
  try {
    (void)json(s).dump();
    return true;
  } catch (const json::type_error&) {
    return false;
  }
}

bool storableItem(const ListItem& item) {
  if (auto d = std::get_if<double>(&item)) return std::isfinite(*d);
  if (auto s = std::get_if<std::string>(&item)) return validUtf8(*s);
  return true;
}

json numberJson(double d) {
  // Whole numbers in int64 range convert exactly, so they read back the same.
  if (d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
    return json(static_cast<std::int64_t>(d));
  }
  return json(d);
}

json itemJson(const ListItem& item) {
  if (auto d = std::get_if<double>(&item)) return numberJson(*d);
  if (auto b = std::get_if<bool>(&item)) return json(*b);
  return json(std::get<std::string>(item));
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
  RecordReader reader;
  const char* first = bytes.data();
  if (json::sax_parse(first, first + bytes.size(), &reader)) {
    out.fields = std::move(reader.fields);
  } else {
    out.error = reader.error.empty() ? std::string("not valid JSON") : std::move(reader.error);
  }
  return out;
}

bool isStorable(const FieldValue& value) {
  if (auto list = std::get_if<FieldList>(&value)) {
    for (const auto& item : *list) {
      if (!storableItem(item)) return false;
    }
    return true;
  }
  if (auto d = std::get_if<double>(&value)) return std::isfinite(*d);
  if (auto s = std::get_if<std::string>(&value)) return validUtf8(*s);
  return true;
}

json toJson(const Fields& fields) {
  json out = json::object();
  for (const auto& [name, value] : fields) {
    if (auto list = std::get_if<FieldList>(&value)) {
      json arr = json::array();
      for (const auto& item : *list) arr.push_back(itemJson(item));
      out[name] = std::move(arr);
    } else if (auto d = std::get_if<double>(&value)) {
      out[name] = numberJson(*d);
    } else if (auto b = std::get_if<bool>(&value)) {
      out[name] = *b;
    } else {
      out[name] = std::get<std::string>(value);
    }
  }
  return out;
}

std::string serializeRecord(const Fields& fields) {
  // Never throws: invalid UTF-8 (which isStorable keeps out) would be replaced.
  return toJson(fields).dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace engine
