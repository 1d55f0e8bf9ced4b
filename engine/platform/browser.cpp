#include "engine/platform/browser.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine::browser {

#ifdef __EMSCRIPTEN__
// The page defines Module.mmPersist (web/boot.js); a page without it keeps nothing.
// clang-format off
EM_JS(void, mm_persist_soon, (), {
    if (Module["mmPersist"]) Module["mmPersist"]();
});
// clang-format on

void persistSoon() {
    mm_persist_soon();
}
#else
void persistSoon() {}
#endif

}  // namespace engine::browser
