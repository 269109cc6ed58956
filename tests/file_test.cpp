// File and console helpers, in a fresh temporary directory: reading wide
// characters (a supplementary one as its surrogate pair), writing text and
// formatted text as UTF-8, temporary names, and opening by 16-bit paths,
// checked on the bytes and modes the file system ends up with.
#include <Char16/char16.h>

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "test_util.h"

namespace {

class FileHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/char16-file-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // The path as 16-bit units; `name` is UTF-16.
    Str16 Path16(const u16& name) const { return Str16(u16(dir_.begin(), dir_.end()) + u"/" + name); }

    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string dir_;
};

TEST_F(FileHelpers, FgetwcReadsUnitsAndSplitsSupplementaryCharacters) {
    // The stream decodes by the locale's codeset.
    const std::string saved = setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    Write("in", "a\xC3\xA9\xF0\x9F\x98\x80z\xF4\x8F\xBF\xBF");
    FILE* f = fopen(Path("in").c_str(), "r");
    ASSERT_NE(f, nullptr);
    const char16 kExpected[] = {'a', 0xE9, 0xD83D, 0xDE00, 'z', 0xDBFF, 0xDFFF, CHAR16_EOF, CHAR16_EOF};
    for (const char16 unit : kExpected) EXPECT_EQ(char16_fgetwc(f), unit);
    fclose(f);
    setlocale(LC_CTYPE, saved.c_str());
}

