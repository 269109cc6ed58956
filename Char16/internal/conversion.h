// The encoding conversions as the library itself calls them: hidden twins of
// char16_mbstowcs, char16_wcstombs, char16_wctomb, the three convert
// functions and the C-contract helpers, whose exported names are doors to
// these.
#ifndef CHAR16_INTERNAL_CONVERSION_H
#define CHAR16_INTERNAL_CONVERSION_H

#include <Char16/char16.h>

namespace char16_internal {

int32_t MbsToWcs(char16* dest, const char* src, size_t capacity);
size_t WcsToMbs(char* dest, const char16* src, size_t size);
int WcToMb(char* dest, char16 unit);
void ConvertFromChar8(char16* dest, const char* src, size_t capacity);
void ConvertToChar8(const char16* src, char* dest, size_t capacity);
void ConvertToChar32(const char16* src, uint32_t* dest, size_t capacity);

// __char16_mbstowcs, __char16_wcstombs, __char16_mbtowc: the C library's
// contracts.
size_t IsoMbsToWcs(char16* dest, const char* src, size_t count);
size_t IsoWcsToMbs(char* dest, const char16* src, size_t size);
int IsoMbToWc(char16* dest, const char* src, size_t n);

}  // namespace char16_internal

#endif  // CHAR16_INTERNAL_CONVERSION_H
