// Unit sources for the parsers and the input engine. Each is one template
// over a source with Get(), Unget(unit) and AtEnd(): ProcSource forwards to a
// reader callback, so the exported reader-level entry points see exactly the
// protocol's calls; StringSource is the string reader's behaviour inlined,
// which the string front ends use so that a plain string costs no indirect
// call per unit.
#ifndef CHAR16_INTERNAL_CHAR16_READER_H
#define CHAR16_INTERNAL_CHAR16_READER_H

#include <Char16/char16.h>

namespace char16_internal {

class ProcSource {
public:
    ProcSource(ReadProc read_proc, void* read_context) : proc_(read_proc), context_(read_context) {}
    uint32_t Get() { return proc_(context_, 0, ReadGet); }
    void Unget(uint32_t unit) { proc_(context_, unit, ReadUnget); }
    bool AtEnd() { return proc_(context_, 0, ReadTestEnd) != 0; }
    ReadProc proc() const { return proc_; }
    void* context() const { return context_; }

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
    bool AtEnd() const { return at_end_; }

private:
    const char16* next_;
    bool at_end_ = false;
};

}  // namespace char16_internal

#endif  // CHAR16_INTERNAL_CHAR16_READER_H
