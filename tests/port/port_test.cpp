// C++ written for a 16-bit wchar_t, compiled with -fshort-wchar over
// <Char16/wchar16.h>, which comes first: the std:: names, the const-correct
// search pairs, the array forms of the bounded copies, and the C++ standard
// library's own inline calls of the wide functions, all on 16-bit units.
#include <Char16/wchar16.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <type_traits>

namespace {

int failures = 0;

void Check(bool ok, const char* what, int line) {
    if (ok) return;
    std::fprintf(stderr, "port_test.cpp:%d: %s\n", line, what);
    ++failures;
}
#define CHECK(condition) Check((condition), #condition, __LINE__)

// The result types of the C functions.
static_assert(std::is_same<decltype(wcstol(L"", nullptr, 0)), long>::value, "wcstol returns long");
static_assert(std::is_same<decltype(std::wcstoul(L"", nullptr, 0)), unsigned long>::value, "");
static_assert(std::is_same<decltype(std::wcslen(L"")), size_t>::value, "");
static_assert(std::is_same<decltype(std::wcstombs(nullptr, L"", 0)), size_t>::value, "");
static_assert(std::is_same<decltype(fgetwc(stdin)), wint_t>::value, "");
// Const in, const out; the other one for mutable text.
static_assert(
    std::is_same<decltype(std::wcschr(static_cast<const wchar_t*>(L""), L'a')), const wchar_t*>::value, "");
static_assert(std::is_same<decltype(wcsstr(static_cast<wchar_t*>(nullptr), L"")), wchar_t*>::value, "");
static_assert(noexcept(std::wcslen(L"")), "the C library declares it so");

}  // namespace

int main() {
    wchar_t text[] = L"k=v;\xD800=\xFFFF";
    const wchar_t* constant = text;
    CHECK(std::wcslen(L"\xD800\xFFFFx") == 3);
    CHECK(std::wcschr(text, 0xFFFF) == text + 6);
    CHECK(wcschr(constant, L'=') == constant + 1);
    CHECK(std::wcsrchr(constant, L'=') == constant + 5);
    CHECK(std::wcspbrk(text, L";") == text + 3);
    CHECK(std::wcsstr(constant, L"\xD800=") == constant + 4);
    CHECK(std::wmemchr(constant, 0xD800, 5) == constant + 4);
    CHECK(std::wcscmp(L"\xFFFF", L"a") > 0);
    CHECK(std::wcstol(L"-9223372036854775808", nullptr, 10) == -9223372036854775807L - 1);

    wchar_t buffer[32];
    CHECK(std::swprintf(buffer, 32, L"%s %d", L"\u00e9", 5) == 3 && std::wcscmp(buffer, L"\u00e9 5") == 0);
    int value = 0;
    CHECK(std::swscanf(L" 42", L"%d", &value) == 1 && value == 42);

    // The array forms take the size from the array.
    wchar_t small[4];
    CHECK(wcscpy_s(small, L"abc") == 0 && std::wcscmp(small, L"abc") == 0);
    CHECK(wcscat_s(small, L"d") == ERANGE && small[0] == 0);
    CHECK(wcsncpy_s(small, L"xyz", 2) == 0 && std::wcscmp(small, L"xy") == 0);

    // libstdc++'s wchar_t traits call wcslen, wmemchr and wmemcmp: here they
    // are Char16's, so they count and compare 16-bit units.
    CHECK(std::char_traits<wchar_t>::length(L"\xD800\xFFFFx") == 3);
    CHECK(std::char_traits<wchar_t>::find(constant, 7, 0xFFFF) == constant + 6);
    CHECK(std::char_traits<wchar_t>::compare(L"ab\xFFFF", L"ab\x0001", 3) > 0);

    if (failures == 0) std::printf("port_test_cxx: ok\n");
    return failures != 0;
}
