// The literal map: a process-lifetime table from the address of an 8-bit text
// to a 16-bit copy of it, and the allocator for strings that live until the
// process ends. Keys are compared and hashed by address only, so the table
// never reads a key's text again after making its copy.
#ifndef CHAR16_INTERNAL_LITERAL_MAP_H
#define CHAR16_INTERNAL_LITERAL_MAP_H

#include <Char16/char16.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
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

// Separate chaining over bucket counts from the classic prime list, grown
// before an insertion would put more than one entry per bucket. Entries are
// never removed and a value never changes. Safe to call from any thread.
class LiteralMap {
public:
    LiteralMap() : buckets_(NewBuckets(kPrimes[kFirstPrime])), bucket_count_(kPrimes[kFirstPrime]) {}
    ~LiteralMap() {
        for (size_t b = 0; b < bucket_count_; ++b) {
            for (Entry* e = buckets_[b]; e != nullptr;) {
                Entry* next = e->next;
                delete e;
                e = next;
            }
        }
        delete[] buckets_;
    }
    LiteralMap(const LiteralMap&) = delete;
    LiteralMap& operator=(const LiteralMap&) = delete;

    // The copy registered for `text` (non-null, NUL-terminated), made on the
    // first request for that address: byte i becomes unit i widened as a
    // signed byte (0xE9 gives 0xFFE9), then a 0.
    const char16* Get(const char* text) {
        std::lock_guard<std::mutex> lock(mutex_);
        Entry** chain = &buckets_[Bucket(text, bucket_count_)];
        for (Entry* e = *chain; e != nullptr; e = e->next)
            if (e->key == text) return e->value;

        if (count_ + 1 > bucket_count_) {
            Grow(count_ + 1);
            chain = &buckets_[Bucket(text, bucket_count_)];
        }
        const size_t n = std::strlen(text);
        char16* copy = AllocatePersistentUnits(n + 1);
        for (size_t i = 0; i < n; ++i)
            copy[i] = static_cast<char16>(static_cast<int16_t>(static_cast<signed char>(text[i])));
        copy[n] = 0;
        *chain = new Entry{text, copy, *chain};
        ++count_;
        return copy;
    }

    size_t size() {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }
    size_t bucket_count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return bucket_count_;
    }

private:
    struct Entry {
        const char* key;
        const char16* value;
        Entry* next;
    };

    static constexpr size_t kPrimes[] = {
        53ul,        97ul,        193ul,       389ul,       769ul,        1543ul,       3079ul,
        6151ul,      12289ul,     24593ul,     49157ul,     98317ul,      196613ul,     393241ul,
        786433ul,    1572869ul,   3145739ul,   6291469ul,   12582917ul,   25165843ul,   50331653ul,
        100663319ul, 201326611ul, 402653189ul, 805306457ul, 1610612741ul, 3221225473ul, 4294967291ul};
    static constexpr size_t kFirstPrime = 2;  // the first prime not below 100

    static Entry** NewBuckets(size_t count) {
        return new Entry* [count] {};
    }

    // Addresses of texts share their low bits; the multiply spreads them.
    static size_t Bucket(const char* key, size_t bucket_count) {
        const uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>((h >> 32) % bucket_count);
    }

    void Grow(size_t wanted) {
        size_t next = kPrimes[sizeof kPrimes / sizeof *kPrimes - 1];
        for (size_t p : kPrimes)
            if (p >= wanted) {
                next = p;
                break;
            }
        if (next <= bucket_count_) return;
        Entry** fresh = NewBuckets(next);
        for (size_t b = 0; b < bucket_count_; ++b) {
            while (Entry* e = buckets_[b]) {
                buckets_[b] = e->next;
                Entry** chain = &fresh[Bucket(e->key, next)];
                e->next = *chain;
                *chain = e;
            }
        }
        delete[] buckets_;
        buckets_ = fresh;
        bucket_count_ = next;
    }

    std::mutex mutex_;
    Entry** buckets_;
    size_t bucket_count_;
    size_t count_ = 0;
};

}  // namespace char16_internal

#endif  // CHAR16_INTERNAL_LITERAL_MAP_H
