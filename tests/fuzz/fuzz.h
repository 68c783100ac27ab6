#pragma once
// One fuzz target per reader of outside bytes (configuration files, patient records, comments,
// tags, images, replay files, sample files, test files).
//
// A target is one file tests/fuzz/<reader>_fuzz.cpp that defines
//
//     ZEL_FUZZ_TARGET(data, size) { ...; return 0; }
//
// and one line in tests/fuzz/CMakeLists.txt, zel_fuzz_target(<reader> SOURCES ... DEPS ...);
// its seed inputs live in tests/fuzz/corpus/<reader>/, one input per file. Each target is built
// twice:
//  - always, as the ctest "fuzz.<reader>": every corpus input, then a bounded run of seeded
//    mutations of them (ZEL_FUZZ_RUNS inputs, 3000 by default, for at most ZEL_FUZZ_SECONDS,
//    3 by default), under the sanitizers of the build; ZEL_FUZZ_SEED picks other mutations and
//    ZEL_FUZZ_KEEP=FILE leaves each input there before it runs;
//  - with clang (the fuzz preset), as a libFuzzer binary fuzz_<reader> and the ctest
//    "libfuzzer.<reader>" that runs it for 3 seconds from the corpus. New inputs it finds go
//    to the build tree, never into the corpus; a crash leaves its input beside them.
// A target states what must hold of its reader with Require: a broken rule is a crash, as an
// out-of-bounds read is.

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
