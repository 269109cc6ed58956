// Runs a white-box test binary under one vector variant. CTest registers each
// VARIANTS test once per instruction set and names it in CHAR16_TEST_ISA
// (tests/CMakeLists.txt); the run is skipped on a CPU that lacks it. Without
// the variable the CPU's own choice stands.
#ifndef CHAR16_TESTS_ISA_UTIL_H
#define CHAR16_TESTS_ISA_UTIL_H

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "internal/dispatch.h"

class IsaEnvironment : public testing::Environment {
public:
    void SetUp() override {
        const char* name = std::getenv("CHAR16_TEST_ISA");
        if (name == nullptr) return;
        using char16_internal::Isa;
        const struct {
            const char* name;
            Isa isa;
        } kNames[] = {{"sse2", Isa::kSse2}, {"avx2", Isa::kAvx2}};
        for (const auto& n : kNames) {
            if (std::strcmp(name, n.name) != 0) continue;
            if (!char16_internal::ForceIsa(n.isa)) GTEST_SKIP() << "this CPU has no " << name;
            return;
        }
        FAIL() << "unknown CHAR16_TEST_ISA " << name;
    }
};

inline testing::Environment* const kIsaEnvironment = testing::AddGlobalTestEnvironment(new IsaEnvironment);

#endif  // CHAR16_TESTS_ISA_UTIL_H