TEST_F(FileHelpers, FgetwcAtEndOfFileOfAnEmptyFile) {
    Write("empty", "");
    FILE* f = fopen(Path("empty").c_str(), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(char16_fgetwc(f), 0xFFFF);
    EXPECT_EQ(char16_fgetwc(f), CHAR16_EOF);
    fclose(f);
}

TEST_F(FileHelpers, FputwsWritesUtf8) {
    FILE* f = fopen(Path("out").c_str(), "w");
    ASSERT_NE(f, nullptr);
    EXPECT_GE(char16_fputws(Str16(u"caf\u00e9 \U0001F600 100%d %s"), f), 0);
    // An empty string writes nothing and returns what fputs returns for one.
    const int empty = char16_fputws(Str16(u""), f);
    EXPECT_EQ(empty, fputs("", f));
    EXPECT_GE(empty, 0);
    fclose(f);
    EXPECT_EQ(Read("out"), "caf\xC3\xA9 \xF0\x9F\x98\x80 100%d %s");

    // A stream open for reading fails the write.
    Write("ro", "x");
    FILE* ro = fopen(Path("ro").c_str(), "r");
    ASSERT_NE(ro, nullptr);
    EXPECT_EQ(char16_fputws(Str16(u"text"), ro), EOF);
    fclose(ro);
}

TEST_F(FileHelpers, FwprintfWritesTheFormattedTextAsUtf8) {
    FILE* f = fopen(Path("out").c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The count is in units; "%" in the output is written as it stands.
    EXPECT_EQ(char16_fwprintf(f, Str16(u"\u00e9%d|100%%|%s|"), 5, Str16(u"50% %d %s").get()), 18);
    EXPECT_EQ(char16_fwprintf(f, Str16(u"")), 0);
    EXPECT_EQ(char16_fwprintf(f, Str16(u"%s"), Str16(u"\U0001F600").get()), 2);
    fclose(f);
    EXPECT_EQ(Read("out"),
              "\xC3\xA9"
              "5|100%|50% %d %s|\xF0\x9F\x98\x80");

    // 3000 units: the first 2047 are written, and -1 says the text was cut.
    f = fopen(Path("long").c_str(), "w");
    ASSERT_NE(f, nullptr);
    const u16 text(3000, u'x');
    EXPECT_EQ(char16_fwprintf(f, Str16(u"%s"), Str16(text).get()), -1);
    fclose(f);
    EXPECT_EQ(Read("long"), std::string(2047, 'x'));

    // A stream that cannot be written: a negative result, not the count.
    Write("ro", "x");
    FILE* ro = fopen(Path("ro").c_str(), "r");
    ASSERT_NE(ro, nullptr);
    EXPECT_LT(char16_fwprintf(ro, Str16(u"%d"), 12345), 0);
    fclose(ro);
}

TEST_F(FileHelpers, TempnamNamesAFreeFileInTheChosenDirectory) {
    const char* saved = std::getenv("TMPDIR");
    const std::string saved_tmpdir = saved != nullptr ? saved : "";
    unsetenv("TMPDIR");

    // Both null: the system's default directory and prefix.
    char16* name = char16_tempnam(nullptr, nullptr);
    ASSERT_NE(name, nullptr);
    const u16 default_name = U16(name);
    free(name);
    const std::string tmp = P_tmpdir;
    const u16 expected_start = u16(tmp.begin(), tmp.end()) + u"/file";
    ASSERT_EQ(default_name.substr(0, expected_start.size()), expected_start);
    EXPECT_EQ(default_name.size(), expected_start.size() + 6);

    // A directory and a prefix, cut to five bytes.
    const u16 dir16(dir_.begin(), dir_.end());
    name = char16_tempnam(Str16(dir16), Str16(u"abcdefgh"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(U16(name).substr(0, dir16.size() + 6), dir16 + u"/abcde");
    EXPECT_EQ(U16(name).size(), dir16.size() + 12);
    struct stat status;
    char utf8[512];
    char16_converttochar8(name, utf8, sizeof utf8 - 1);
    EXPECT_NE(lstat(utf8, &status), 0);  // not there yet
    free(name);
    // Five bytes would end inside the third U+00E9: the prefix stops before it.
    name = char16_tempnam(Str16(dir16), Str16(u"\u00e9\u00e9\u00e9"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(U16(name).substr(0, dir16.size() + 3), dir16 + u"/\u00e9\u00e9");
    EXPECT_EQ(U16(name).size(), dir16.size() + 9);
    free(name);

    // A directory that does not exist gives way to the default; TMPDIR
    // comes before the argument.
    name = char16_tempnam(Str16(u"/nonexistent-char16-dir"), nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(U16(name).substr(0, expected_start.size()), expected_start);
    free(name);
    setenv("TMPDIR", dir_.c_str(), 1);
    name = char16_tempnam(Str16(u"/"), Str16(u"p"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(U16(name).substr(0, dir16.size() + 2), dir16 + u"/p");
    free(name);

    if (saved != nullptr)
        setenv("TMPDIR", saved_tmpdir.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST_F(FileHelpers, WopenCreatesWithMode0644UnderTheUmask) {
    const struct {
        mode_t mask;
        mode_t expected;
    } kCases[] = {{022, 0644}, {077, 0600}, {0, 0644}, {0244, 0400}};
    int i = 0;
    for (const auto& c : kCases) {
        const mode_t saved = umask(c.mask);
        const std::string name = "created" + std::to_string(i++);
        const int fd = char16_wopen(Path16(u16(name.begin(), name.end())), O_CREAT | O_WRONLY | O_EXCL);
        umask(saved);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        EXPECT_EQ(write(fd, "x", 1), 1);
        close(fd);
        struct stat status;
        ASSERT_EQ(stat(Path(name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.expected) << std::oct << c.mask;
    }
    errno = 0;
    EXPECT_EQ(char16_wopen(Path16(u"missing/file"), O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(FileHelpers, PathsReachTheFileSystemAsUtf8) {
    // U+00E9 is the two bytes C3 A9 of the name.
    const int fd = char16_wopen(Path16(u"caf\u00e9"), O_CREAT | O_WRONLY);
    ASSERT_GE(fd, 0);
    close(fd);
    struct stat status;
    EXPECT_EQ(stat(Path("caf\xC3\xA9").c_str(), &status), 0);

    FILE* f = char16_fwopen(Path16(u"na\u00efve \U0001F600"), Str16(u"w"));
    ASSERT_NE(f, nullptr);
    fputs("ok", f);
    fclose(f);
    EXPECT_EQ(Read("na\xC3\xAFve \xF0\x9F\x98\x80"), "ok");
    f = char16_fwopen(Path16(u"caf\u00e9"), Str16(u"r"));
    ASSERT_NE(f, nullptr);
    fclose(f);

    errno = 0;
    EXPECT_EQ(char16_fwopen(Path16(u"absent"), Str16(u"r")), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(char16_fwopen(Path16(u"x"), Str16(u"invalid mode")), nullptr);
}

}  // namespace
