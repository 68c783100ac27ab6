// The caloric prompts are short mono PCM WAVE sounds of 22 050 samples per second, 8 bits.
#include "common/tempdir.h"
#include "platform/files.h"
#include "platform/lebytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Prompt : public ::testing::TestWithParam<const char*> {};

TEST_P(Prompt, IsAShortMonoEightBitWave) {
    const std::optional<std::string> bytes = zel::platform::ReadWholeFile(
        zel::testing::SourceDir() + "/resources/sounds/" + GetParam() + ".wav");
    ASSERT_TRUE(bytes) << GetParam();
    zel::platform::LeReader r(*bytes);
    char id[4];
    ASSERT_TRUE(r.Bytes(id, 4));
    EXPECT_EQ(std::string(id, 4), "RIFF");
    EXPECT_EQ(r.U32(), bytes->size() - 8);
    ASSERT_TRUE(r.Bytes(id, 4));
    EXPECT_EQ(std::string(id, 4), "WAVE");
    std::uint32_t dataSize = 0;
    bool haveFormat = false;
    while (r.Remaining() >= 8 && !dataSize) {
        r.Bytes(id, 4);
        const std::uint32_t size = r.U32();
        if (std::string(id, 4) == "fmt ") {
            EXPECT_EQ(r.U16(), 1);  // PCM
            EXPECT_EQ(r.U16(), 1);  // mono
            EXPECT_EQ(r.U32(), 22050u);
            EXPECT_EQ(r.U32(), 22050u);  // bytes per second
            EXPECT_EQ(r.U16(), 1);
            EXPECT_EQ(r.U16(), 8);
            r.Skip(size - 16);
            haveFormat = true;
        } else if (std::string(id, 4) == "data") {
            dataSize = size;
        } else {
            r.Skip(size + (size & 1));
        }
    }
    ASSERT_TRUE(r.Ok());
    EXPECT_TRUE(haveFormat);
    EXPECT_LE(dataSize, r.Remaining());
    const double seconds = dataSize / 22050.0;
    EXPECT_GE(seconds, 0.5) << GetParam();
    EXPECT_LE(seconds, 1.3) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Caloric, Prompt,
                         ::testing::Values("CAL_SND_PAUSE", "CAL_SND_IRRIG", "CAL_SND_END_IRRIG",
                                           "CAL_SND_FIX", "CAL_SND_END_FIX", "CAL_SND_FIN"));

}  // namespace
