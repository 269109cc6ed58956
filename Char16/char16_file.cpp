// File and console helpers: the system's stream and file calls for 16-bit
// names and text. Every 16-bit string goes to the system as a temporary
// UTF-8 copy, freed before the helper returns; a copy that cannot be
// allocated makes the helper fail as the system call would. Formatted text
// goes through the output engine's stream writer, as char16_wprintf's does.
#include <Char16/char16.h>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <wchar.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "internal/conversion.h"
#include "internal/format.h"
#include "internal/unit_length.h"

namespace {

using char16_internal::ConvertFromChar8;
using char16_internal::ConvertToChar8;
using char16_internal::UnitLength;

// A NUL-terminated UTF-8 copy of 16-bit text on the heap (a lone surrogate
// ends it, as the conversion does). get() is null for null text and when the
// memory could not be had; failed() tells the two apart.
class Utf8Copy {
public:
    explicit Utf8Copy(const char16* text) {
        if (text == nullptr) return;
        const size_t units = UnitLength(text);
        // A unit takes at most 3 bytes, a surrogate pair 4.
        if (units <= (SIZE_MAX - 1) / 3) bytes_ = static_cast<char*>(std::malloc(units * 3 + 1));
        if (bytes_ == nullptr) {
            failed_ = true;
            return;
        }
        ConvertToChar8(text, bytes_, units * 3);
    }
    Utf8Copy(const Utf8Copy&) = delete;
    Utf8Copy& operator=(const Utf8Copy&) = delete;
    ~Utf8Copy() { std::free(bytes_); }

    const char* get() const { return bytes_; }
    bool failed() const { return failed_; }

private:
    char* bytes_ = nullptr;
    bool failed_ = false;
};

bool IsDirectory(const char* path) {
    struct stat status;
    return path != nullptr && path[0] != 0 && stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

// A name for a temporary file that does not exist yet, as the C library's
// tempnam makes it (its own tempnam draws a linker warning on every link of
// the library, though handing out a name is this helper's whole job): the
// first directory of TMPDIR (unless the program runs with raised
// privileges), `directory`, P_tmpdir and /tmp that is one; at most five bytes
// of `prefix` (whole UTF-8 characters), "file" when it is null or empty; six
// random letters and digits. A malloc'd string, or null with errno set.
char* TempName(const char* directory, const char* prefix) {
    const char* const candidates[] = {secure_getenv("TMPDIR"), directory, P_tmpdir, "/tmp"};
    const char* chosen = nullptr;
    for (const char* candidate : candidates)
        if (IsDirectory(candidate)) {
            chosen = candidate;
            break;
        }
    if (chosen == nullptr) {
        errno = ENOENT;
        return nullptr;
    }
    size_t directory_length = std::strlen(chosen);
    while (directory_length > 1 && chosen[directory_length - 1] == '/') --directory_length;
    if (prefix == nullptr || prefix[0] == 0) prefix = "file";
    size_t prefix_length = strnlen(prefix, 5);
    // Never inside a UTF-8 character: its 16-bit copy would end there.
    if (prefix[prefix_length] != 0)
        while (prefix_length > 0 && (static_cast<unsigned char>(prefix[prefix_length]) & 0xC0) == 0x80)
            --prefix_length;

    constexpr size_t kRandom = 6;
    char* name = static_cast<char*>(std::malloc(directory_length + 1 + prefix_length + kRandom + 1));
    if (name == nullptr) return nullptr;  // malloc set ENOMEM
    std::memcpy(name, chosen, directory_length);
    name[directory_length] = '/';
    std::memcpy(name + directory_length + 1, prefix, prefix_length);
    char* random = name + directory_length + 1 + prefix_length;
    random[kRandom] = 0;

    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const int saved_errno = errno;
    uint64_t state = static_cast<uint64_t>(std::time(nullptr)) ^ reinterpret_cast<uintptr_t>(name);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        uint64_t bits;
        if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
            // No entropy yet: a step of a 64-bit linear congruential generator.
            state = state * 6364136223846793005u + 1442695040888963407u;
            bits = state;
        }
        for (size_t i = 0; i < kRandom; ++i, bits /= 62) random[i] = kLetters[bits % 62];
        struct stat status;
        if (lstat(name, &status) != 0 && errno == ENOENT) {
            errno = saved_errno;
            return name;
        }
    }
    std::free(name);
    errno = EEXIST;
    return nullptr;
}

char16 FGetWc(FILE* stream) {
    const wint_t c = fgetwc(stream);
    if (c == WEOF) return CHAR16_EOF;
    if (c > 0xFFFF && c <= 0x10FFFF) {
        // A supplementary character comes as its surrogate pair over two
        // calls: the low half waits in the stream's push-back.
        const wint_t v = c - 0x10000;
        if (ungetwc(0xDC00 + (v & 0x3FF), stream) == WEOF) return 0xFFFD;
        return static_cast<char16>(0xD800 + (v >> 10));
    }
    return static_cast<char16>(c);
}

int FPutWs(const char16* text, FILE* stream) {
    const Utf8Copy copy(text);
    return copy.failed() ? EOF : fputs(copy.get(), stream);
}

char16* TempNam(const char16* directory, const char16* prefix) {
    // A null argument goes on as null.
    const Utf8Copy directory8(directory), prefix8(prefix);
    if (directory8.failed() || prefix8.failed()) return nullptr;
    char* name = TempName(directory8.get(), prefix8.get());
    if (name == nullptr) return nullptr;
    const size_t length = std::strlen(name);
    char16* wide = static_cast<char16*>(std::malloc((length + 1) * sizeof(char16)));
    if (wide != nullptr) ConvertFromChar8(wide, name, length);
    std::free(name);
    return wide;
}

int WOpen(const char16* path, int flags) {
    const Utf8Copy path8(path);
    if (path8.failed()) return -1;
    return open(path8.get(), flags, 0644);
}

FILE* FWOpen(const char16* path, const char16* mode) {
    const Utf8Copy path8(path), mode8(mode);
    if (path8.failed() || mode8.failed()) return nullptr;
    return fopen(path8.get(), mode8.get());
}

}  // namespace

extern "C" {

CHAR16_API char16 char16_fgetwc(FILE* stream) { return FGetWc(stream); }
CHAR16_API int char16_fputws(const char16* text, FILE* stream) { return FPutWs(text, stream); }
CHAR16_API int char16_fwprintf(FILE* stream, const char16* format, ...) {
    va_list args;
    va_start(args, format);
    const int r = char16_internal::WriteFormatted(stream, format, args);
    va_end(args);
    return r;
}
CHAR16_API int char16_vfwprintf(FILE* stream, const char16* format, va_list args) {
    return char16_internal::WriteFormatted(stream, format, args);
}
CHAR16_API char16* char16_tempnam(const char16* directory, const char16* prefix) {
    return TempNam(directory, prefix);
}
CHAR16_API int char16_wopen(const char16* path, int flags) { return WOpen(path, flags); }
CHAR16_API FILE* char16_fwopen(const char16* path, const char16* mode) { return FWOpen(path, mode); }

}  // extern "C"
