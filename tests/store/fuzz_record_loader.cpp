// libFuzzer target for the record loader (built and run by scripts/fuzz-store).
// Any bytes are either refused with a one-line printable reason, or give a
// record that saves and reads back as exactly the same record. A plain
// document parse with the shape checked by walking it must agree on which
// inputs are records and on what they hold.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/store/record_format.h"

namespace {

using json = nlohmann::json;

bool scalar(const json& v) { return v.is_boolean() || v.is_number() || v.is_string(); }

bool recordShape(const json& doc) {
  if (!doc.is_object()) return false;
  for (const auto& [name, value] : doc.items()) {
    if (value.is_array()) {
      for (const auto& item : value) {
        if (!scalar(item)) return false;
      }
    } else if (!scalar(value)) {
      return false;
    }
  }
  return true;
}

// Numbers are doubles in a record, so they compare as doubles (an integer
// beyond 2^53 is held to the nearest double).
bool sameValue(const json& a, const json& b) {
  if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!sameValue(a[i], b[i])) return false;
    }
    return true;
  }
  return a == b;
}

bool sameRecord(const json& a, const json& b) {
  if (a.size() != b.size()) return false;
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
    if (ia.key() != ib.key() || !sameValue(*ia, *ib)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const engine::ParsedRecord parsed = engine::parseRecord(bytes);

  const json doc = json::parse(bytes.begin(), bytes.end(), nullptr, false);
  const bool isRecord = size <= engine::kMaxRecordBytes && !doc.is_discarded() && recordShape(doc);
  if (parsed.ok() != isRecord) std::abort();

  if (!parsed.ok()) {
    if (parsed.error.empty()) std::abort();
    for (char c : parsed.error) {
      if (c < 0x20 || c > 0x7e) std::abort();
    }
    return 0;
  }
  if (!sameRecord(engine::toJson(*parsed.fields), doc)) std::abort();
  for (const auto& [name, value] : *parsed.fields) {
    if (!engine::isStorable(value)) std::abort();
  }
  const std::string saved = engine::serializeRecord(*parsed.fields);
  if (saved.size() > engine::kMaxRecordBytes) return 0;  // the store refuses to save it
  const engine::ParsedRecord again = engine::parseRecord(saved);
  if (!again.ok() || *again.fields != *parsed.fields) std::abort();
  if (engine::serializeRecord(*again.fields) != saved) std::abort();
  return 0;
}
