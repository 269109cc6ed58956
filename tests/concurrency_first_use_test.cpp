// The first use of the process-wide objects from many threads at once: the
// facets and the numeric punctuation cache, the store of joined literals, the
// system-encoding lookup and the per-thread converters are created by
// whichever thread comes first. A binary of its own with a single test, so
// that nothing of the library has run before the threads start; each result
// must equal the one the same job gives alone afterwards.
#include <gtest/gtest.h>

#include "concurrency_jobs.h"

// glibc keeps the LOCPATH list of a loaded locale for the process's life.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace {

using concurrency::Jobs;

TEST(ConcurrencyFirstUse, EveryFamilyFromManyThreadsAtOnce) {
    concurrency::PrepareProcess();  // no call into the library
    const size_t n = Jobs().size();
    const int kThreads = static_cast<int>(2 * n);
    std::vector<std::vector<std::string>> results(kThreads, std::vector<std::string>(n));
    // Two threads begin with each family, so first uses race both within a
    // family and across them.
    concurrency::OnThreadsAtOnce(kThreads, [&](int t) {
        for (size_t k = 0; k < n; ++k) {
            const size_t j = (k + static_cast<size_t>(t)) % n;
            results[t][j] = Jobs()[j].run();
        }
    });
    for (size_t j = 0; j < n; ++j) {
        const std::string alone = Jobs()[j].run();
        for (int t = 0; t < kThreads; ++t)
            EXPECT_EQ(results[t][j], alone) << Jobs()[j].name << ", thread " << t;
    }
}

}  // namespace
