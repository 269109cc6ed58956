// A reader for the parser tests that checks the protocol as it goes: it
// serves the units of a string (CHAR16_EOF at its NUL, without moving), counts
// every ReadGet, and notes any ReadUnget that does not give back the unit
// delivered last or that comes without a ReadGet in between. ReadTestEnd is
// a fault too (the parsers never ask), unless the reader is made for the
// input engine, which does.
#ifndef CHAR16_TESTS_READER_UTIL_H
#define CHAR16_TESTS_READER_UTIL_H

#include <Char16/char16.h>

#include <string>

class CountingReader {
public:
    explicit CountingReader(const char16* text, bool answers_test_end = false)
        : next_(text), start_(text), answers_test_end_(answers_test_end) {}

    static uint32_t Proc(void* context, uint32_t unit, int32_t action) {
        return static_cast<CountingReader*>(context)->Handle(unit, action);
    }

    int gets() const { return gets_; }
    int ungets() const { return ungets_; }
    // Units consumed: position after the last give-back.
    long position() const { return next_ - start_; }
    const std::string& fault() const { return fault_; }

private:
    uint32_t Handle(uint32_t unit, int32_t action) {
        if (action == ReadGet) {
            ++gets_;
            can_unget_ = true;
            if (*next_ == 0) {
                at_end_ = true;
                last_ = CHAR16_EOF;
            } else {
                at_end_ = false;
                last_ = *next_++;
            }
            return last_;
        }
        if (action == ReadUnget) {
            ++ungets_;
            if (!can_unget_) fault_ += "unget without a get before it; ";
            if (unit != last_) fault_ += "unget of a unit other than the last delivered; ";
            can_unget_ = false;
            if (at_end_)
                at_end_ = false;
            else
                --next_;
            return unit;
        }
        if (action == ReadTestEnd && answers_test_end_) return at_end_;
        fault_ += "unexpected action; ";
        return 0;
    }

    const char16* next_;
    const char16* start_;
    bool answers_test_end_;
    int gets_ = 0, ungets_ = 0;
    bool at_end_ = false, can_unget_ = false;
    uint32_t last_ = 0;
    std::string fault_;
};

#endif  // CHAR16_TESTS_READER_UTIL_H
