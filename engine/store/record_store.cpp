#include "engine/store/record_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <utility>

#include "engine/platform/browser.h"
#include "engine/platform/quit_signal.h"
#include "engine/store/save_faults.h"

namespace fs = std::filesystem;

namespace engine {

namespace store_faults {
namespace {
Hook& currentHook() {
  static Hook hook;
  return hook;
}
}  // namespace
void setHook(Hook hook) { currentHook() = std::move(hook); }
}  // namespace store_faults

namespace {

using store_faults::SaveStep;

int injected(SaveStep step) {
  const auto& hook = store_faults::currentHook();
  return hook ? hook(step) : 0;
}

std::string errorText(int e) { return std::generic_category().message(e); }

// Names and paths in log lines: quoted, printable, bounded, whatever they hold.
std::string printable(std::string_view s, std::size_t limit = 80) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size() && i < limit; ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  if (s.size() > limit) out += "...";
  return out + "\"";
}

constexpr std::string_view kTempMark = ".json.tmp-";

std::string tempFileName(std::string_view record, unsigned long count) {
  return "." + std::string(record) + std::string(kTempMark) + std::to_string(::getpid()) + "-" +
         std::to_string(count);
}

bool allDigits(std::string_view s, std::size_t maxLen) {
  if (s.empty() || s.size() > maxLen) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Recognises exactly the names tempFileName makes for this record, and the pid
// of the process that made it. Anything else in the directory is not ours.
bool parseTempName(std::string_view file, std::string_view record, pid_t& pid) {
  if (file.size() < record.size() + 1 + kTempMark.size() || file[0] != '.') return false;
  file.remove_prefix(1);
  if (file.substr(0, record.size()) != record) return false;
  file.remove_prefix(record.size());
  if (file.substr(0, kTempMark.size()) != kTempMark) return false;
  file.remove_prefix(kTempMark.size());
  auto dash = file.find('-');
  if (dash == std::string_view::npos) return false;
  std::string_view pidText = file.substr(0, dash);
  if (!allDigits(pidText, 10) || !allDigits(file.substr(dash + 1), 20)) return false;
  long long value = std::stoll(std::string(pidText));
  if (value <= 0 || value > INT_MAX) return false;
  pid = static_cast<pid_t>(value);
  return true;
}

// The same for any record's temporary file: ".<name>.json.tmp-<pid>-<n>".
bool isAnyTempName(std::string_view file) {
    if (file.size() < 2 || file[0] != '.') return false;
    const auto mark = file.find(kTempMark);
    if (mark == std::string_view::npos || mark < 2) return false;
    pid_t pid = 0;
    return parseTempName(file, file.substr(1, mark - 1), pid);
}

bool processAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// 0 or the errno of the failure. File systems that cannot sync a directory
// (EINVAL) have made the rename as durable as they can.
int syncDirectory(const fs::path& dir) {
  // In the browser the folder is only in memory until the page copies it to its storage.
  browser::persistSoon();
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int e = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return e == EINVAL ? 0 : e;
}

}  // namespace

FileRead readRecordFile(const fs::path& file, bool followLinks) {
  FileRead out;
  // O_NONBLOCK: a FIFO in the record's place must not hang the game.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    if (errno == ENOENT) return out;
    out.state = FileRead::Failed;
    out.refused = errno == ELOOP && !followLinks;
    out.cause = out.refused ? "is a symbolic link" : errorText(errno);
    return out;
  }
  out.state = FileRead::Failed;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    out.cause = errorText(errno);
  } else if (!S_ISREG(st.st_mode)) {
    out.refused = true;
    out.cause = "is not a regular file";
  } else if (static_cast<unsigned long long>(st.st_size) > kMaxRecordBytes) {
    out.refused = true;
    out.cause = "too large (" + std::to_string(st.st_size) + " bytes, limit " +
                std::to_string(kMaxRecordBytes) + ")";
  } else {
    // One byte over the limit tells a file that grew since fstat.
    out.bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    while (got < out.bytes.size()) {
      ssize_t n = ::read(fd, out.bytes.data() + got, out.bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        out.cause = errorText(errno);
        break;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
      if (got == out.bytes.size() && got <= kMaxRecordBytes) out.bytes.resize(kMaxRecordBytes + 1);
    }
    out.bytes.resize(got);
    if (out.cause.empty()) out.state = FileRead::Read;
  }
  ::close(fd);
  return out;
}

