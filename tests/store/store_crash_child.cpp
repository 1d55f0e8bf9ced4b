// Saves two records over and over until it is killed.
// Usage: store_crash_child DATA_DIR PROGRESS_FILE [copy|term]
// It goes on from the last finished save in PROGRESS_FILE (a crash::Progress).
// With "copy", it keeps copies of the record crash::kCopied aside instead, removing
// each one once it is made, so that a kill finds at most the copy under way. With "term",
// the game's quit signals are installed and never looked at: a SIGTERM must end it by the
// watchdog, between two saves.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string_view>

#include "crash_protocol.h"
#include "engine/platform/quit_signal.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s DATA_DIR PROGRESS_FILE [copy]\n", argv[0]);
    return 2;
  }
  int fd = ::open(argv[2], O_RDWR | O_CLOEXEC);
  void* mem = fd < 0 ? MAP_FAILED
                     : ::mmap(nullptr, sizeof(crash::Progress), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mem == MAP_FAILED) {
    std::perror(argv[2]);
    return 2;
  }
  auto* progress = static_cast<crash::Progress*>(mem);
  std::atomic_ref<std::uint64_t> started(progress->started);
  std::atomic_ref<std::uint64_t> finished(progress->finished);

  if (argc == 4 && std::string_view(argv[3]) == "term") engine::quit_signal::install();
  engine::RecordStore store(argv[1]);
  if (argc == 4 && std::string_view(argv[3]) == "copy") {
    for (std::uint64_t s = finished.load() + 1;; ++s) {
      started.store(s);
      std::string error;
      auto copy = store.keepCopy(crash::kCopied, error);
      if (!copy) return 5;
      finished.store(s);
      ::unlink(copy->c_str());
    }
  }
  engine::Record* records[2] = {store.open(crash::kNames[0]), store.open(crash::kNames[1])};
  if (records[0]->wasDamaged() || records[1]->wasDamaged()) return 3;

  for (std::uint64_t s = finished.load() + 1;; ++s) {
    engine::Record& r = *records[s % 2];
    crash::fillRecord(r, s);
    started.store(s);
    if (!store.save(r.name())) return 4;
    finished.store(s);
  }
}
