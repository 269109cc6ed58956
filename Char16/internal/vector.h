// The vector operations the kernels are written in, once for 16-byte
// registers (SSE2, every x86-64) and, in a translation unit built for AVX2,
// once more for 32-byte registers. A kernel is a template over one of these
// and is compiled for each instruction set in that set's own translation unit.
//
// Everything here has internal linkage: a unit built for AVX2 must not share
// an out-of-line copy of any function with baseline code (the linker could
// keep the AVX2 copy for both).
#ifndef CHAR16_INTERNAL_VECTOR_H
#define CHAR16_INTERNAL_VECTOR_H

#include <Char16/char16.h>

#include <emmintrin.h>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include <cstddef>
#include <cstdint>

// Functions that load a whole aligned vector holding the NUL of a string,
// units past the NUL included. Such a load never crosses into another page,
// but the units past the NUL may lie in another object's memory (or in a
// sanitizer's red zone), so AddressSanitizer is told not to check them. GCC
// says it is on with __SANITIZE_ADDRESS__, clang (the fuzzing build) through
// __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define CHAR16_READS_PAST_NUL __attribute__((no_sanitize_address))
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CHAR16_READS_PAST_NUL __attribute__((no_sanitize_address))
#endif
#endif
#if !defined(CHAR16_READS_PAST_NUL)
#define CHAR16_READS_PAST_NUL
#endif

#define CHAR16_VECTOR_OP static inline __attribute__((always_inline))

// (In the sanitizer build, only the loads themselves go unchecked: they sit
// in functions of their own, which the compiler keeps apart from checked
// callers.)

namespace char16_internal {
namespace {

inline unsigned Ctz(uint32_t m) { return static_cast<unsigned>(__builtin_ctz(m)); }

// Whether p sits on a multiple of `bytes`.
inline bool IsAligned(const void* p, size_t bytes) {
    return (reinterpret_cast<uintptr_t>(p) & (bytes - 1)) == 0;
}

struct V128 {
    using Reg = __m128i;
    static constexpr size_t kBytes = 16;
    static constexpr size_t kUnits = 8;
    static constexpr uint32_t kAll = 0xFFFF;  // Mask() of a vector of equal units

    CHAR16_VECTOR_OP Reg Load(const void* p) { return _mm_loadu_si128(static_cast<const Reg*>(p)); }
    CHAR16_VECTOR_OP Reg LoadAligned(const void* p) { return _mm_load_si128(static_cast<const Reg*>(p)); }
    CHAR16_VECTOR_OP void Store(void* p, Reg v) { _mm_storeu_si128(static_cast<Reg*>(p), v); }
    CHAR16_VECTOR_OP Reg Zero() { return _mm_setzero_si128(); }
    CHAR16_VECTOR_OP Reg Splat(char16 u) { return _mm_set1_epi16(static_cast<short>(u)); }
    CHAR16_VECTOR_OP Reg Equal(Reg a, Reg b) { return _mm_cmpeq_epi16(a, b); }
    CHAR16_VECTOR_OP Reg Or(Reg a, Reg b) { return _mm_or_si128(a, b); }
    CHAR16_VECTOR_OP Reg And(Reg a, Reg b) { return _mm_and_si128(a, b); }
    // Two bits per unit, from the unit's two bytes.
    CHAR16_VECTOR_OP uint32_t Mask(Reg v) { return static_cast<uint32_t>(_mm_movemask_epi8(v)); }
};

// The aligned vector at p: units of a string up to its NUL, and possibly
// units past it.
template <class V>
CHAR16_READS_PAST_NUL inline typename V::Reg LoadHoldingNul(const void* p) {
    return V::LoadAligned(p);
}

#if defined(__AVX2__)
struct V256 {
    using Reg = __m256i;
    static constexpr size_t kBytes = 32;
    static constexpr size_t kUnits = 16;
    static constexpr uint32_t kAll = 0xFFFFFFFF;

    CHAR16_VECTOR_OP Reg Load(const void* p) { return _mm256_loadu_si256(static_cast<const Reg*>(p)); }
    CHAR16_VECTOR_OP Reg LoadAligned(const void* p) { return _mm256_load_si256(static_cast<const Reg*>(p)); }
    CHAR16_VECTOR_OP void Store(void* p, Reg v) { _mm256_storeu_si256(static_cast<Reg*>(p), v); }
    CHAR16_VECTOR_OP Reg Zero() { return _mm256_setzero_si256(); }
    CHAR16_VECTOR_OP Reg Splat(char16 u) { return _mm256_set1_epi16(static_cast<short>(u)); }
    CHAR16_VECTOR_OP Reg Equal(Reg a, Reg b) { return _mm256_cmpeq_epi16(a, b); }
    CHAR16_VECTOR_OP Reg Or(Reg a, Reg b) { return _mm256_or_si256(a, b); }
    CHAR16_VECTOR_OP Reg And(Reg a, Reg b) { return _mm256_and_si256(a, b); }
    CHAR16_VECTOR_OP uint32_t Mask(Reg v) { return static_cast<uint32_t>(_mm256_movemask_epi8(v)); }
};
#endif

}  // namespace
}  // namespace char16_internal

#endif  // CHAR16_INTERNAL_VECTOR_H
