// A libFuzzer target under the bounded fuzzer of fuzz.h, in every build.

#include "fuzz/fuzz.h"
#include "fuzz/target.h"

namespace {

TEST(LibFuzzerTarget, ZEL_FUZZ_READER) {
    zel::fuzz::Options o;
    o.corpus = ZEL_FUZZ_CORPUS;
    o.rounds = 3000;
    o.maxSize = 1 << 14;
    zel::fuzz::Run(o, [](const std::string& input) {
        ASSERT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()),
                                         input.size()),
                  0);
    });
}

}  // namespace
