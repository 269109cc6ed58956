// Reading a 16 MiB UTF-8 file line by line (fixed seed; in the page cache, so
// the figures are the streams' work, not the disk's). Char16's
// std::basic_ifstream<unsigned short> with std::getline into the 16-bit
// string, against std::ifstream + std::getline into std::string with each
// line converted by char16_convertfromchar8, against std::wifstream in the
// "C.UTF-8" locale (32-bit units), and std::ifstream + getline with no
// conversion at all (the floor). Throughput is counted in bytes of the file.
#include <Char16/char16.h>
#include <Char16/char16_locale.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <locale>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

namespace {

// Lines of 20 to 120 characters. ASCII-heavy: words of Latin letters with
// an accented letter now and then; CJK-heavy: ideographs with a comma or a
// space now and then; both with an emoji now and then.
std::string MakeText(bool cjk) {
    std::mt19937 rng(cjk ? 4 : 3);
    std::string text;
    auto put = [&text](unsigned cp) {
        if (cp < 0x80) {
            text += static_cast<char>(cp);
        } else if (cp < 0x800) {
            text += static_cast<char>(0xC0 | cp >> 6);
            text += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            text += static_cast<char>(0xE0 | cp >> 12);
            text += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | cp >> 18);
            text += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            text += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        }
    };
    while (text.size() < (16u << 20) - 512) {
        for (unsigned n = 20 + rng() % 100; n > 0; --n) {
            const unsigned r = rng() % 100;
            if (r == 0) {
                put(0x1F600 + rng() % 64);
            } else if (cjk) {
                put(r < 10 ? ", "[rng() % 2] : 0x4E00 + rng() % 0x5000);
            } else {
                static const unsigned kAccented[] = {0xE9, 0xFC, 0xE7, 0xF1};
                put(r < 16 ? 0x20 : r < 18 ? kAccented[rng() % 4] : static_cast<unsigned>('a' + rng() % 26));
            }
        }
        text += '\n';
    }
    return text;
}

// The two files, written once into a directory removed at exit.
class Files {
public:
    Files() {
        char pattern[] = "/tmp/char16-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        dir_ = pattern;
        for (int cjk = 0; cjk < 2; ++cjk) {
            const std::string text = MakeText(cjk != 0);
            path_[cjk] = dir_ + (cjk ? "/cjk.txt" : "/ascii.txt");
            size_[cjk] = text.size();
            std::ofstream(path_[cjk], std::ios::binary)
                .write(text.data(), static_cast<std::streamsize>(text.size()));
        }
    }
    ~Files() {
        for (const std::string& p : path_) std::remove(p.c_str());
        rmdir(dir_.c_str());
    }
    const std::string& Path(bool cjk) const { return path_[cjk]; }
    size_t Size(bool cjk) const { return size_[cjk]; }

private:
    std::string dir_;
    std::string path_[2];
    size_t size_[2];
};

const Files& GetFiles() {
    static const Files files;
    return files;
}

void Finish(benchmark::State& state, bool cjk, size_t units) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * GetFiles().Size(cjk)));
    state.counters["units"] = static_cast<double>(units);
}

void BM_FileLines_Char16(benchmark::State& state, bool cjk) {
    const std::string& path = GetFiles().Path(cjk);  // made before the clock runs
    size_t units = 0;
    for (auto _ : state) {
        std::basic_ifstream<unsigned short> in(path);
        std::basic_string<unsigned short> line;
        units = 0;
        while (std::getline(in, line)) units += line.size();
        benchmark::DoNotOptimize(units);
    }
    Finish(state, cjk, units);
}

// What a program does without the 16-bit streams: char lines, each converted.
void BM_FileLines_CharThenConvert(benchmark::State& state, bool cjk) {
    const std::string& path = GetFiles().Path(cjk);  // made before the clock runs
    size_t units = 0;
    for (auto _ : state) {
        std::ifstream in(path);
        std::string line;
        std::basic_string<unsigned short> line16;
        units = 0;
        while (std::getline(in, line)) {
            // Room for a unit a byte, the NUL at line16[size()].
            line16.resize(line.size());
            char16_convertfromchar8(&line16[0], line.c_str(), line.size());
            line16.resize(std::char_traits<unsigned short>::length(line16.data()));
            units += line16.size();
        }
        benchmark::DoNotOptimize(units);
    }
    Finish(state, cjk, units);
}

void BM_FileLines_WifstreamCUtf8(benchmark::State& state, bool cjk) {
    std::locale utf8;
    try {
        utf8 = std::locale("C.UTF-8");
    } catch (const std::exception&) {
        state.SkipWithError("no C.UTF-8 locale");
        return;
    }
    const std::string& path = GetFiles().Path(cjk);  // made before the clock runs
    size_t units = 0;
    for (auto _ : state) {
        std::wifstream in;
        in.imbue(utf8);
        in.open(path);
        std::wstring line;
        units = 0;
        while (std::getline(in, line)) units += line.size();
        benchmark::DoNotOptimize(units);
    }
    Finish(state, cjk, units);
}

// The floor: the same lines as bytes, nothing converted.
void BM_FileLines_CharOnly(benchmark::State& state, bool cjk) {
    const std::string& path = GetFiles().Path(cjk);
    size_t bytes = 0;
    for (auto _ : state) {
        std::ifstream in(path);
        std::string line;
        bytes = 0;
        while (std::getline(in, line)) bytes += line.size();
        benchmark::DoNotOptimize(bytes);
    }
    Finish(state, cjk, bytes);
}

#define CHAR16_FSTREAM_BENCH(fn)                                        \
    BENCHMARK_CAPTURE(fn, ascii, false)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(fn, cjk, true)->Unit(benchmark::kMillisecond)

CHAR16_FSTREAM_BENCH(BM_FileLines_Char16);
CHAR16_FSTREAM_BENCH(BM_FileLines_CharThenConvert);
CHAR16_FSTREAM_BENCH(BM_FileLines_WifstreamCUtf8);
CHAR16_FSTREAM_BENCH(BM_FileLines_CharOnly);

}  // namespace
