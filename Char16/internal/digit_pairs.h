// The two digits of every number below 100, side by side, in the unit the
// writer works in: integer and digit-string writers emit two digits per
// division by 100.
#ifndef CHAR16_INTERNAL_DIGIT_PAIRS_H
#define CHAR16_INTERNAL_DIGIT_PAIRS_H

namespace char16_internal {

template <typename Unit>
struct DigitPairs {
    Unit units[200];
    constexpr DigitPairs() : units() {
        for (int i = 0; i < 100; ++i) {
            units[2 * i] = static_cast<Unit>('0' + i / 10);
            units[2 * i + 1] = static_cast<Unit>('0' + i % 10);
        }
    }
};

template <typename Unit>
inline constexpr DigitPairs<Unit> kDigitPairs{};

}  // namespace char16_internal

#endif  // CHAR16_INTERNAL_DIGIT_PAIRS_H
