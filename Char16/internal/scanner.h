// The input engine as the library itself calls it: the hidden twin of
// __wsformatter, whose exported name is a door to it.
#ifndef CHAR16_INTERNAL_SCANNER_H
#define CHAR16_INTERNAL_SCANNER_H

#include <Char16/char16.h>

namespace char16_internal {

int32_t WSFormatter(ReadProc read_proc, void* read_context, const char16* format, va_list args);

}  // namespace char16_internal

#endif  // CHAR16_INTERNAL_SCANNER_H
