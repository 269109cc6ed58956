// The obvious scalar model of the strict Unicode forms, as the fuzz targets'
// oracle: decoders that keep the longest well-formed beginning of a
// NUL-terminated string, and encoders of single code points.
#ifndef CHAR16_FUZZ_UNICODE_MODEL_H
#define CHAR16_FUZZ_UNICODE_MODEL_H

#include <Char16/char16.h>

#include <cstdint>
#include <string>
#include <vector>

namespace char16_fuzz {

// Code points of a well-formed beginning, and whether it is the whole text
// (decoding met the NUL, not an ill-formed sequence).
struct Decoded {
    std::vector<uint32_t> code_points;
    bool whole = false;
};

// UTF-8 as Unicode defines it: no overlong form, no surrogate, nothing above
// U+10FFFF, no stray or missing continuation byte.
inline Decoded DecodeUtf8(const char* text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    Decoded d;
    for (;;) {
        const unsigned lead = *s;
        if (lead == 0) {
            d.whole = true;
            return d;
        }
        int follow;
        uint32_t cp, least;
        if (lead < 0x80) {
            follow = 0, cp = lead, least = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            follow = 1, cp = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            follow = 2, cp = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            follow = 3, cp = lead & 0x07, least = 0x10000;
        } else {
            return d;
        }
        for (int i = 1; i <= follow; ++i) {
            if ((s[i] & 0xC0) != 0x80) return d;  // the NUL ends it too
            cp = cp << 6 | (s[i] & 0x3F);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return d;
        d.code_points.push_back(cp);
        s += follow + 1;
    }
}

// UTF-16: a high surrogate followed by a low one is a pair; any other
// surrogate is ill-formed.
inline Decoded DecodeUtf16(const char16* s) {
    Decoded d;
    for (;;) {
        const uint32_t u = *s;
        if (u == 0) {
            d.whole = true;
            return d;
        }
        if (u < 0xD800 || u > 0xDFFF) {
            d.code_points.push_back(u);
            ++s;
        } else if (u <= 0xDBFF && s[1] >= 0xDC00 && s[1] <= 0xDFFF) {
            d.code_points.push_back(0x10000 + ((u - 0xD800) << 10) + (s[1] - 0xDC00u));
            s += 2;
        } else {
            return d;
        }
    }
}

inline size_t Utf8Length(uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }
inline size_t Utf16Length(uint32_t cp) { return cp < 0x10000 ? 1 : 2; }

inline void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

inline void AppendUtf16(std::vector<char16>& out, uint32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16>(cp));
    } else {
        out.push_back(static_cast<char16>(0xD800 + ((cp - 0x10000) >> 10)));
        out.push_back(static_cast<char16>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
}

// The longest beginning of `cps` whose encoding takes at most `room` units
// of the form `length` measures: how many code points fit.
template <typename Length>
size_t Fitting(const std::vector<uint32_t>& cps, size_t room, Length length) {
    size_t n = 0, used = 0;
    while (n < cps.size() && used + length(cps[n]) <= room) used += length(cps[n++]);
    return n;
}

}  // namespace char16_fuzz

#endif  // CHAR16_FUZZ_UNICODE_MODEL_H
