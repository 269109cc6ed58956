#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/.

Each target's input layout is described at the top of its source; the seeds
here are named cases in that layout. Inputs that a fuzzing run found and that
are kept as regression cases live beside them under names of their own
(regress-*) and are not touched by this script. Run it from anywhere:
    python3 fuzz/make_seeds.py
"""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def units(text):
    """16-bit units in host (little-endian) order; str or a list of ints."""
    if isinstance(text, str):
        data = text.encode("utf-16-le", "surrogatepass")
        return data
    return b"".join(struct.pack("<H", u) for u in text)


def f64(x):
    return struct.pack("<d", x)


def tm(*fields):
    return struct.pack("<7i", *fields)


def i16(n):
    return struct.pack("<h", n)


WHOLE = 0xF0  # 0xF0-0xFE: the whole result's length and byte - 0xF0 more
ENOUGH = 0xFF  # SIZE_MAX over a buffer of the whole result and its NUL
EXACT = 0xF7  # format_fuzz: 0xF0-0xFF a capacity of the text's length - 7 to + 8

# wscanf_fuzz programs: one step a directive or piece of format text.
NUMBER_WIDTHS = {None: 0, 1: 1, 2: 2, 3: 3, 4: 4, 5: 5, 6: 6, 8: 7, 10: 8, 11: 9, 19: 10, 20: 11, 21: 12,
                 40: 13, 2147483647: 14}
TEXT_WIDTHS = {None: 0, 1: 1, 2: 2, 3: 3, 4: 4, 5: 5, 6: 6, 7: 7, 8: 8, 12: 9, 16: 10, 31: 11, 32: 12, 64: 13,
               100: 14, 255: 15}


def space(which=0):
    return bytes([which << 4])


def literal(unit):
    if isinstance(unit, str):
        unit = ord(unit)
    return bytes([0x12, unit & 0xFF, unit >> 8])


def percent():
    return bytes([0x03])


def integer(letter, mod="", width=None, suppress=False):
    mods = ["", "hh", "h", "l", "ll"]
    return bytes([0x04 | "diouxXp".index(letter) << 4,
                  mods.index(mod) | (8 if suppress else 0) | NUMBER_WIDTHS[width] << 4])


def floating(letter, mod="", width=None, suppress=False):
    mods = ["", "l", "L", "ll", "hh"]
    return bytes([0x06 | "aeEfgG".index(letter) << 4,
                  mods.index(mod) | (8 if suppress else 0) | NUMBER_WIDTHS[width] << 4])


def text(kind, width=None, wide=False, suppress=False, negate=False, close_first=False, dash_last=False,
         items=()):
    """%c, %s or %[; items are (first, last) byte pairs (last 0: one unit)."""
    step = {"c": 7, "s": 8, "[": 9}[kind] | TEXT_WIDTHS[width] << 4
    detail = (wide | suppress << 1 | negate << 2 | close_first << 3 | dash_last << 4 | len(items) << 5)
    out = bytes([step, detail])
    for first, last in items:
        out += bytes([first if isinstance(first, int) else ord(first), last if isinstance(last, int) else ord(last)])
    return out


def count(mod="", suppress=False):
    mods = ["", "hh", "h", "l", "ll", "L"]
    return bytes([0x0A | (mods.index(mod) | (8 if suppress else 0)) << 4])


INVALID = ["%0d", "%hf", "%Lc", "%Ld", "%F", "%A", "%2147483648d", "%99999999999d", "%y", "%hs", "%h[a]",
           "%\uffff", "%*", "%[abc", "%", "%5"]


def invalid(which):
    return bytes([0x0B | INVALID.index(which) << 4])


def scan(program, input_text, pairs=False):
    body = units(input_text) if pairs else input_text.encode("latin-1") if isinstance(input_text, str) else input_text
    return bytes([1 if pairs else 0, len(program)]) + program + body


SEEDS = {
    "convert_fuzz": {
        "ascii-capacity-3": bytes([3]) + units("hello"),
        "mixed-exact-fit": bytes([WHOLE]) + units("caf\u00e9 \u4e2d \U0001F600!"),
        "mixed-enough": bytes([ENOUGH]) + units("\u4e2d\u00e9a\U0001F600 \u00e9\u4e2d"),
        "mixed-one-spare": bytes([WHOLE + 1]) + units("\u4e2d\U0001F600\u00e9"),
        "mixed-capacity-5": bytes([5]) + units("caf\u00e9 \u4e2d"),
        "pair-cut-by-capacity": bytes([4]) + units("abc\U0001F600"),
        "lone-high-surrogate": bytes([64]) + units([0x61, 0xD800, 0x62]),
        "lone-low-surrogate": bytes([64]) + units([0x61, 0xDC00, 0x62]),
        "high-surrogate-at-end": bytes([64]) + units([0x61, 0xDBFF]),
        "unit-ffff": bytes([16]) + units([0xFFFF, 0xFFFE, 0x41]),
        "capacity-0": bytes([0]) + units("abc"),
        "capacity-1-two-byte": bytes([1]) + units("\u00e9"),
        "empty": bytes([8]),
        "embedded-nul": bytes([32]) + units([0x41, 0, 0x42]),
    },
    "utf8_fuzz": {
        "ascii": bytes([64]) + b"hello, world",
        "enough": bytes([ENOUGH]) + "x\u00e9\u4e2d\U0001F600".encode() * 3,
        "every-length": bytes([WHOLE]) + "a\u00e9\u4e2d\U0001F600".encode(),
        "supplementary-cut-by-capacity": bytes([1]) + "\U0001F600".encode(),
        "overlong-nul": bytes([16]) + b"ab\xc0\x80cd",
        "overlong-three-byte": bytes([16]) + b"a\xe0\x80\xafb",
        "encoded-surrogate": bytes([16]) + b"a\xed\xa0\x80\xed\xb0\x80",
        "above-10ffff": bytes([16]) + b"a\xf4\x90\x80\x80",
        "truncated": bytes([16]) + b"ab\xe2\x82",
        "stray-continuation": bytes([16]) + b"a\x80b",
        "byte-f5": bytes([16]) + b"a\xf5\x80\x80\x80",
        "byte-ff": bytes([16]) + b"\xff",
        "capacity-0": bytes([0]) + b"abc",
        "edges": bytes([WHOLE]) + "\u007f\u0080\u07ff\u0800\ud7ff\ue000\uffff\U00010000\U0010FFFF".encode(),
    },
    "string_fuzz": {
        "short-set": bytes([2]) + units(" ,a, b,,c ,"),
        "bitmap-set": bytes([20]) + units("abcdefghijklmnopqrst" + "xxaxxbyy zzt"),
        "set-with-ffff": bytes([2]) + units([0xFFFF, 0x4E2D, 0x41, 0xFFFF, 0x4E2D, 0x42]),
        "empty-set": bytes([0]) + units("abc"),
        "empty-text": bytes([3]) + units(",;."),
        "alternating-delimiters": bytes([0x80 | 2]) + units(",;a;b,c;;d"),
        "only-delimiters": bytes([1]) + units(",,,,"),
        "bitmap-pages": bytes([18]) + units([0x0100 * i + 1 for i in range(18)] + [0x0101, 0x41, 0x1101]),
    },
    "wcs_fuzz": {
        # byte 0: a's units; byte 1: a count; byte 2: the searched unit
        # (low 3 bits; 0 the NUL) and the length of a needle cut from a
        "equal": bytes([5, 3, 0x21]) + units("hello" + "hello"),
        "prefix": bytes([5, 9, 0x12]) + units("hello" + "hell"),
        "unsigned-order": bytes([2, 2, 0x09]) + units([0x41, 0xFFFF, 0x41, 0x0001]),
        "needle-inside": bytes([12, 4, 0x2B]) + units("abcabcabdabc" + "abd"),
        "periodic-needle": bytes([40, 7, 0x7F]) + units("ab" * 20 + "ab" * 6 + "a"),
        "long": bytes([200, 150, 0xFE]) + units("".join(chr(0x4E00 + i % 97) for i in range(200)) + "\u4e00"),
        "count-0": bytes([3, 0, 0x01]) + units("abc" + "abd"),
        "empty": bytes([0, 1, 0x00]),
    },
    "parse_fuzz": {
        # byte 0 = base + 38 * width (width 0 to 6; bases above 27 reach 5)
        "decimal": bytes([10 + 38 * 6]) + units("  -12345"),
        "hex-prefix": bytes([16 + 38 * 3]) + units("0x1A"),
        "bare-prefix": bytes([0 + 38 * 4]) + units("0x"),
        "prefix-no-digit": bytes([16 + 38 * 5]) + units("0xg"),
        "octal-auto": bytes([0 + 38 * 2]) + units("0777"),
        "above-32-bits": bytes([10 + 38 * 6]) + units("4294967296"),
        "int-min": bytes([10 + 38 * 6]) + units("-2147483648"),
        "above-64-bits": bytes([10 + 38 * 6]) + units("18446744073709551616"),
        "base-36": bytes([36 + 38 * 5]) + units("zZ9"),
        "base-1": bytes([1 + 38 * 6]) + units("1"),
        "base-37": bytes([37 + 38 * 5]) + units("1"),
        "low-byte-digit": bytes([10 + 38 * 6]) + units([0x31, 0x0130, 0x32]),
        "fullwidth-digit": bytes([10 + 38 * 6]) + units([0xFF10, 0x31]),
        "unit-ffff": bytes([10 + 38 * 6]) + units([0x31, 0xFFFF, 0x32]),
        "float-exponent": bytes([10 + 38 * 4]) + units(" 1.5e+3x"),
        "float-width-cut": bytes([10 + 38 * 2]) + units("\t\t-1e5"),
        "width-0": bytes([10]) + units("123"),
    },
    "wcstod_fuzz": {
        "short": bytes([0]) + units("3.25"),
        "exponent": bytes([0]) + units("1e10"),
        "fraction": bytes([0]) + units("0.001"),
        "negative-zero": bytes([0]) + units("-0"),
        "exponent-without-digit": bytes([0]) + units("1.5e"),
        "point-alone": bytes([0]) + units("."),
        "signs-and-space": bytes([0]) + units(" \t+.5e+3x"),
        "underflow-to-zero": bytes([0]) + units("1e-400"),
        "overflow": bytes([0]) + units("-1e400"),
        "subnormal": bytes([0]) + units("4.9e-324"),
        "smallest-normal": bytes([0]) + units("2.2250738585072014e-308"),
        "below-smallest-normal": bytes([0]) + units("2.2250738585072011e-308"),
        "largest": bytes([0]) + units("1.7976931348623158e308"),
        "above-largest": bytes([0]) + units("1.7976931348623159e308"),
        "twenty-digits": bytes([0]) + units("12345678901234567890"),
        "cut-digits": bytes([0]) + units("1234567890123456789012345678901234567890e-20"),
        "zeros-huge-exponent": bytes([0]) + units("0e99999"),
        "exponent-range": bytes([0]) + units("1e-32769"),
        "digits-cancel-exponent": bytes([0]) + units("0." + "0" * 40 + "1e32800"),
        "hex-is-zero": bytes([0]) + units("0x1p3"),
        "inf-is-no-number": bytes([0]) + units("inf"),
        "non-ascii-ends": bytes([0]) + units([0x31, 0x2E, 0x35, 0x0130, 0x35]),
        "printed-tenth-e25": bytes([0x80 | 25]) + f64(0.1),
        "printed-largest-f": bytes([0xC0 | 3]) + f64(1.7976931348623157e308),
        "midpoint-20-digits": bytes([0xE0 | 19]) + f64(1.0 / 3),
        "midpoint-above-largest-normal-17": bytes([0xE0 | 16]) + f64(2.2250738585072014e-308),
        "midpoint-32-digits": bytes([0xE0 | 31]) + f64(123456.789),
        "printed-smallest-normal-e40": bytes([0x80 | 40]) + f64(2.2250738585072014e-308),
        "printed-third-e19": bytes([0x80 | 19]) + f64(1.0 / 3),
        "printed-tie-f0": bytes([0xC0]) + f64(2.5),
        "printed-e63": bytes([0x80 | 63]) + f64(5e-300),
    },
    "decimal_fuzz": {
        # bytes 0-1 count, 2-9 double, 10- record (sign, pad, exponent, length, digits)
        "tenth-17": i16(17) + f64(0.1) + bytes([0, 0]) + i16(-1) + bytes([1]) + b"1" + b"\0" * 31,
        "all-digits-1e23": i16(0) + f64(1e23) + bytes([0, 0]) + i16(23) + bytes([1]) + b"1" + b"\0" * 31,
        "tie-2.5": i16(1) + f64(2.5) + bytes([0, 0]) + i16(-1) + bytes([2]) + b"25" + b"\0" * 30,
        "smallest-subnormal": i16(32) + f64(5e-324) + bytes([0, 0]) + i16(-340) + bytes([2]) + b"49" + b"\0" * 30,
        "largest": i16(17) + f64(1.7976931348623157e308) + bytes([0, 0]) + i16(292) + bytes([17]) +
        b"17976931348623158" + b"\0" * 15,
        "nan": i16(5) + struct.pack("<Q", 0x7FF8000000000001) + bytes([1, 0]) + i16(0) + bytes([2]) + b"N1" +
        b"\0" * 30,
        "infinity": i16(5) + f64(float("-inf")) + bytes([0, 0]) + i16(0) + bytes([1]) + b"I" + b"\0" * 31,
        "negative-zero": i16(3) + f64(-0.0) + bytes([1, 0]) + i16(0) + bytes([1]) + b"0" + b"\0" * 31,
        "count-above-32": i16(500) + f64(123.25) + bytes([0, 0]) + i16(-2) + bytes([5]) + b"12325" + b"\0" * 27,
        "garbage-record": i16(-7) + f64(1.0) + bytes(range(0xF0, 0x100)) * 3,
    },
    "codecvt_fuzz": {
        # byte 0: bits 0-3 the chunk less one, bits 4-6 the output room less one
        "ascii-small-chunks": bytes([0x00]) + b"hello, world\n",
        "every-length": bytes([0x13]) + "a\u00e9\u4e2d\U0001F600z".encode() * 2,
        "pair-into-one-unit": bytes([0x02]) + "\U0001F600\U0010FFFF".encode(),
        "truncated-at-end": bytes([0x25]) + b"ab\xe2\x82",
        "invalid-in-middle": bytes([0x31]) + b"ab\xc0\x80cd",
        "encoded-surrogate": bytes([0x7F]) + b"\xed\xa0\x80",
        "embedded-nul": bytes([0x44]) + b"a\0b\xc3\xa9",
        "empty": bytes([0x10]),
    },
    "format_fuzz": {
        # byte 0: bits 0-1 the pool (integers, strings, counts), bit 2 units as
        # 16-bit pairs, bits 3-7 the pool's rotation; byte 1 the room
        "mixed": bytes([0x00, EXACT]) + b"id=%d name=%5d value=%.3f",
        "widths-and-flags": bytes([0x08, 200]) + b"%-+08.3e|%#x|%5c|%%|% 05d|%#o|%#08X",
        "stars": bytes([0x10, EXACT + 1]) + b"%*d|%-*.*f|%.*e|%*c",
        "integer-lengths": bytes([0x18, 100]) + b"%hhd %hd %ld %lld %Ld %hu %llx %lX",
        "other-lengths": bytes([0x40, 100]) + b"%hhf %lf %lc %hhu %Lo %lli %hhX",
        "indexes": bytes([0x00, 50]) + b"%d^2 %d^1 %f^3 %%^2",
        "long-precision": bytes([0x20, EXACT]) + b"%.40f %.35e %.509f",
        "limits": bytes([0x00, EXACT]) + b"%509d|%510d|%.600d",
        "lone-percent": bytes([0x00, 3]) + b"abc%",
        "long-double": bytes([0x28, EXACT]) + b"%Lf %Le %d %Lg",
        "float-styles": bytes([0x30, EXACT]) + b"%f %e %g %F %E %G %+f %08f",
        "strings": bytes([0x01, EXACT]) + b"%s|%.2s|%#s|%5.1s|%-7s|%ls|%.0s",
        "counted-strings": bytes([0x09, 40]) + b"%#s %#.3s %#10s %#-4s",
        "pointers": bytes([0x11, EXACT]) + b"%p %20p %-p %lp",
        "counts": bytes([0x02, 2]) + b"abc%n%hn%lln%hhn%Ln x%5d%n",
        "units": bytes([0x04, EXACT]) + units("%d\uffff%lc\ud800%c\u4e2d%.1f"),
        "narrowing-traps": bytes([0x00, EXACT]) + bytes([0xA5, ord("d"), 0xB0, ord("%"), 0xB0, ord("5"), ord("d")]),
        "capacity-0": bytes([0x00, 0]) + b"%d",
        "capacity-1": bytes([0x00, 1]) + b"x%d",
        "empty": bytes([0x00, 1]),
        "console-cut": bytes([0x00, EXACT]) + b"%509d%509d%509d%509d%509d",
        "indexes-past-32": bytes([0x00, EXACT]) + b"%d^1|" + b"%d" * 34 + b"|%x^38|%f^36|%d^3",
        "forty-doubles": bytes([0x18, EXACT]) + b"%g," * 40,
        "console-cut-in-pair": bytes([0x04, EXACT]) + units("%500d%500d%500d%500d" + "a" * 46 + "\U0001F600b"),
    },
    "wtime_fuzz": {
        # bytes 0-27 the tm fields, 28 the capacity, 29 zone (bits 0-2) and
        # locale (bits 5-7) of the date services, then the format's units
        "numeric": tm(126, 11, 25, 13, 45, 30, 5) + bytes([64, 0x01]) + units("%Y-%m-%d %H:%M:%S"),
        "styles": tm(70, 0, 1, 0, 0, 0, 4) + bytes([200, 0x22]) + units("%c|%x|%X|%a %b|%#c|%#x|%#X"),
        "every-conversion": tm(109, 1, 5, 19, 3, 9, 4) + bytes([255, 0x63])
        + units("%a%A%b%B%c%d%H%I%j%m%M%p%S%U%w%W%x%X%y%Y%z%Z%%%e%Q"),
        "alternate": tm(109, 1, 5, 7, 3, 9, 4) + bytes([255, 0x84]) + units("%#d %#H %#I %#j %#m %#M %#S %#U %#a"),
        "out-of-range": tm(-2147483648, 2147483647, -1, 99, -5, 61, 9) + bytes([40, 0x45])
        + units("%j %U %W %w %#d"),
        "int-extremes": tm(2147483647, -2147483648, 2147483647, -2147483648, 2147483647, -2147483648,
                           -2147483648) + bytes([255, 0xA6]) + units("%Y %m %d %H %M %S %w %c"),
        "far-years": tm(300000, 0, 1, 0, 0, 0, 0) + bytes([255, 0xC7]) + units("%Y %y %B %A %c %z %Z"),
        "daylight-saving-gap": tm(109, 2, 8, 2, 30, 0, 0) + bytes([100, 0x01]) + units("%H:%M %z %Z"),
        "trailing-percent": tm(100, 5, 5, 5, 5, 5, 5) + bytes([3, 0x00]) + units("ab%"),
        "trailing-alternate": tm(100, 5, 5, 5, 5, 5, 5) + bytes([9, 0x00]) + units("%d%#"),
        "capacity-0": tm(100, 5, 5, 5, 5, 5, 5) + bytes([0, 0x00]) + units("%Y"),
        "capacity-1": tm(100, 5, 5, 5, 5, 5, 5) + bytes([1, 0x00]) + units("ab"),
        "pair-cut": tm(100, 5, 5, 5, 5, 5, 5) + bytes([2, 0x00]) + units("a\U0001F600"),
        "embedded-nul": tm(100, 5, 5, 5, 5, 5, 5) + bytes([20, 0x00]) + units([0x25, 0x64, 0, 0x25, 0x59]),
        "odd-units": tm(100, 5, 5, 5, 5, 5, 5) + bytes([50, 0x00]) + units([0x25, 0xFFFF, 0xD800, 0x25, 0x0164]),
    },
    "wscanf_fuzz": {
        "int-and-word": scan(integer("d") + space() + text("s"), "12 abc"),
        "integer-lengths": scan(integer("d", "hh") + space() + integer("d", "h") + space() + integer("d") + space()
                                + integer("d", "l") + space() + integer("d", "ll"),
                                "300 -1 4294967297 -9223372036854775808 77"),
        "bases": scan(integer("i") + space() + integer("o") + space() + integer("x") + space() + integer("X")
                      + space() + integer("u") + space() + integer("p"), "0x1f 0777 ff FF 42 1f"),
        "prefix-without-digit": scan(integer("x") + text("c"), "0xg"),
        "floats": scan(floating("f") + space() + floating("f", "l") + space() + floating("f", "L") + space()
                       + floating("e", "ll") + space() + floating("g", "hh") + space() + floating("E", "l", 4)
                       + floating("a", "l"), "1.5 2.25e3 -0.1 3 4 5e-400 1e400"),
        "chars": scan(text("c", 5) + text("c", 3, wide=True) + text("c"), "abcde\xe9fgh"),
        "width-counts-space": scan(integer("d", width=3) + count(), "  12"),
        "sets": scan(text("[", items=[("a", "c")]) + text("[", negate=True, items=[(",", 0)]) + literal(",")
                     + text("[", close_first=True, items=[("a", 0)]) + text("[", dash_last=True, items=[("a", 0)])
                     + text("[", 2, items=[("z", "a")]), "abcd,]a-azz"),
        "set-of-odd-units": scan(text("[", wide=True, items=[(0x82, 0x85), (0xA5, 0)])
                                 + text("[", 3, wide=True, negate=True, items=[(0x90, 0)]),
                                 bytes([0x82, 0x84, 0xA5, 0x83, 0x61, 0x90])),
        "suppress-and-count": scan(integer("d", suppress=True) + count() + text("c", suppress=True) + count("hh")
                                   + text("[", suppress=True, items=[("a", "z")]) + count("ll") + count("h")
                                   + count("L") + count(suppress=True), "5xabc"),
        "suppressed-then-end": scan(integer("d", suppress=True) + text("c"), "5"),
        "chars-at-the-end": scan(literal("a") + literal("b") + text("c"), "ab"),
        "number-at-the-end": scan(literal("a") + literal("b") + integer("d"), "ab"),
        "percent": scan(space() + percent() + integer("d") + literal("%"), "  %5 %"),
        "unconvertible-unit": scan(text("s") + text("c", 4), "ab\ud800cd", pairs=True),
        "pair-into-bytes": scan(text("s", wide=False), "x\U0001F600y", pairs=True),
        "pair-into-units": scan(text("s", 8, wide=True), "x\U0001F600y", pairs=True),
        "unit-ffff": scan(literal(0xFFFF) + text("c") + text("[", items=[(0x80, 0)]), bytes([0x80, 0x61, 0x80])),
        "unclosed-set": scan(integer("d") + invalid("%[abc"), "5 abc"),
        "width-0": scan(integer("d") + invalid("%0d"), "5"),
        "empty-input": scan(integer("d"), ""),
        "spaces-only": scan(integer("d"), "   "),
        "widest": scan(integer("d", width=2147483647) + space() + text("s", 255, wide=True), "-17 word"),
        "no-width": scan(text("s") + space() + text("[", wide=True, items=[("a", "z")]), "longwordhere more"),
        "non-ascii-space": scan(text("s") + space() + text("s"), bytes([0x61, 0x90, 0x62, 0x20, 0x63])),
    },
    "streams_fuzz": {
        # byte 0: bits 0-1 base (dec, hex, oct, none), bit 2 skipws, bit 3
        # boolalpha, bits 4-7 modulo 7 the target type (long, unsigned short,
        # unsigned long long, int, double, long double, bool)
        "long": bytes([0x04]) + units("  -123 "),
        "unsigned-short-overflow": bytes([0x14]) + units("70000"),
        "unsigned-long-long-hex": bytes([0x25]) + units("0xFFFFFFFFFFFFFFFF"),
        "int-oct": bytes([0x36]) + units("0777"),
        "double": bytes([0x44]) + units("1.5e3"),
        "double-overflow": bytes([0x44]) + units("1e400"),
        "long-double": bytes([0x54]) + units("-0.000123"),
        "bool-alpha": bytes([0x6C]) + units("true"),
        "bool-digit": bytes([0x64]) + units("1"),
        "no-number": bytes([0x04]) + units("abc"),
        "unit-ffff": bytes([0x04]) + units([0x31, 0xFFFF, 0x32]),
        "exact-end": bytes([0x44]) + units("2.5"),
    },
}


def main():
    for target, seeds in SEEDS.items():
        folder = os.path.join(ROOT, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
