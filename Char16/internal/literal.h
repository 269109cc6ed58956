// Literals inside the library: the identity wrapper and the allocator for
// strings that live until the process ends.
#ifndef CHAR16_INTERNAL_LITERAL_H
#define CHAR16_INTERNAL_LITERAL_H

#include <Char16/char16.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

namespace char16_internal {

// Strings handed out for the life of the process. Each block is chained to a
// process-wide list, so it stays reachable (leak checkers see it as owned)
// and is never freed.
inline char16* AllocatePersistentUnits(size_t count) {
    struct Block {
        Block* next;
    };
    static std::atomic<Block*> head{nullptr};
    constexpr size_t kHeader =
        (sizeof(Block) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    if (count > (SIZE_MAX - kHeader) / sizeof(char16)) throw std::bad_alloc();
    auto* block = static_cast<Block*>(::operator new(kHeader + count * sizeof(char16)));
    block->next = head.load(std::memory_order_relaxed);
    while (!head.compare_exchange_weak(block->next, block, std::memory_order_release,
                                       std::memory_order_relaxed)) {
    }
    return reinterpret_cast<char16*>(reinterpret_cast<unsigned char*>(block) + kHeader);
}

// The identity wrapper through which the library names its own 16-bit
// constant texts; the exported char16_literal is a door to it.
inline const char16* Literal(const char16* s) { return s; }
inline const char16* Literal(const char16_t* s) { return reinterpret_cast<const char16*>(s); }

}  // namespace char16_internal

#endif  // CHAR16_INTERNAL_LITERAL_H
