// Many threads at once in every family: each job's transcript on a busy
// thread equals its transcript alone. Built and run under ThreadSanitizer by
// tests/all.sh, where any data race fails the test; the first use of the
// process-wide objects is tested apart, in concurrency_first_use_test.
#include <gtest/gtest.h>

#include "concurrency_jobs.h"

// glibc keeps the LOCPATH list of a loaded locale for the process's life.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace {

using concurrency::Jobs;

constexpr int kThreads = 8;

class Concurrency : public testing::Test {
protected:
    static void SetUpTestSuite() {
        concurrency::PrepareProcess();
        for (const auto& job : Jobs()) alone_.push_back(job.run());
    }
    static std::vector<std::string> alone_;
};
std::vector<std::string> Concurrency::alone_;

// Every thread runs every job, each thread starting at another one, so that
// all families are busy at the same time.
TEST_F(Concurrency, AllFamiliesAtOnce) {
    constexpr int kRounds = 3;
    const size_t n = Jobs().size();
    std::vector<std::vector<int>> mismatches(kThreads, std::vector<int>(n, 0));
    concurrency::OnThreadsAtOnce(kThreads, [&](int t) {
        for (int round = 0; round < kRounds; ++round)
            for (size_t k = 0; k < n; ++k) {
                const size_t j = (k + static_cast<size_t>(t)) % n;
                if (Jobs()[j].run() != alone_[j]) ++mismatches[t][j];
            }
    });
    for (int t = 0; t < kThreads; ++t)
        for (size_t j = 0; j < n; ++j) EXPECT_EQ(mismatches[t][j], 0) << Jobs()[j].name << ", thread " << t;
}

// All threads in one family at a time: the most contention on its state.
TEST_F(Concurrency, OneFamilyOnEveryThread) {
    for (size_t j = 0; j < Jobs().size(); ++j) {
        std::vector<int> mismatches(kThreads, 0);
        concurrency::OnThreadsAtOnce(kThreads, [&](int t) {
            for (int round = 0; round < 2; ++round)
                if (Jobs()[j].run() != alone_[j]) ++mismatches[t];
        });
        for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << Jobs()[j].name << ", thread " << t;
    }
}

}  // namespace
