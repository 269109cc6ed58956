// Counted block functions: unsigned comparison, overlap, no reads past count.
#include <Char16/char16.h>

#include <cstring>
#include <memory>
#include <random>

#include <gtest/gtest.h>

namespace {

TEST(Wmem, CompareIsUnsignedAndReturnsTheDifference) {
    const char16 a[] = {0x0001}, b[] = {0xFFFF}, c[] = {0x0041};
    EXPECT_EQ(char16_wmemcmp(a, b, 1), -65534);
    EXPECT_EQ(char16_wmemcmp(b, a, 1), 65534);
    EXPECT_GT(char16_wmemcmp(b, c, 1), 0);
    EXPECT_EQ(char16_wmemcmp(a, b, 0), 0);
    // Byte order must not matter: 0x0100 > 0x00FF although its low byte is smaller.
    const char16 hi[] = {0x0100}, lo[] = {0x00FF};
    EXPECT_EQ(char16_wmemcmp(hi, lo, 1), 1);
    const char16 x[] = {1, 2, 3, 9}, y[] = {1, 2, 3, 7};
    EXPECT_EQ(char16_wmemcmp(x, y, 3), 0);
    EXPECT_EQ(char16_wmemcmp(x, y, 4), 2);
}

TEST(Wmem, CompareFindsTheFirstDifferenceAtEveryPosition) {
    for (size_t n = 1; n <= 40; ++n)
        for (size_t at = 0; at < n; ++at) {
            std::unique_ptr<char16[]> a(new char16[n]), b(new char16[n]);
            for (size_t i = 0; i < n; ++i) a[i] = b[i] = static_cast<char16>(0x8000 + i);
            b[at] = 0x0005;
            if (at + 1 < n) b[n - 1] = 0xFFFF;  // a later difference must not win
            ASSERT_EQ(char16_wmemcmp(a.get(), b.get(), n), static_cast<int>(a[at]) - 5) << n << " " << at;
        }
}

TEST(Wmem, ChrFindsNulAndStopsAtCount) {
    const char16 block[] = {'a', 0, 'b', 'c'};
    EXPECT_EQ(char16_wmemchr(block, 0, 4), block + 1);
    EXPECT_EQ(char16_wmemchr(block, 'c', 3), nullptr);
    EXPECT_EQ(char16_wmemchr(block, 'c', 4), block + 3);
    EXPECT_EQ(char16_wmemchr(block, 'a', 0), nullptr);
    const char16 twins[] = {0x0041, 0x4100, 0x0141};
    EXPECT_EQ(char16_wmemchr(twins, 0x0141, 3), twins + 2);
}

// Exact-size heap blocks: a vector loop reading past count trips ASan.
TEST(Wmem, ChrAtEveryPositionAndLength) {
    for (size_t n = 0; n <= 40; ++n) {
        std::unique_ptr<char16[]> block(new char16[n + 1]);
        for (size_t i = 0; i < n; ++i) block[i] = static_cast<char16>('a' + i % 20);
        block[n] = 0xFFFF;  // outside count: never found
        ASSERT_EQ(char16_wmemchr(block.get(), 0xFFFF, n), nullptr);
        for (size_t at = 0; at < n; ++at) {
            block[at] = 0xFFFF;
            ASSERT_EQ(char16_wmemchr(block.get(), 0xFFFF, n), block.get() + at);
            block[at] = 'z';
        }
    }
}

TEST(Wmem, SetStoresWholeUnits) {
    char16 block[9];
    std::memset(block, 0, sizeof block);
    EXPECT_EQ(char16_wmemset(block, 0x1234, 8), block);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(block[i], 0x1234);
    EXPECT_EQ(block[8], 0);
}

TEST(Wmem, MoveHandlesOverlapBothWays) {
    char16 up[] = {1, 2, 3, 4};
    EXPECT_EQ(char16_wmemmove(up + 1, up, 3), up + 1);
    EXPECT_EQ(std::vector<char16>(up, up + 4), (std::vector<char16>{1, 1, 2, 3}));
    char16 down[] = {1, 2, 3, 4};
    char16_wmemmove(down, down + 1, 3);
    EXPECT_EQ(std::vector<char16>(down, down + 4), (std::vector<char16>{2, 3, 4, 4}));
    char16 copy[4] = {};
    EXPECT_EQ(char16_wmemcpy(copy, down, 4), copy);
    EXPECT_EQ(std::vector<char16>(copy, copy + 4), (std::vector<char16>{2, 3, 4, 4}));
    EXPECT_EQ(char16_wmemcpy(nullptr, nullptr, 0), nullptr);
}

}  // namespace
