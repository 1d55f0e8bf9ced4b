#pragma once
// Lets tests make one step of a save fail as the system would, to check that
// every failure leaves the old file in place. Not for use by the game.

#include <functional>

namespace engine::store_faults {

enum class SaveStep {
  CreateDir,  // creating the missing data directory
  OpenTemp,   // creating the temporary file
  Write,      // writing it (half the bytes go out first, as on a filling disk)
  Sync,       // fsync of the temporary file
  Close,      // closing it
  Rename,     // renaming it over the record
  SyncDir,    // fsync of the directory (after the rename took place)
};

// The hook returns the errno value to fail that step with, or 0 to let it run.
using Hook = std::function<int(SaveStep)>;
void setHook(Hook hook);  // an empty hook turns injection off

}  // namespace engine::store_faults
