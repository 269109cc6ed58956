#!/usr/bin/env python3
"""Writes decimal_ties.txt: doubles and decimals next to rounding ties, with
their correctly rounded conversions computed exactly (fractions.Fraction).

    python3 tests/data/make_decimal_ties.py > tests/data/decimal_ties.txt

Rows (one per line, '#' starts a comment):

    n2d <double bits, hex> <count> <digits> <exponent>
        the double rounded to `count` significant digits, half to even:
        the digit string and the decimal exponent of its last digit;
    d2n <digits> <exponent> <double bits, hex>
        the double nearest to digits x 10^exponent, ties to even
        (an infinity from the midpoint above the largest double up).

The near ties are found, not drawn at random: for a value n x alpha whose
fractional part decides the rounding (alpha = 2^k / 10^s for a double's
digits, 10^q / 2^g for a decimal's double), an integer n in a given range
whose n x alpha lies closest to a tie follows from the continued fraction of
alpha (the greedy Ostrowski expansion of the distance to the tie). They lie
within about 1/range of a tie: far closer than random values come, and close
enough to send both conversions to their exact comparison. Exact ties
(doubles with one digit more than the count, ending in 5; decimals that are
the midpoint of two doubles) and the ends of the range complete the set.
The seed is fixed: the output is the same on every run.
"""

import random
from fractions import Fraction

HALF = Fraction(1, 2)
INFINITY_BITS = 0x7FF << 52


def floor_log10(v):
    """floor(log10 v) for a Fraction v > 0."""
    e = len(str(v.numerator)) - len(str(v.denominator))
    while Fraction(10) ** e > v:
        e -= 1
    while Fraction(10) ** (e + 1) <= v:
        e += 1
    return e


def floor_log2(v):
    e = v.numerator.bit_length() - v.denominator.bit_length()
    while Fraction(2) ** e > v:
        e -= 1
    while Fraction(2) ** (e + 1) <= v:
        e += 1
    return e


def floor(v):
    return v.numerator // v.denominator