namespace {

// 0, or the errno of the failure (EEXIST when the target is taken). Where the file system
// has no no-replace rename, a look first.
int renameNoReplace(const fs::path& from, const fs::path& to) {
#ifndef __EMSCRIPTEN__
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  std::error_code ec;
  if (fs::exists(fs::symlink_status(to, ec))) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  return buf;
}

template <class T>
std::optional<T> itemAs(const ListItem& item) {
  if (auto v = std::get_if<T>(&item)) return *v;
  return std::nullopt;
}

template <class T>
std::optional<std::vector<T>> listAs(const FieldValue* value) {
  auto list = value ? std::get_if<FieldList>(value) : nullptr;
  if (!list) return std::nullopt;
  std::vector<T> out;
  out.reserve(list->size());
  for (const auto& item : *list) {
    auto v = itemAs<T>(item);
    if (!v) return std::nullopt;
    out.push_back(*v);
  }
  return out;
}

template <class T>
std::optional<T> valueAs(const FieldValue* value) {
  if (!value) return std::nullopt;
  if (auto v = std::get_if<T>(value)) return *v;
  return std::nullopt;
}

}  // namespace

// ---- Record ----

const FieldValue* Record::find(std::string_view field) const {
  auto it = fields_.find(field);
  return it == fields_.end() ? nullptr : &it->second;
}

std::optional<FieldValue> Record::get(std::string_view field) const {
  if (auto v = find(field)) return *v;
  return std::nullopt;
}

std::optional<bool> Record::getBool(std::string_view f) const { return valueAs<bool>(find(f)); }
std::optional<double> Record::getNumber(std::string_view f) const { return valueAs<double>(find(f)); }
std::optional<std::string> Record::getText(std::string_view f) const {
  return valueAs<std::string>(find(f));
}
std::optional<FieldList> Record::getList(std::string_view f) const {
  return valueAs<FieldList>(find(f));
}
std::optional<std::vector<bool>> Record::getBoolList(std::string_view f) const {
  return listAs<bool>(find(f));
}
std::optional<std::vector<double>> Record::getNumberList(std::string_view f) const {
  return listAs<double>(find(f));
}

bool Record::erase(std::string_view field) {
  auto it = fields_.find(field);
  if (it == fields_.end()) return false;
  fields_.erase(it);
  return true;
}

bool Record::set(std::string field, FieldValue value) {
  if (!isStorableName(field) || !isStorable(value)) return false;
  fields_.insert_or_assign(std::move(field), std::move(value));
  return true;
}

FieldList makeList(const std::vector<bool>& values) {
  // One by one: a bit of a vector<bool> is no bool to every library's variant.
  FieldList out;
  out.reserve(values.size());
  for (bool v : values) out.emplace_back(v);
  return out;
}
FieldList makeList(const std::vector<double>& values) {
  return FieldList(values.begin(), values.end());
}
FieldList makeList(const std::vector<int>& values) {
  FieldList out;
  out.reserve(values.size());
  for (int v : values) out.emplace_back(static_cast<double>(v));
  return out;
}
FieldList makeList(const std::vector<std::string>& values) {
  return FieldList(values.begin(), values.end());
}

// ---- RecordStore ----

RecordStore::RecordStore(fs::path dataDir, LogFn log) : dir_(std::move(dataDir)), log_(std::move(log)) {
  if (!log_) {
    log_ = [](const std::string& line) { std::fprintf(stderr, "store: %s\n", line.c_str()); };
  }
}

fs::path RecordStore::defaultDataDir() {
  // Relative XDG paths are to be ignored, as the base directory rules say.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return fs::path(xdg) / "mathmeadow";
  std::string home;
  if (const char* h = std::getenv("HOME"); h && *h) {
    home = h;
  } else {
    passwd pw{};
    passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir) {
      home = found->pw_dir;
    }
  }
  if (home.empty()) return fs::path("mathmeadow-data");
  return fs::path(home) / ".local" / "share" / "mathmeadow";
}

bool RecordStore::isValidName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

fs::path RecordStore::fileOf(std::string_view name) const {
  return dir_ / (std::string(name) + ".json");
}

bool RecordStore::checkName(std::string_view name, const char* action) const {
  if (isValidName(name)) return true;
  log_("record name " + printable(name) + " refused (" + action +
       "): a name is 1 to 64 letters, digits, \"_\" or \"-\"");
  return false;
}

Record* RecordStore::open(std::string_view name) {
  if (!checkName(name, "not opened")) return nullptr;
  if (auto it = records_.find(name); it != records_.end()) return it->second.get();
  auto record = std::make_unique<Record>(std::string(name));
  load(*record);
  return records_.emplace(std::string(name), std::move(record)).first->second.get();
}

Record* RecordStore::reload(std::string_view name) {
  if (!checkName(name, "not reloaded")) return nullptr;
  auto it = records_.find(name);
  if (it == records_.end()) return open(name);
  load(*it->second);
  return it->second.get();
}

