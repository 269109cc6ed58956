// The formatted-output family as the library itself calls it: hidden twins
// of __wStringWrite and char16_vswprintf, the output engine behind every
// front end, and the console and file writer.
#ifndef CHAR16_INTERNAL_FORMAT_H
#define CHAR16_INTERNAL_FORMAT_H

#include <Char16/char16.h>

#include <cstdarg>
#include <cstdio>

namespace char16_internal {

// The engine: formats `format` with `arguments` and hands every piece of
// text to `write_proc` (units, count >= 1; a null result stops formatting).
// Returns the units produced, or -1 when the sink failed or the count would
// pass INT32_MAX. It never allocates. The string sink (StringWrite or
// __wStringWrite) is recognised and run inline, writing in place.
int32_t WPFormatter(WriteProc write_proc, void* write_context, const char16* format, va_list arguments);

// The string sink (StringWriteContext): stores what fits, counts the rest.
void* StringWrite(void* context, const char16* units, uint32_t count);

// char16_vswprintf: the text and a NUL in `capacity` units, or -1 when it
// was cut (then the first capacity - 1 units and a NUL are kept).
int VSWPrintf(char16* buffer, size_t capacity, const char16* format, va_list args);

// Formats into a 2048-unit buffer as VSWPrintf does and writes the UTF-8
// form of the text, up to its first NUL, to `stream` as plain text. Returns
// VSWPrintf's result (the text is written even when it is -1), or -1 when
// the stream reports a write error.
int WriteFormatted(FILE* stream, const char16* format, va_list args);

}  // namespace char16_internal

#endif  // CHAR16_INTERNAL_FORMAT_H
