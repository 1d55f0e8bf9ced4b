#pragma once
// What store_crash_child writes and how the crash test checks it. Every save
// is self-checking: all its values derive from its sequence number.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/store/record_store.h"

namespace crash {

// Shared with the child through a mapped file, so the counts survive its kill.
struct Progress {
  alignas(8) std::uint64_t started;   // number of the save under way, or last one
  alignas(8) std::uint64_t finished;  // number of the last save that returned true
};

// Save number s goes to record s % 2.
inline const char* const kNames[2] = {"crash_even", "crash_odd"};
inline constexpr std::size_t kListLength = 200;
// The record whose file the child copies aside in its copy mode.
inline const char* const kCopied = "crash_copied";

inline void fillRecord(engine::Record& r, std::uint64_t s) {
  r.set("counter", s);
  r.set("values", engine::FieldList(kListLength, static_cast<double>(s)));
  r.set("label", "save " + std::to_string(s));
}

// The save number a record holds, if it holds one complete, consistent save.
inline std::optional<std::uint64_t> savedNumber(const engine::Record& r) {
  auto counter = r.getNumber("counter");
  auto values = r.getNumberList("values");
  if (!counter || !values || r.fields().size() != 3 || values->size() != kListLength) return std::nullopt;
  for (double v : *values) {
    if (v != *counter) return std::nullopt;
  }
  auto s = static_cast<std::uint64_t>(*counter);
  if (r.getText("label") != "save " + std::to_string(s)) return std::nullopt;
  return s;
}

}  // namespace crash