void RecordStore::load(Record& record) {
  removeStrayTemps(record.name_);
  record.fields_.clear();
  record.damaged_ = false;
  const fs::path file = fileOf(record.name_);
  FileRead read = readRecordFile(file);
  if (read.state == FileRead::Missing) return;
  std::string cause = std::move(read.cause);
  if (read.state == FileRead::Read) {
    ParsedRecord parsed = parseRecord(read.bytes);
    if (parsed.ok()) {
      record.fields_ = std::move(*parsed.fields);
      if (parsed.dropped.empty() && read.bytes.size() > kUsualRecordBytes &&
          serializeRecord(record.fields_).size() < read.bytes.size())
          parsed.dropped =
              "its padding (" + std::to_string(read.bytes.size()) + " bytes, far larger than usual)";
      // The next save will not hold what was dropped: keep the file as it was for a person to see.
      if (!parsed.dropped.empty()) {
        std::string error;
        auto copy = keepCopy(record.name_, error);
        log_("record " + printable(record.name_) + ": file " + printable(file.string(), 400) + " read without " +
             parsed.dropped + "; " +
             (copy ? "a copy is kept as " + printable(copy->filename().string())
                   : "could not keep a copy: " + (error.empty() ? std::string("the file is gone") : error)));
      }
      return;
    }
    cause = std::move(parsed.error);
  }
  record.damaged_ = true;
  log_("record " + printable(record.name_) + " unreadable, starting it empty: file " +
       printable(file.string(), 400) + " " + cause + "; " + keepAside(file));
}

namespace {
// Tries put(target) on each name "<base>-TIME", "-2"... in `dir`: put returns 0 when done,
// EEXIST to go on to the next name, or another error number to give up with.
std::optional<fs::path> placeAsideIn(const fs::path& dir, const std::string& base,
                                     const std::function<int(const fs::path&)>& put, int& error) {
  // Two damaged files in the same second keep both: "-2", "-3"... after the first.
  const std::string stem = base + "-" + timestamp();
  error = 0;
  for (int n = 1; n <= 1000; ++n) {
    const fs::path target = dir / (n == 1 ? stem : stem + "-" + std::to_string(n));
    const int rc = put(target);
    if (rc == 0) {
      syncDirectory(dir);
      return target;
    }
    if (rc != EEXIST) {
      error = rc;
      return std::nullopt;
    }
  }
  return std::nullopt;
}
}  // namespace

std::optional<fs::path> renameAside(const fs::path& file, const std::string& base, int& error) {
  return placeAsideIn(
      file.parent_path(), base, [&file](const fs::path& target) { return renameNoReplace(file, target); },
      error);
}

std::optional<fs::path> RecordStore::placeAside(const fs::path& file,
                                                const std::function<int(const fs::path&)>& put,
                                                int& error) const {
  return placeAsideIn(dir_, file.filename().string() + ".corrupt", put, error);
}

std::string RecordStore::keepAside(const fs::path& file) const {
  int error = 0;
  auto target = placeAside(
      file,
      [&file](const fs::path& target) { return renameNoReplace(file, target); },
      error);
  if (target) return "kept aside as " + printable(target->filename().string());
  if (error) return "could not keep it aside: " + errorText(error);
  return "could not keep it aside: too many kept already";
}

std::optional<fs::path> RecordStore::keepCopy(std::string_view name, std::string& error) const {
  error.clear();
  if (!checkName(name, "no copy kept")) {
    error = "the record name is refused";
    return std::nullopt;
  }
  const fs::path file = fileOf(name);
  FileRead read = readRecordFile(file);
  if (read.state == FileRead::Missing) return std::nullopt;
  if (read.state == FileRead::Failed) {
    error = read.cause;
    return std::nullopt;
  }
  quit_signal::WriteGuard guard;
  // Written whole and synced under a temporary name first, then renamed into place: a kill
  // leaves no copy or a complete one, never a partial file under a kept name. A leftover
  // temporary file is removed by the next load, as a save's is.
  fs::path temp;
  if (std::string cause = writeTemp(name, read.bytes, temp); !cause.empty()) {
    error = cause;
    return std::nullopt;
  }
  int code = 0;
  auto target = placeAside(file, [&temp](const fs::path& target) { return renameNoReplace(temp, target); },
                           code);
  if (!target) {
    ::unlink(temp.c_str());
    error = code ? errorText(code) : "too many kept already";
  }
  return target;
}

