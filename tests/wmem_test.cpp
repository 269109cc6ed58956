// Counted block functions: unsigned comparison, overlap, no reads past count;
// every length and alignment against the scalar loop, under each vector
// variant (a VARIANTS test), and blocks against inaccessible pages.
#include <Char16/char16.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "isa_util.h"
#include "test_util.h"

namespace {

// The loops the vector code must agree with.
const char16* ScalarChr(const char16* block, char16 unit, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (block[i] == unit) return block + i;
    return nullptr;
}
int ScalarCmp(const char16* a, const char16* b, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
    return 0;
}

constexpr size_t kMaxCount = 300;
constexpr size_t kAlignments = 16;  // unit offsets: every position in a 32-byte vector

// A block at a given unit offset inside a larger buffer whose units outside
// the block hold `outside`: a result that depends on them is wrong even where
// the read itself goes unnoticed.
class Placed {
public:
    Placed(size_t offset, size_t count, char16 outside)
        : buffer_(offset + count + 2 * kAlignments, outside),
          block_(buffer_.data() + offset),
          count_(count) {}
    char16* get() { return block_; }
    bool OutsideIs(char16 outside) const {
        for (const char16* p = buffer_.data(); p != buffer_.data() + buffer_.size(); ++p)
            if ((p < block_ || p >= block_ + count_) && *p != outside) return false;
        return true;
    }

private:
    std::vector<char16> buffer_;
    char16* block_;
    size_t count_;
};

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

TEST(Wmem, ChrAgreesWithTheScalarLoopAtEveryLengthAndAlignment) {
    const char16 needle = 0x8041;  // its low byte, 0x41, fills the block
    for (size_t offset = 0; offset < kAlignments; ++offset) {
        for (size_t count = 0; count <= kMaxCount; ++count) {
            Placed placed(offset, count, needle);
            char16* block = placed.get();
            for (size_t i = 0; i < count; ++i) block[i] = static_cast<char16>(0x0041 + (i % 3) * 0x1000);
            ASSERT_EQ(char16_wmemchr(block, needle, count), nullptr) << offset << " " << count;
            for (size_t at = 0; at < count; ++at) {
                block[at] = needle;
                if (at + 7 < count) block[at + 7] = needle;  // a later match must not win
                ASSERT_EQ(char16_wmemchr(block, needle, count), ScalarChr(block, needle, count))
                    << offset << " " << count << " " << at;
                block[at] = 0x0041;
                if (at + 7 < count) block[at + 7] = 0x0041;
            }
        }
    }
}

TEST(Wmem, CmpAgreesWithTheScalarLoopAtEveryLengthAndAlignment) {
    for (size_t offset = 0; offset < kAlignments; ++offset) {
        for (size_t count = 0; count <= kMaxCount; ++count) {
            // Equal blocks at different alignments, different outside them.
            Placed a(offset, count, 0x1111), b((offset * 5 + 3) % kAlignments, count, 0xEEEE);
            for (size_t i = 0; i < count; ++i) a.get()[i] = b.get()[i] = static_cast<char16>(0x7FF0 + i);
            ASSERT_EQ(char16_wmemcmp(a.get(), b.get(), count), 0) << offset << " " << count;
            for (size_t at = 0; at < count; ++at) {
                const char16 saved = b.get()[at];
                for (const char16 other : {char16{0}, char16{0xFFFF}, static_cast<char16>(saved ^ 0x0100)}) {
                    b.get()[at] = other;
                    if (at + 1 < count) b.get()[count - 1] ^= 0x8000;  // a later difference
                    ASSERT_EQ(char16_wmemcmp(a.get(), b.get(), count), ScalarCmp(a.get(), b.get(), count))
                        << offset << " " << count << " " << at;
                    if (at + 1 < count) b.get()[count - 1] ^= 0x8000;
                }
                b.get()[at] = saved;
            }
        }
    }
}

TEST(Wmem, SetWritesExactlyTheBlockAtEveryLengthAndAlignment) {
    for (size_t offset = 0; offset < kAlignments; ++offset) {
        for (size_t count = 0; count <= kMaxCount; ++count) {
            Placed placed(offset, count, 0x5555);
            for (size_t i = 0; i < count; ++i) placed.get()[i] = 0;
            ASSERT_EQ(char16_wmemset(placed.get(), 0xA00A, count), placed.get());
            for (size_t i = 0; i < count; ++i) ASSERT_EQ(placed.get()[i], 0xA00A) << offset << " " << count;
            ASSERT_TRUE(placed.OutsideIs(0x5555)) << offset << " " << count;
        }
    }
}

// Blocks that end where an inaccessible page begins, or start where one
// ends: any load or store outside the block faults.
TEST(Wmem, NoAccessOutsideTheBlockAtAPageEdge) {
    GuardedPage page, other;
    for (size_t count = 0; count <= kMaxCount; ++count) {
        for (const bool at_end : {true, false}) {
            char16* block = at_end ? page.last(count) : page.first();
            char16* copy = at_end ? other.last(count) : other.first();
            for (size_t i = 0; i < count; ++i) block[i] = copy[i] = static_cast<char16>('a' + i % 26);
            ASSERT_EQ(char16_wmemchr(block, 0xFFFF, count), nullptr);
            ASSERT_EQ(char16_wmemcmp(block, copy, count), 0);
            ASSERT_EQ(char16_wmemset(block, 0xFFFF, count), block);
            ASSERT_EQ(char16_wmemchr(block, 0xFFFF, count), count == 0 ? nullptr : block);
            ASSERT_EQ(char16_wmemcmp(block, copy, count), count == 0 ? 0 : 0xFFFF - 'a');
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
