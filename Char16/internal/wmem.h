// The block functions as the library itself calls them: hidden, so a call
// from another family binds inside the library and no client symbol of the
// same name can take its place. The exported char16_wmem* are doors to these.
#ifndef CHAR16_INTERNAL_WMEM_H
#define CHAR16_INTERNAL_WMEM_H

#include <Char16/char16.h>

namespace char16_internal {

char16* WMemCpy(char16* dest, const char16* src, size_t count);
char16* WMemMove(char16* dest, const char16* src, size_t count);
char16* WMemSet(char16* dest, char16 unit, size_t count);
char16* WMemChr(const char16* block, char16 unit, size_t count);
int WMemCmp(const char16* a, const char16* b, size_t count);

}  // namespace char16_internal

#endif  // CHAR16_INTERNAL_WMEM_H