void RecordStore::removeStrayTemps(std::string_view name) const {
  DIR* dir = ::opendir(dir_.empty() ? "." : dir_.c_str());
  if (!dir) return;
  const pid_t self = ::getpid();
  while (dirent* entry = ::readdir(dir)) {
    pid_t pid = 0;
    if (!parseTempName(entry->d_name, name, pid)) continue;
    // A live process's temporary file may be a save in progress. Our own are
    // leftovers: this store is not used from two threads.
    if (pid != self && processAlive(pid)) continue;
    ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

void RecordStore::removeLeftoverTemps(const fs::path& dirPath) {
    DIR* dir = ::opendir(dirPath.empty() ? "." : dirPath.c_str());
    if (!dir) return;
    while (dirent* entry = ::readdir(dir)) {
        if (isAnyTempName(entry->d_name)) ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

bool RecordStore::save(std::string_view name) {
  if (!checkName(name, "not saved")) return false;
  auto it = records_.find(name);
  if (it == records_.end()) {
    log_("record " + printable(name) + " not saved: it was never opened");
    return false;
  }
  const std::string bytes = serializeRecord(it->second->fields_);
  // A file the loader would refuse must not replace a good one.
  std::string cause = bytes.size() > kMaxRecordBytes
                          ? "too large (" + std::to_string(bytes.size()) + " bytes, limit " +
                                std::to_string(kMaxRecordBytes) + ")"
                          : writeFile(name, bytes);
  if (cause.empty()) return true;
  log_("record " + printable(name) + " not saved: " + cause);
  return false;
}

std::string RecordStore::writeTemp(std::string_view name, const std::string& bytes, fs::path& temp) const {
  // Unique within the process across stores; a leftover of a dead process that
  // had our pid may still hold a name, so move on to the next one.
  static std::atomic<unsigned long> tempCount{0};
  int fd = -1;
  if (int e = injected(SaveStep::OpenTemp)) {
    errno = e;
  } else {
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      temp = dir_ / tempFileName(name, ++tempCount);
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0 && errno != EEXIST) break;
    }
  }
  if (fd < 0) return errorText(errno) + " (creating the temporary file)";

  auto fail = [&](int e, const char* step) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return errorText(e) + " (" + step + ")";
  };

  const int writeFault = injected(SaveStep::Write);
  const std::size_t toWrite = writeFault ? bytes.size() / 2 : bytes.size();
  std::size_t written = 0;
  while (written < toWrite) {
    ssize_t n = ::write(fd, bytes.data() + written, toWrite - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno, "writing the temporary file");
    if (n == 0) return fail(EIO, "writing the temporary file");
    written += static_cast<std::size_t>(n);
  }
  if (writeFault) return fail(writeFault, "writing the temporary file");

  if (int e = injected(SaveStep::Sync)) return fail(e, "syncing the temporary file");
  if (::fsync(fd) != 0) return fail(errno, "syncing the temporary file");

  const int closeFault = injected(SaveStep::Close);
  const int closeError = ::close(fd) == 0 ? 0 : errno;
  fd = -1;  // closed even when close reports an error
  if (closeFault || closeError) return fail(closeFault ? closeFault : closeError, "closing the temporary file");
  return {};
}

// Temporary file, fsync, rename over the record, fsync the directory: at every
// moment the record's name points at a complete file, the old or the new one.
std::string RecordStore::writeFile(std::string_view name, const std::string& bytes) {
    // A quit signal never cuts a save: the watchdog waits for its end.
    quit_signal::WriteGuard guard;
    std::error_code ec;
    if (!fs::is_directory(dir_, ec)) {
        if (int e = injected(SaveStep::CreateDir)) return errorText(e) + " (creating the data directory)";
        fs::create_directories(dir_, ec);
        if (ec) return ec.message() + " (creating the data directory)";
        syncDirectory(dir_.parent_path());
  }

  fs::path temp;
  if (std::string cause = writeTemp(name, bytes, temp); !cause.empty()) return cause;

  auto fail = [&](int e, const char* step) {
    ::unlink(temp.c_str());
    return errorText(e) + " (" + step + ")";
  };
  if (int e = injected(SaveStep::Rename)) return fail(e, "renaming it over the record");
  if (::rename(temp.c_str(), fileOf(name).c_str()) != 0) return fail(errno, "renaming it over the record");

  // The new file is in place; only its durability is left to make sure of.
  int e = syncDirectory(dir_);
  if (int fault = injected(SaveStep::SyncDir)) e = fault;
  if (e) return errorText(e) + " (syncing the data directory)";
  return {};
}

std::optional<nlohmann::json> RecordStore::readStored(std::string_view name) const {
  if (!checkName(name, "not read")) return std::nullopt;
  FileRead read = readRecordFile(fileOf(name));
  if (read.state != FileRead::Read) return std::nullopt;
  ParsedRecord parsed = parseRecord(read.bytes);
  if (!parsed.ok()) return std::nullopt;
  return engine::toJson(*parsed.fields);
}

std::vector<std::string> RecordStore::storedNames() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() != ".json") continue;
    std::string stem = p.stem().string();
    std::error_code typeError;
    if (isValidName(stem) && it->is_regular_file(typeError)) names.push_back(std::move(stem));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace engine
