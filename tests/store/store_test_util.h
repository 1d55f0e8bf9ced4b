#pragma once
// Small helpers shared by the store's tests: a log that remembers its lines, directory
// listings and the game's level record (scratch directories and raw file access come from
// tests/support/fixtures.h).

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/store/record_store.h"
#include "tests/support/fixtures.h"

namespace store_test {

namespace fs = std::filesystem;

using mmtest::readFile;
using mmtest::TempDir;
using mmtest::writeFile;

struct Log {
  std::vector<std::string> lines;
  engine::RecordStore::LogFn fn() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
};

// File names in a directory, sorted; empty when it does not exist.
inline std::vector<std::string> listDir(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::vector<std::string> withMark(const fs::path& dir, const std::string& mark) {
  std::vector<std::string> out;
  for (auto& n : listDir(dir)) {
    if (n.find(mark) != std::string::npos) out.push_back(n);
  }
  return out;
}

// The fields of the game's level record, every kind represented.
inline engine::Fields levelRecord() {
  using engine::FieldList;
  return {
      {"locked", FieldList{false, true, true}},
      {"starsOnLevel", FieldList{3.0, 0.0, 0.0}},
      {"levelScores", FieldList{120.0, 0.0, 0.0}},
      {"currentPage", 1.0},
      {"userName", std::string("Zo\xc3\xab")},
      {"audioOn", true},
  };
}

inline void fill(engine::Record& record, const engine::Fields& fields) {
  for (const auto& [k, v] : fields) record.set(k, v);
}

}  // namespace store_test
