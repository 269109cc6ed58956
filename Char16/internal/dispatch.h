// Run-time choice between the vector variants of a function. The library is
// built for baseline x86-64 (SSE2); code for wider vectors lives in its own
// translation units, compiled for that instruction set (see CMakeLists.txt),
// and is reached only through a table that this header indexes with the
// level the CPU was found to support. The CPU is examined once per process,
// on the first dispatched call; every later call costs one load and an
// indirect call.
//
// Never include this header from a translation unit built for a wider
// instruction set: its inline functions would be emitted there too, and the
// linker could keep that copy for baseline callers.
#ifndef CHAR16_INTERNAL_DISPATCH_H
#define CHAR16_INTERNAL_DISPATCH_H

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace char16_internal {

// Instruction-set levels with a variant, narrowest first. A wider level is
// only added with code that has been measured and tested on a CPU that has it.
enum class Isa : int { kSse2 = 0, kAvx2 = 1 };
inline constexpr size_t kIsaCount = 2;

// The level in use, or -1 before the first dispatched call.
inline std::atomic<int> gIsa{-1};

// The widest level this CPU and its operating system support.
[[gnu::cold, gnu::noinline]] inline Isa DetectIsa() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();  // may run before the C library's constructors
    // libgcc's test also checks that the OS saves the AVX registers.
    if (__builtin_cpu_supports("avx2")) return Isa::kAvx2;
#endif
    return Isa::kSse2;
}

[[gnu::cold, gnu::noinline]] inline Isa ResolveIsa() {
    int expected = -1;
    gIsa.compare_exchange_strong(expected, static_cast<int>(DetectIsa()), std::memory_order_relaxed);
    return static_cast<Isa>(gIsa.load(std::memory_order_relaxed));
}

inline Isa ActiveIsa() {
    const int isa = gIsa.load(std::memory_order_relaxed);
    return __builtin_expect(isa < 0, 0) ? ResolveIsa() : static_cast<Isa>(isa);
}

// For tests: makes every dispatched function use the variants of `isa` from
// now on. Returns false, and changes nothing, when the CPU cannot run them.
inline bool ForceIsa(Isa isa) {
    if (static_cast<int>(isa) > static_cast<int>(DetectIsa())) return false;
    gIsa.store(static_cast<int>(isa), std::memory_order_relaxed);
    return true;
}

// One function's variants, one per level: `kFind.Get()(args...)`. A level
// without code of its own repeats the one below it.
template <typename Fn>
struct Dispatched {
    Fn variants[kIsaCount];
    Fn Get() const { return variants[static_cast<int>(ActiveIsa())]; }
};

}  // namespace char16_internal

#endif  // CHAR16_INTERNAL_DISPATCH_H
