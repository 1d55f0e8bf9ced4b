// Saves two records over and over until it is killed.
// Usage: store_crash_child DATA_DIR PROGRESS_FILE
// It goes on from the last finished save in PROGRESS_FILE (a crash::Progress).

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "crash_protocol.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DATA_DIR PROGRESS_FILE\n", argv[0]);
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

  engine::RecordStore store(argv[1]);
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
