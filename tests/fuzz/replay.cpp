// Runs a fuzz target without libFuzzer: every corpus input, then seeded mutations of them, a
// bounded number within a bounded time. The seed is fixed, so a failure repeats; ZEL_FUZZ_SEED
// changes it.

#include "fuzz/fuzz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace {

long EnvOr(const char* name, long def) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : def;
}

std::vector<std::string> Corpus() {
    std::vector<std::string> inputs;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(ZEL_FUZZ_CORPUS))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        inputs.push_back(ss.str());
    }
    return inputs;
}

// With ZEL_FUZZ_KEEP=FILE each input is written there before it runs, so that the one that
// crashed is left behind.
int RunOne(const std::string& input) {
    if (const char* keep = std::getenv("ZEL_FUZZ_KEEP"); keep && *keep)
        std::ofstream(keep, std::ios::binary | std::ios::trunc) << input;
    return LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()),
                                  input.size());
}

// One to four edits of the kinds libFuzzer makes most: bits, bytes, inserted and erased runs,
// copies inside the input and splices with another input.
std::string Mutate(const std::vector<std::string>& corpus, std::mt19937& rng) {
    auto below = [&rng](std::size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    std::string s = corpus.empty() ? std::string() : corpus[below(corpus.size())];
    const int edits = 1 + static_cast<int>(below(4));
    for (int e = 0; e < edits; ++e) {
        switch (below(7)) {
            case 0:
                if (!s.empty()) s[below(s.size())] ^= static_cast<char>(1 << below(8));
                break;
            case 1:
                if (!s.empty()) s[below(s.size())] = static_cast<char>(below(256));
                break;
            case 2: {
                const char special[] = {'\0', '\n', '\r', '\t',   '=',    '[',    ']',
                                        ';',  '"',  ' ',  '\xff', '\x80', '\x7f', 'A'};
                s.insert(below(s.size() + 1), below(8) + 1, special[below(sizeof special)]);
                break;
            }
            case 3:
                if (!s.empty()) {
                    std::size_t at = below(s.size());
                    s.erase(at, below(s.size() - at) + 1);
                }
                break;
            case 4:
                if (!s.empty()) {
                    std::size_t at = below(s.size());
                    std::string piece = s.substr(at, below(s.size() - at) + 1);
                    s.insert(below(s.size() + 1), piece);
                }
                break;
            case 5:
                if (!corpus.empty()) {
                    const std::string& other = corpus[below(corpus.size())];
                    std::size_t at = below(other.size() + 1);
                    s = s.substr(0, below(s.size() + 1)) + other.substr(at);
                }
                break;
            default:
                s.resize(below(s.size() + 1));
                break;
        }
    }
    return s;
}

TEST(Fuzz, CorpusThenMutations) {
    const std::vector<std::string> corpus = Corpus();
    ASSERT_FALSE(corpus.empty()) << "no corpus in " << ZEL_FUZZ_CORPUS;
    for (const std::string& input : corpus) ASSERT_EQ(RunOne(input), 0);
    std::mt19937 rng(static_cast<std::uint32_t>(EnvOr("ZEL_FUZZ_SEED", 20261218)));
    const long runs = EnvOr("ZEL_FUZZ_RUNS", 3000);
    // The time only bounds how much is tried: a pass never depends on it.
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::seconds(EnvOr("ZEL_FUZZ_SECONDS", 3));
    long done = 0;
    for (; done < runs && std::chrono::steady_clock::now() < until; ++done)
        ASSERT_EQ(RunOne(Mutate(corpus, rng)), 0);
    RecordProperty("mutations", std::to_string(done));
}

}  // namespace
