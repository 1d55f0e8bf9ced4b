// Without a runtime, pictures and texts are measured from the current directory, and the
// game says so once on standard error; with one, the runtime's own answers, silently.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "engine/display/resources.h"
#include "engine_test_util.h"

namespace {

const std::string NOTICE = "no runtime: pictures and texts are measured from the current directory";

const std::string GONE = "-- the runtime is gone";

// How often the notice came after the runtime was gone; -1 when it came while it ran.
int timesSaid(const std::string& err) {
    size_t gone = err.find(GONE);
    if (gone == std::string::npos || err.find(NOTICE) < gone) return -1;
    int n = 0;
    for (size_t at = err.find(NOTICE); at != std::string::npos; at = err.find(NOTICE, at + 1)) ++n;
    return n;
}

// Run in a fresh process, so that nothing earlier in this one has used the fallback yet.
void useResourcesAroundARuntime() {
    {
        engine::Runtime rt(enginetest::headlessOptions());
        if (&engine::Resources::current() != &rt.resources()) std::exit(3);
        engine::Resources::current().imageSize("none.png");
    }
    std::cerr << GONE << std::endl;
    engine::Resources& first = engine::Resources::current();
    first.imageSize("none.png");
    if (&engine::Resources::current() != &first) std::exit(4);
    std::cerr.flush();
    std::exit(0);
}

TEST(ResourcesFallback, SaysOnceWhereItLooksAndNothingWhileARuntimeRuns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(useResourcesAroundARuntime(), testing::ExitedWithCode(0), testing::ResultOf(timesSaid, 1));
}

}  // namespace
