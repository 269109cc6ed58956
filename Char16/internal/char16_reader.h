// Unit sources for the parsers. Each parser is one template over a source
// with Get() and Unget(unit): ProcSource forwards to a reader callback, so
// the exported reader-level entry points see exactly the protocol's calls;
// StringSource is the string reader's behaviour inlined, which the string
// doors use so that a plain string costs no indirect call per unit.
#ifndef CHAR16_INTERNAL_CHAR16_READER_H
#define CHAR16_INTERNAL_CHAR16_READER_H

#include <Char16/char16.h>

namespace char16_internal {

class ProcSource {
public:
    ProcSource(ReadProc proc, void* context) : proc_(proc), context_(context) {}
    uint32_t Get() { return proc_(context_, 0, ReadGet); }
    void Unget(uint32_t unit) { proc_(context_, unit, ReadUnget); }

private:
    ReadProc proc_;
    void* context_;
};

// Mirrors __wStringRead over a StringReadContext: the NUL is delivered as
// CHAR16_EOF without moving past it, and ungetting the end only forgets it.
class StringSource {
public:
    explicit StringSource(const char16* next) : next_(next) {}
    uint32_t Get() {
        const uint32_t unit = *next_;
        if (unit == 0) {
            at_end_ = true;
            return CHAR16_EOF;
        }
        ++next_;
        return unit;
    }
    void Unget(uint32_t) {
        if (at_end_)
            at_end_ = false;
        else
            --next_;
    }
    const char16* next() const { return next_; }

private:
    const char16* next_;
    bool at_end_ = false;
};

}  // namespace char16_internal

#endif  // CHAR16_INTERNAL_CHAR16_READER_H
