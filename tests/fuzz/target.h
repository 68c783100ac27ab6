#pragma once
// Fuzz targets that libFuzzer can run too: one file <reader>_fuzz.cpp defining
//
//     ZEL_FUZZ_TARGET(data, size) { ...; return 0; }
//
// and one line zel_fuzz_target(<reader> SOURCES ... DEPS ...) in tests/fuzz/CMakeLists.txt;
// the corpus is tests/fuzz/corpus/<reader>/. Every build runs it through the bounded fuzzer of
// fuzz.h as the test LibFuzzerTarget.<reader>; the fuzz preset (clang) also builds the
// libFuzzer binary fuzz_<reader> and the ctest libfuzzer.<reader>, which runs it for 3 seconds
// from the corpus (./zel test runs them). What libFuzzer finds stays in the build tree, never
// in the corpus; a crash leaves its input beside it.
//
// This header needs no test framework, so that the libFuzzer build has none. A target states
// what must hold of its reader with Require: a broken rule is a crash, as a read out of bounds
// is.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

#define ZEL_FUZZ_TARGET(data, size) \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)

namespace zel::fuzz {

// Ends the process with the rule that did not hold.
void Require(bool holds, const char* rule);

// A directory of this process for targets that read files (in /dev/shm when there is one),
// made on first use and removed at exit.
const std::string& Scratch();

// Writes bytes to a file of the scratch directory, replacing it, and returns its path.
std::string PutFile(const std::string& name, std::string_view bytes);

// Splits the input into its first n bytes (fewer when it is shorter) and the rest.
std::string_view Take(std::string_view& rest, std::size_t n);

}  // namespace zel::fuzz
