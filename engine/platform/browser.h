// What the browser build asks of its page (web/): keeping the records in the browser's
// storage. On the desktop these do nothing.
#pragma once

namespace engine::browser {

// The files under the records' folder go to the browser's storage soon: at once when no copy
// is under way, else right after it. One copy holds every file at one moment, so a record is
// stored whole or not at all.
void persistSoon();

}  // namespace engine::browser
