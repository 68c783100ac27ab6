#pragma once
// A bounded fuzzer for the readers of outside bytes, run as an ordinary test.
//
// Every file of a corpus directory kept in the repository (tests/fuzz/corpus/<name>/) goes to
// the target first, then inputs mutated from them: bits flipped, bytes and 32-bit fields set to
// edge values, numbers in text replaced by edge numbers, inputs cut, grown and spliced. The
// rounds are counted and drawn from a fixed seed, so a run takes a bounded time and a failure
// replays exactly. The sanitizers of the asan build turn a read outside a buffer, an overflow or
// an undefined conversion into a failed test; the target itself checks what must hold.
//
// ZEL_FUZZ_ROUNDS=N runs N rounds instead of the test's count (a longer hunt by hand);
// ZEL_FUZZ_LAST=FILE writes each input there before it runs, to keep the one that crashed.
//
// A target written against target.h instead runs here and under libFuzzer (clang) as well.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zel::fuzz {

struct Options {
    std::string corpus;             // directory name under tests/fuzz/corpus
    int rounds = 2000;              // mutated inputs after the corpus
    std::size_t maxSize = 1 << 16;  // inputs are cut to this
    std::uint64_t seed = 24;
    std::vector<std::string> seeds;  // more starting inputs, made by the test
};

inline std::string CorpusDir(const std::string& name) {
    return std::string(ZEL_SOURCE_DIR) + "/tests/fuzz/corpus/" + name;
}

// The corpus files in name order, so that every run starts alike.
inline std::vector<std::string> LoadCorpus(const std::string& name) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(CorpusDir(name), ec))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<std::string> out;
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        out.push_back(ss.str());
    }
    return out;
}

class Mutator {
public:
    explicit Mutator(std::uint64_t seed) : m_rng(seed) {}

    std::string Mutate(std::string s, const std::vector<std::string>& pool, std::size_t maxSize) {
        const int steps = 1 + static_cast<int>(Below(4));
        for (int i = 0; i < steps; ++i) Step(s, pool);
        if (s.size() > maxSize) s.resize(maxSize);
        return s;
    }

    std::size_t Below(std::size_t n) { return n ? static_cast<std::size_t>(m_rng() % n) : 0; }

private:
    void Step(std::string& s, const std::vector<std::string>& pool) {
        static const std::uint8_t kBytes[] = {0,    1,    0x7f, 0x80, 0xff, '0', '9',
                                              '-',  '+',  '.',  'e',  ',',  ';', ' ',
                                              '\n', '\r', '[',  ']',  '=',  '#', '\t'};
        static const std::uint32_t kWords[] = {
            0,   1,   0xffffffffu, 0x7fffffffu, 0x80000000u, 0x7fff,  0x8000,      0xffff,
            768, 576, 288,         255,         256,         0x10000, 0x3fffffffu, 2};
        static const char* const kNumbers[] = {"0",
                                               "-1",
                                               "-2147483648",
                                               "2147483647",
                                               "4294967296",
                                               "1e39",
                                               "-1e30",
                                               "nan",
                                               "inf",
                                               "0x10",
                                               "1x",
                                               "-0",
                                               "99999999999999999999",
                                               "1e-320",
                                               "",
                                               "65536"};
        switch (Below(9)) {
            case 0:  // a bit
                if (!s.empty()) s[Below(s.size())] ^= static_cast<char>(1u << Below(8));
                break;
            case 1:  // a byte
                if (!s.empty())
                    s[Below(s.size())] = static_cast<char>(kBytes[Below(sizeof kBytes)]);
                break;
            case 2: {  // a 32-bit field, either byte order
                if (s.size() < 4) break;
                const std::uint32_t w = kWords[Below(sizeof kWords / sizeof kWords[0])];
                const std::size_t at = Below(s.size() - 3);
                const bool big = Below(2) == 0;
                for (int k = 0; k < 4; ++k)
                    s[at + static_cast<std::size_t>(k)] =
                        static_cast<char>(w >> (8 * (big ? 3 - k : k)));
                break;
            }
            case 3:  // cut
                if (!s.empty()) s.resize(Below(s.size()));
                break;
            case 4: {  // grow: random bytes or a copy of a part
                const std::size_t at = Below(s.size() + 1);
                std::string add;
                if (!s.empty() && Below(2)) {
                    const std::size_t from = Below(s.size());
                    add = s.substr(from, 1 + Below(std::min<std::size_t>(64, s.size() - from)));
                } else {
                    for (std::size_t n = 1 + Below(16); n > 0; --n)
                        add.push_back(static_cast<char>(m_rng()));
                }
                s.insert(at, add);
                break;
            }
            case 5:  // erase a part
                if (!s.empty()) {
                    const std::size_t at = Below(s.size());
                    s.erase(at, 1 + Below(std::min<std::size_t>(64, s.size() - at)));
                }
                break;
            case 6:  // splice with another input
                if (!pool.empty()) {
                    const std::string& o = pool[Below(pool.size())];
                    s = s.substr(0, Below(s.size() + 1)) + o.substr(Below(o.size() + 1));
                }
                break;
            case 7: {  // a number of a text replaced by an edge number
                std::vector<std::size_t> starts;
                for (std::size_t i = 0; i < s.size(); ++i)
                    if (std::isdigit(static_cast<unsigned char>(s[i])) &&
                        (i == 0 || !std::isdigit(static_cast<unsigned char>(s[i - 1]))))
                        starts.push_back(i);
                if (starts.empty()) break;
                const std::size_t at = starts[Below(starts.size())];
                std::size_t end = at;
                while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
                s.replace(at, end - at, kNumbers[Below(sizeof kNumbers / sizeof kNumbers[0])]);
                break;
            }
            default: {  // a line repeated or dropped
                const std::size_t nl = s.find('\n', Below(s.size() + 1));
                if (nl == std::string::npos) break;
                const std::size_t begin = s.rfind('\n', nl ? nl - 1 : 0);
                const std::size_t from = begin == std::string::npos ? 0 : begin + 1;
                const std::string line = s.substr(from, nl + 1 - from);
                if (Below(2))
                    s.insert(nl + 1, line);
                else
                    s.erase(from, line.size());
                break;
            }
        }
    }

    std::mt19937_64 m_rng;
};

// Runs the target on the corpus, the test's seeds and the mutated rounds; returns how many
// inputs ran. The corpus must not be empty: a missing corpus fails the test.
inline int Run(const Options& o, const std::function<void(const std::string&)>& target) {
    std::vector<std::string> pool = LoadCorpus(o.corpus);
    EXPECT_FALSE(pool.empty()) << "no corpus in " << CorpusDir(o.corpus);
    pool.insert(pool.end(), o.seeds.begin(), o.seeds.end());
    int rounds = o.rounds;
    if (const char* env = std::getenv("ZEL_FUZZ_ROUNDS")) rounds = std::atoi(env);
    const char* last = std::getenv("ZEL_FUZZ_LAST");
    auto run = [&](const std::string& input) {
        if (last) std::ofstream(last, std::ios::binary) << input;
        target(input);
    };
    int count = 0;
    for (const std::string& input : pool) {
        run(input);
        ++count;
    }
    if (pool.empty()) return count;
    Mutator m(o.seed);
    for (int i = 0; i < rounds; ++i) {
        run(m.Mutate(pool[m.Below(pool.size())], pool, o.maxSize));
        ++count;
        if (::testing::Test::HasFatalFailure()) break;
    }
    return count;
}

}  // namespace zel::fuzz
