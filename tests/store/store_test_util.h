#pragma once
// Small helpers shared by the store's tests: scratch directories, raw file
// access, and a log that remembers its lines.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/store/record_store.h"

namespace store_test {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "store-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct Log {
  std::vector<std::string> lines;
  engine::RecordStore::LogFn fn() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
};

inline std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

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
