// The reader-level parsers and the string reader as the library itself calls
// them: hidden twins of __wcstoul, __wcstoull, __wcstold and __wStringRead,
// whose exported names are doors to these.
#ifndef CHAR16_INTERNAL_PARSERS_H
#define CHAR16_INTERNAL_PARSERS_H

#include <Char16/char16.h>

namespace char16_internal {

uint32_t StringRead(void* context, uint32_t unit, int32_t action);
uint32_t WcsToUl(int32_t base, int32_t max_width, ReadProc read_proc, void* read_context,
                 int32_t* chars_scanned, int32_t* negative, int32_t* overflow);
uint64_t WcsToUll(int32_t base, int32_t max_width, ReadProc read_proc, void* read_context,
                  int32_t* chars_scanned, int32_t* negative, int32_t* overflow);
long double WcsToLd(int32_t max_width, ReadProc read_proc, void* read_context, int32_t* chars_scanned,
                    int32_t* overflow);

}  // namespace char16_internal

#endif  // CHAR16_INTERNAL_PARSERS_H