def ceil(v):
    return -(-v.numerator // v.denominator)


def round_half_even(v):
    n = floor(v)
    r = v - n
    return n + 1 if r > HALF or (r == HALF and n % 2 == 1) else n


def value_of(bits):
    """The exact value of a positive finite double."""
    biased, fraction = bits >> 52, bits & ((1 << 52) - 1)
    if biased == 0:
        return Fraction(fraction) * Fraction(2) ** -1074
    return Fraction(fraction | (1 << 52)) * Fraction(2) ** (biased - 1075)


def nearest_bits(v):
    """Bits of the double nearest to v > 0, ties to even, IEEE overflow."""
    g = max(floor_log2(v) - 52, -1074)  # the exponent of the last place
    m = round_half_even(v / Fraction(2) ** g)
    bits = ((g + 1074) << 52) + m  # m carries the leading bit of a normal
    return min(bits, INFINITY_BITS)


def round_digits(v, count):
    """v > 0 rounded to `count` digits: (digit string, last-digit exponent)."""
    last = floor_log10(v) - count + 1
    d = round_half_even(v / Fraction(10) ** last)
    if d == 10 ** count:
        d //= 10
        last += 1
    return str(d), last


def convergents(alpha):
    p0, q0, p1, q1 = 0, 1, 1, 0
    a = alpha
    while True:
        whole = a.numerator // a.denominator
        p0, q0, p1, q1 = p1, q1, whole * p1 + p0, whole * q1 + q0
        yield p1, q1
        rest = a - whole
        if rest == 0:
            return
        a = 1 / rest


def near_tie(alpha, lo, hi, rng, target=HALF):
    """An integer n in [lo, hi) whose n x alpha mod 1 lies close to target."""
    n = rng.randrange(lo + (hi - lo) // 3, hi - (hi - lo) // 3)
    budget = (hi - lo) // 3 - 1
    d = target - (n * alpha - floor(n * alpha))  # the way to the tie, in (-1/2, 1/2]
    if d > HALF:
        d -= 1
    elif d <= -HALF:
        d += 1
    for p, q in convergents(alpha):
        if q > budget:
            break
        step = q * alpha - p
        if step == 0:
            break
        j = round_half_even(d / step)
        if abs(j) * q > budget:
            j = (budget // q) * (1 if j > 0 else -1)
        n += j * q
        d -= j * step
        budget -= abs(j) * q
    return n


def double_rows(rng):
    rows = []
    # Doubles next to a tie at `count` digits, normal and subnormal.
    for i in range(240):
        count = [rng.randint(1, 32), rng.randint(15, 17), 32, rng.randint(17, 31)][i % 4]
        if i % 10 == 9:
            k, lo, hi = -1074, 1, 1 << 52  # subnormal: n x 2^-1074
        else:
            k, lo, hi = rng.randint(-1074, 971), 1 << 52, 1 << 53
        first = floor_log10(Fraction((lo + hi) // 2) * Fraction(2) ** k)
        # Keep the first digit's exponent fixed over the range searched.
        lo = max(lo, ceil(Fraction(10) ** first / Fraction(2) ** k))
        hi = min(hi, ceil(Fraction(10) ** (first + 1) / Fraction(2) ** k))
        if hi - lo < 16:
            continue
        last = first - count + 1
        n = near_tie(Fraction(2) ** k / Fraction(10) ** last, lo, hi, rng)
        rows.append((((k + 1074) << 52) + n, count))
    # Exact ties: n x 2^-j with n odd has digits ending in 5.
    for _ in range(40):
        j = rng.randint(1, 45)
        n = rng.randrange(1, 1 << rng.randint(1, 53)) | 1
        v = Fraction(n, 2 ** j)
        bits = nearest_bits(v)
        assert value_of(bits) == v
        exact = str((v * Fraction(10) ** 1100).numerator).rstrip('0')
        if len(exact) - 1 <= 32:
            rows.append((bits, len(exact) - 1))  # the tie itself
    out = []
    for bits, tie in rows:
        v = value_of(bits)
        counts = {tie, rng.randint(1, 32)}
        for count in sorted(counts):
            digits, exponent = round_digits(v, count)
            out.append(f"n2d {bits:016x} {count} {digits} {exponent}")
    return out


def decimal_rows(rng):
    out = []

    def add(digits, exponent):
        v = Fraction(int(digits)) * Fraction(10) ** exponent
        out.append(f"d2n {digits} {exponent} {nearest_bits(v):016x}")

    # Decimals of `count` digits next to the midpoint of two doubles.
    for i in range(260):
        count = [rng.randint(1, 32), rng.randint(15, 20), 32, rng.randint(17, 19)][i % 4]
        g = -1074 if i % 10 == 9 else rng.randint(-1074, 971)  # the last place of the doubles
        low = Fraction(2) ** (g + 52) if g > -1074 else Fraction(2) ** -1074
        high = Fraction(2) ** (g + 53) if g > -1074 else Fraction(2) ** -1022
        first = floor_log10(low * 3 / 2)
        q = first - count + 1
        scale = Fraction(10) ** q
        lo = max(10 ** (count - 1), ceil(low / scale))
        hi = min(10 ** count, floor(high / scale))
        if hi - lo < 16:
            continue
        c = near_tie(scale / Fraction(2) ** g, lo, hi, rng)
        digits = str(c).rstrip('0') or '0'
        add(digits, q + len(str(c)) - len(digits))
        if i % 3 == 0 and c + 1 < 10 ** count:  # and its neighbour
            add(str(c + 1), q)
    # Exact midpoints of at most 32 digits: integers, and a few binary
    # fractions.
    for i in range(40):
        g = rng.randint(1, 53) if i % 2 == 0 else rng.randint(-21, 0)
        b = rng.randrange(1 << 52, 1 << 53)
        mid = Fraction(2 * b + 1) * Fraction(2) ** (g - 1)
        exponent = 0
        while mid.denominator != 1:
            mid *= 10
            exponent -= 1
        digits = str(mid.numerator)
        if len(digits) <= 32:
            add(digits, exponent)
    # The ends: the midpoint above the largest double (a tie that gives
    # infinity) and half the smallest subnormal (a tie that gives zero),
    # cut and rounded up at 32 and 20 digits.
    for mid in [Fraction((1 << 54) - 1) * Fraction(2) ** 970, Fraction(2) ** -1075,
                Fraction(3) * Fraction(2) ** -1075, Fraction(2) ** -1022 - Fraction(2) ** -1075]:
        for count in (20, 32):
            last = floor_log10(mid) - count + 1
            d = mid / Fraction(10) ** last
            whole = floor(d)
            add(str(whole), last)
            add(str(whole + 1), last)
    return out


def main():
    rng = random.Random(20240609)
    print("# Generated by make_decimal_ties.py (exact arithmetic); do not edit.")
    for line in double_rows(rng) + decimal_rows(rng):
        print(line)


if __name__ == "__main__":
    main()
