/* The public header must be valid C on its own. */
#include <Char16/char16.h>
#include <Char16/char16_ctype_inline.h>

int main(void) {
    char16 text[] = {'a', ',', 'b', 0};
    const char16 comma[] = {',', 0};
    char16* saved = 0;
    const char16* first = char16_wcstok(text, comma, &saved);
    const char16* second = char16_wcstok(0, comma, &saved);
    if (first == 0 || second == 0 || *second != 'b') return 1;
    if (!char16_isdigit('7') || char16_isalpha(0x0141)) return 1;
    return char16_wcscspn(text, comma) == 1 ? 0 : 1; /* text is now "a" */
}
