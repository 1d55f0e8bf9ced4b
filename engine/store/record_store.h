#pragma once
// Persistent records: named bags of fields, one JSON file each in the data
// directory, saved so that a crash, a kill or a failing disk leaves either the
// old file or the new one, never a broken one.
//
// Errors are never thrown. Each problem is one line to the log function:
//   - a refused name (see isValidName): open/reload give nullptr, save gives
//     false, readStored gives nullopt, and no file is touched;
//   - a damaged file (no JSON object at its start, or over the size limit; an odd
//     value inside an object only makes that value raw, see record_format.h): it is renamed to "<name>.json.corrupt-YYYYMMDD-HHMMSS[-N]",
//     and open/reload give an empty record whose wasDamaged() is true;
//   - a failed save: save returns false, the record in memory is left as it was
//     and the file on disk keeps its previous content; the next save tries again.
//
// Not thread-safe: one store per data directory per thread. The game holds a lock on
// its directory (data_lock.h), so no second game saves there; a store without it may
// share a directory with another process, each save then replacing the file whole.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/store/record_format.h"

namespace engine {

// Renames `file` to "<base>-YYYYMMDD-HHMMSS" in its own directory ("-2", "-3"... after the
// first when the name is taken), never over another file, then syncs the directory: how a
// damaged file is kept aside. The new path; nullopt with `error` the errno of the failure
// (0 when a thousand names were taken already).
std::optional<std::filesystem::path> renameAside(const std::filesystem::path& file, const std::string& base,
                                                 int& error);

// A record file's bytes as the store reads them: never blocking on a FIFO, a regular file
// only, at most kMaxRecordBytes; `followLinks` false refuses a symbolic link too. Failed
// with `refused` says the file is not one a record may be (not for an error in reading it).
struct FileRead {
  enum State { Missing, Read, Failed } state = Missing;
  std::string bytes;
  std::string cause;
  bool refused = false;
};
FileRead readRecordFile(const std::filesystem::path& file, bool followLinks = true);

class Record {
 public:
  explicit Record(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  // The file was unreadable when last loaded (it has been kept aside).
  bool wasDamaged() const { return damaged_; }

  bool has(std::string_view field) const { return fields_.find(field) != fields_.end(); }
  const FieldValue* find(std::string_view field) const;
  std::optional<FieldValue> get(std::string_view field) const;
  // Empty when the field is missing or of another kind (a raw value is of none).
  std::optional<bool> getBool(std::string_view field) const;
  std::optional<double> getNumber(std::string_view field) const;
  std::optional<std::string> getText(std::string_view field) const;
  std::optional<FieldList> getList(std::string_view field) const;
  // Empty also when an element is of another kind.
  std::optional<std::vector<bool>> getBoolList(std::string_view field) const;
  std::optional<std::vector<double>> getNumberList(std::string_view field) const;

  // Refuses (returns false, changes nothing) values a file cannot hold:
  // NaN or infinite numbers, text that is not UTF-8 (in the value or the name),
  // raw values that are not one JSON value as the loader reads them.
  bool set(std::string field, FieldValue value);
  template <class N>
    requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool>)
  bool set(std::string field, N number) {
    return set(std::move(field), FieldValue(static_cast<double>(number)));
  }
  bool erase(std::string_view field);
  void clear() { fields_.clear(); }

  const Fields& fields() const { return fields_; }
  nlohmann::json toJson() const { return engine::toJson(fields_); }

 private:
  friend class RecordStore;
  std::string name_;
  Fields fields_;
  bool damaged_ = false;
};

// Lists for Record::set from plain vectors.
FieldList makeList(const std::vector<bool>& values);
FieldList makeList(const std::vector<double>& values);
FieldList makeList(const std::vector<int>& values);
FieldList makeList(const std::vector<std::string>& values);

class RecordStore {
 public:
  using LogFn = std::function<void(const std::string&)>;

  // Nothing is touched until the first open or save. An empty log function
  // writes to stderr.
  explicit RecordStore(std::filesystem::path dataDir, LogFn log = {});
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  // $XDG_DATA_HOME/mathmeadow when that is an absolute path, else
  // $HOME/.local/share/mathmeadow (the password database's home without HOME).
  static std::filesystem::path defaultDataDir();
  // 1 to 64 of A-Z a-z 0-9 _ -
  static bool isValidName(std::string_view name);

  // The record of that name, loaded from its file on the first open and the same
  // object afterwards while the store lives. A name never saved gives no fields.
  Record* open(std::string_view name);
  // Reads the file again, dropping unsaved changes; the same object as open.
  Record* reload(std::string_view name);
  // Writes an opened record to its file. False (and a log line) on failure.
  bool save(std::string_view name);

  // The record as its file holds it now, not as in memory; nullopt when the
  // file is missing or unreadable (which is left where it is) or the name is refused.
  std::optional<nlohmann::json> readStored(std::string_view name) const;
  // Names of the record files present, sorted.
  std::vector<std::string> storedNames() const;

  // Removes every temporary file that a save or a copy left in `dir`, whichever process
  // made it: only for when no other process can be saving there (the data lock is held).
  static void removeLeftoverTemps(const std::filesystem::path& dir);

  const std::filesystem::path& dataDir() const { return dir_; }
  std::filesystem::path fileOf(std::string_view name) const;

  // Copies a record's file aside under the names a damaged file is kept aside with
  // ("<file>.corrupt-<time>", then "-2"...), leaving the file in place. The copy appears
  // whole or not at all, as a save does. The copy's path; nullopt with `error` empty when
  // there is no file, or saying why it failed.
  std::optional<std::filesystem::path> keepCopy(std::string_view name, std::string& error) const;

 private:
  std::filesystem::path dir_;
  LogFn log_;
  std::map<std::string, std::unique_ptr<Record>, std::less<>> records_;

  bool checkName(std::string_view name, const char* action) const;
  void load(Record& record);
  void removeStrayTemps(std::string_view name) const;
  std::string writeFile(std::string_view name, const std::string& bytes);
  // A new temporary file of the record holding `bytes`, synced and closed, in `temp`;
  // on failure nothing is left and the cause is returned.
  std::string writeTemp(std::string_view name, const std::string& bytes, std::filesystem::path& temp) const;
  std::string keepAside(const std::filesystem::path& file) const;
  // Tries put(target) on each name for keeping `file` aside: put returns 0 when done,
  // EEXIST to go on to the next name, or another error number to give up with.
  std::optional<std::filesystem::path> placeAside(const std::filesystem::path& file,
                                                  const std::function<int(const std::filesystem::path&)>& put,
                                                  int& error) const;
};

}  // namespace engine
