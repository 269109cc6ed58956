// Literals: the identity wrapper for 16-bit constant texts and the joining of
// pieces into a string that lives until the process ends.
#include <Char16/char16.h>

#include "internal/literal.h"
#include "internal/unit_length.h"

namespace {

using char16_internal::AllocatePersistentUnits;
using char16_internal::UnitLength;

// Appends the units of `piece` before its NUL at `out`; a null piece adds
// nothing. Returns the new end.
char16* StringConcat(char16* out, const char16* piece) {
    if (piece == nullptr) return out;
    while (*piece != 0) *out++ = *piece++;
    return out;
}

}  // namespace

extern "C" CHAR16_API const char16* char16_literal(const char16* s) { return char16_internal::Literal(s); }

// The pieces are joined unit for unit: the result is exact for every unit.
CHAR16_API const char16* char16_literalcombine(const char16* p1, const char16* p2, const char16* p3,
                                               const char16* p4, const char16* p5, const char16* p6,
                                               const char16* p7, const char16* p8, const char16* p9,
                                               const char16* p10, const char16* p11, const char16* p12,
                                               const char16* p13, const char16* p14) {
    const char16* const pieces[] = {p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14};
    size_t total = 0;
    for (const char16* piece : pieces)
        if (piece != nullptr) total += UnitLength(piece);
    char16* joined = AllocatePersistentUnits(total + 1);
    char16* end = joined;
    for (const char16* piece : pieces) end = StringConcat(end, piece);
    *end = 0;
    return joined;
}
