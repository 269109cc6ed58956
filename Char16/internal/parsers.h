// The reader-level parsers and the string reader as the library itself calls
// them: hidden twins of __wcstoul, __wcstoull, __wcstold and __wStringRead,
// whose exported names are doors to these.
#ifndef CHAR16_INTERNAL_PARSERS_H
#define CHAR16_INTERNAL_PARSERS_H

#include <Char16/char16.h>

#include "char16_reader.h"

namespace char16_internal {

uint32_t StringRead(void* context, uint32_t unit, int32_t action);
uint32_t WcsToUl(int32_t base, int32_t max_width, ReadProc read_proc, void* read_context,
                 int32_t* chars_scanned, int32_t* negative, int32_t* overflow);
uint64_t WcsToUll(int32_t base, int32_t max_width, ReadProc read_proc, void* read_context,
                  int32_t* chars_scanned, int32_t* negative, int32_t* overflow);
long double WcsToLd(int32_t max_width, ReadProc read_proc, void* read_context, int32_t* chars_scanned,
                    int32_t* overflow);

// The same parsers on a unit source, for the input engine: over a callback
// they are the ones above; over a string they run the string reader's steps
// inline, one call per number instead of one indirect call per unit, and
// leave the source where the callback would have left it.
inline uint32_t WcsToUl(int32_t base, int32_t max_width, ProcSource& in, int32_t* chars_scanned,
                        int32_t* negative, int32_t* overflow) {
    return WcsToUl(base, max_width, in.proc(), in.context(), chars_scanned, negative, overflow);
}
inline uint64_t WcsToUll(int32_t base, int32_t max_width, ProcSource& in, int32_t* chars_scanned,
                         int32_t* negative, int32_t* overflow) {
    return WcsToUll(base, max_width, in.proc(), in.context(), chars_scanned, negative, overflow);
}
inline long double WcsToLd(int32_t max_width, ProcSource& in, int32_t* chars_scanned, int32_t* overflow) {
    return WcsToLd(max_width, in.proc(), in.context(), chars_scanned, overflow);
}
uint32_t WcsToUl(int32_t base, int32_t max_width, StringSource& in, int32_t* chars_scanned, int32_t* negative,
                 int32_t* overflow);
uint64_t WcsToUll(int32_t base, int32_t max_width, StringSource& in, int32_t* chars_scanned,
                  int32_t* negative, int32_t* overflow);
long double WcsToLd(int32_t max_width, StringSource& in, int32_t* chars_scanned, int32_t* overflow);

}  // namespace char16_internal

#endif  // CHAR16_INTERNAL_PARSERS_H
