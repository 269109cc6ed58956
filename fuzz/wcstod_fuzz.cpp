// char16_wcstod against a model of its documented rules with glibc's strtod
// as the arithmetic: the grammar (no hex, no inf/nan, an exponent mark needs a
// digit), significant digits past the 20th cut, the decimal exponent range,
// no subnormals; then what it parsed, printed with "%.17g", reads back to the
// same double.
// Byte 0 below 0x80: the rest are units. From 0x80 up, bytes 1-8 are a double
// x, printed: 0x80-0xBF "%.*e" at precision byte0 & 63; 0xC0-0xDF "%.*f" at
// precision byte0 & 31; 0xE0-0xFF the midpoint between |x| and the next double
// up (exact in long double) with "%.*Le" at precision byte0 & 31, the hardest
// case for rounding.
#include <Char16/char16.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_util.h"

namespace {

using namespace char16_fuzz;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }

struct Expected {
    size_t consumed = 0;  // white space included; 0 when the text is no number
    double value = 0;
    bool range = false;
};

// The value of sign, digits and the decimal exponent of their last digit
// under the parser's rules.
void Evaluate(bool negative, std::string digits, int64_t exponent, Expected& e) {
    const double zero = negative ? -0.0 : 0.0;
    size_t lead = 0;
    while (lead < digits.size() && digits[lead] == '0') ++lead;
    digits.erase(0, lead);
    if (digits.size() > 20) {  // cut, not rounded
        exponent += static_cast<int64_t>(digits.size() - 20);
        digits.resize(20);
    }
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    if (digits.empty()) {
        e.value = zero;
        return;
    }
    if (exponent < -32768 || exponent > 32767) {
        e.range = true;
        e.value = exponent < 0 ? zero : (negative ? -HUGE_VAL : HUGE_VAL);
        return;
    }
    const std::string text = digits + "e" + std::to_string(exponent);
    const double r = std::strtod(text.c_str(), nullptr);
    if (std::isinf(r)) {
        e.range = true;
    } else if (r != 0 && r < DBL_MIN) {
        e.range = true;
        e.value = zero;
        return;
    }
    e.value = negative ? -r : r;
}

Expected Model(const std::string& s) {
    size_t p = 0;
    while (IsSpace(s[p])) ++p;
    bool negative = false;
    if (s[p] == '+' || s[p] == '-') negative = s[p++] == '-';
    std::string digits;
    int64_t fraction = 0, exponent = 0;
    bool mantissa = false;
    while (IsDigit(s[p])) digits += s[p++], mantissa = true;
    if (s[p] == '.' && (mantissa || IsDigit(s[p + 1]))) {
        ++p;
        while (IsDigit(s[p])) digits += s[p++], ++fraction, mantissa = true;
    }
    bool complete = mantissa;
    if (mantissa && (s[p] == 'e' || s[p] == 'E')) {
        size_t q = p + 1;
        bool exponent_negative = false;
        if (s[q] == '+' || s[q] == '-') exponent_negative = s[q++] == '-';
        complete = IsDigit(s[q]);
        if (complete) {
            for (; IsDigit(s[q]); ++q)
                if (exponent < 1000000000000) exponent = exponent * 10 + (s[q] - '0');
            if (exponent_negative) exponent = -exponent;
            p = q;
        }
    }
    Expected e;
    e.consumed = complete ? p : 0;
    // A failed parse has the value of the digits before the failing unit.
    Evaluate(negative, digits, complete ? exponent - fraction : -fraction, e);
    return e;
}

void Check(const std::vector<char16>& text) {
    const char16* s = text.data();
    std::string narrow;  // a unit above ASCII ends the number as the NUL does
    for (const char16* u = s; *u != 0 && *u < 0x80; ++u) narrow += static_cast<char>(*u);
    const Expected e = Model(narrow);

    char16* end;
    errno = 0;
    const double d = char16_wcstod(s, &end);
    FUZZ_CHECK(end == s + e.consumed);
    FUZZ_CHECK(errno == (e.range ? ERANGE : 0));
    FUZZ_CHECK(std::memcmp(&d, &e.value, sizeof d) == 0);

    // What it parsed reads back.
    if (e.consumed == 0 || !std::isfinite(d)) return;
    char printed[40];
    std::snprintf(printed, sizeof printed, "%.17g", d);
    std::vector<char16> wide(std::strlen(printed) + 1, 0);
    for (size_t i = 0; i + 1 < wide.size(); ++i) wide[i] = static_cast<unsigned char>(printed[i]);
    const double back = char16_wcstod(wide.data(), &end);
    FUZZ_CHECK(std::memcmp(&back, &d, sizeof d) == 0 && end == wide.data() + wide.size() - 1);
    FUZZ_CHECK(errno == (e.range ? ERANGE : 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if (data[0] < 0x80) {
        Check(Units(data + 1, size - 1));
        return 0;
    }
    if (size < 9) return 0;
    double x;
    std::memcpy(&x, data + 1, sizeof x);
    if (!std::isfinite(x)) return 0;
    char printed[400];
    int n;
    if (data[0] < 0xC0) {
        n = std::snprintf(printed, sizeof printed, "%.*e", data[0] & 63, x);
    } else if (data[0] < 0xE0) {
        n = std::snprintf(printed, sizeof printed, "%.*f", data[0] & 31, x);
    } else {
        n = std::snprintf(printed, sizeof printed, "%.*Le", data[0] & 31, MidpointAbove(std::fabs(x)));
    }
    if (n < 0 || static_cast<size_t>(n) >= sizeof printed) return 0;
    std::vector<char16> wide(static_cast<size_t>(n) + 1, 0);
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) wide[i] = static_cast<unsigned char>(printed[i]);
    Check(wide);
    return 0;
}
