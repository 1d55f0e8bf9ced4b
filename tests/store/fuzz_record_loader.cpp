// libFuzzer target for the record loader (built and run by scripts/fuzz-store).
// The reference is a plain document parse of the same bytes that stops after
// the first value (as the loader ignores what follows the object):
//   - whenever it reads an object, the loader gives a record holding exactly its
//     fields, the last value of a repeated name, whatever kind each value is;
//   - whatever the loader gives saves and reads back as exactly the same record,
//     byte for byte on a second save, and the saved bytes read by the reference
//     hold the same document again;
//   - what the loader refuses gets a one-line printable reason.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/store/record_format.h"

namespace {

using json = nlohmann::json;

// The first JSON value of the bytes, discarded when there is none.
json referenceParse(std::string_view bytes) {
  json doc;
  nlohmann::detail::json_sax_dom_parser<json> sax(doc, false);
  const bool ok = json::sax_parse(bytes.begin(), bytes.end(), &sax, nlohmann::detail::input_format_t::json,
                                  /*strict=*/false);
  if (!ok || sax.is_errored()) return json(json::value_t::discarded);
  return doc;
}

// Numbers are doubles in a record, so they compare as doubles (an integer
// beyond 2^53 is held to the nearest double).
bool sameValue(const json& a, const json& b) {
  if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
  if (a.type() != b.type()) return false;
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!sameValue(a[i], b[i])) return false;
    }
    return true;
  }
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
      if (ia.key() != ib.key() || !sameValue(*ia, *ib)) return false;
    }
    return true;
  }
  return a == b;
}

bool sameItem(const engine::ListItem& item, const json& want) {
  if (auto b = std::get_if<bool>(&item)) return want.is_boolean() && want.get<bool>() == *b;
  if (auto d = std::get_if<double>(&item)) return want.is_number() && want.get<double>() == *d;
  if (auto s = std::get_if<std::string>(&item)) return want.is_string() && want.get_ref<const std::string&>() == *s;
  // Raw only for what the game has no kind for; its bytes are that very value.
  if (want.is_boolean() || want.is_number() || want.is_string()) return false;
  return sameValue(referenceParse(std::get<engine::RawValue>(item).bytes), want);
}

bool sameField(const engine::FieldValue& value, const json& want) {
  if (auto list = std::get_if<engine::FieldList>(&value)) {
    if (!want.is_array() || want.size() != list->size()) return false;
    for (std::size_t i = 0; i < list->size(); ++i) {
      if (!sameItem((*list)[i], want[i])) return false;
    }
    return true;
  }
  return std::visit(
      [&](const auto& v) {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, engine::FieldList>) {
          return false;
        } else {
          return sameItem(engine::ListItem(v), want);
        }
      },
      value);
}

bool sameRecord(const engine::Fields& fields, const json& doc) {
  if (fields.size() != doc.size()) return false;
  for (const auto& [name, value] : doc.items()) {
    auto it = fields.find(name);
    if (it == fields.end() || !sameField(it->second, value)) return false;
  }
  return true;
}

bool printableLine(const std::string& s) {
  for (char c : s) {
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const engine::ParsedRecord parsed = engine::parseRecord(bytes);

  const json doc = referenceParse(bytes);
  const bool isObject = size <= engine::kMaxRecordBytes && doc.is_object();
  if (isObject && !parsed.ok()) std::abort();
  if (!printableLine(parsed.dropped)) std::abort();

  if (!parsed.ok()) {
    if (parsed.error.empty() || !printableLine(parsed.error)) std::abort();
    return 0;
  }
  if (isObject && !sameRecord(*parsed.fields, doc)) std::abort();
  for (const auto& [name, value] : *parsed.fields) {
    if (!engine::isStorableName(name) || !engine::isStorable(value)) std::abort();
  }
  (void)engine::toJson(*parsed.fields).dump();  // shown by the control mode: must never throw

  const std::string saved = engine::serializeRecord(*parsed.fields);
  if (saved.size() > engine::kMaxRecordBytes) return 0;  // the store refuses to save it
  const engine::ParsedRecord again = engine::parseRecord(saved);
  if (!again.ok() || *again.fields != *parsed.fields || !again.dropped.empty()) std::abort();
  if (engine::serializeRecord(*again.fields) != saved) std::abort();
  if (isObject) {
    const json reread = json::parse(saved, nullptr, false);
    if (reread.is_discarded() || !sameValue(reread, doc)) std::abort();
  }
  return 0;
}
