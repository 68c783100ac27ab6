#include "platform/lebytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using zel::platform::LeReader;
using zel::platform::LeWriter;

namespace {

TEST(LeBytes, WritesLittleEndianWhateverTheHost) {
    LeWriter w;
    w.U8(0xAB).U16(0x0102).I16(-2).U32(0x0A0B0C0D).I32(-1).F32(1.0f).Bytes("xy", 2).Zeros(1);
    const std::string expected(
        "\xAB\x02\x01\xFE\xFF\x0D\x0C\x0B\x0A\xFF\xFF\xFF\xFF"
        "\x00\x00\x80\x3F"
        "xy\x00",
        20);
    EXPECT_EQ(w.Data(), expected);

    LeReader r(w.Data());
    EXPECT_EQ(r.U8(), 0xAB);
    EXPECT_EQ(r.U16(), 0x0102);
    EXPECT_EQ(r.I16(), -2);
    EXPECT_EQ(r.U32(), 0x0A0B0C0Du);
    EXPECT_EQ(r.I32(), -1);
    EXPECT_EQ(r.F32(), 1.0f);
    char xy[2];
    EXPECT_TRUE(r.Bytes(xy, 2));
    EXPECT_TRUE(r.Skip(1));
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_TRUE(r.Ok());
}

TEST(LeBytes, ArraysRoundTripTheExtremes) {
    const std::int16_t s[] = {0, 1, -1, std::numeric_limits<std::int16_t>::min(),
                              std::numeric_limits<std::int16_t>::max()};
    const std::int32_t l[] = {std::numeric_limits<std::int32_t>::min(), 7};
    LeWriter w;
    w.I16Array(s, 5).I32Array(l, 2);
    ASSERT_EQ(w.Size(), 18u);
    EXPECT_EQ(w.Data().substr(6, 4), std::string("\x00\x80\xFF\x7F", 4));
    LeReader r(w.Data());
    std::int16_t s2[5];
    std::int32_t l2[2];
    EXPECT_EQ(r.I16Array(s2, 5), 5u);
    EXPECT_EQ(r.I32Array(l2, 2), 2u);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(std::memcmp(s, s2, sizeof s), 0);
    EXPECT_EQ(std::memcmp(l, l2, sizeof l), 0);
}

// A short buffer is a failure that reads nothing past its end, and the failure sticks.
TEST(LeBytes, ShortBufferFailsWithoutReadingPastTheEnd) {
    const unsigned char three[3] = {1, 2, 3};
    LeReader r(three, 3);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Position(), 0u);
    EXPECT_EQ(r.U8(), 0u);  // failed readers read nothing more

    LeReader b(three, 3);
    char out[4] = {'a', 'b', 'c', 'd'};
    EXPECT_FALSE(b.Bytes(out, 4));
    EXPECT_EQ(std::string(out, 4), "abcd");

    LeReader a(three, 3);
    std::int16_t v[3] = {9, 9, 9};
    EXPECT_EQ(a.I16Array(v, 3), 1u);
    EXPECT_FALSE(a.Ok());
    EXPECT_EQ(v[0], 0x0201);
    EXPECT_EQ(v[1], 9);  // the rest of the destination is left as it was

    LeReader s(three, 3);
    EXPECT_TRUE(s.Seek(3));
    EXPECT_FALSE(s.Seek(4));
    EXPECT_FALSE(LeReader(nullptr, 8).Skip(1));
}

TEST(LeBytes, PatchOnlyWhatWasWritten) {
    LeWriter w;
    w.U32(0).U32(0);
    EXPECT_TRUE(w.PatchU32(4, 0x11223344));
    EXPECT_FALSE(w.PatchU32(5, 1));
    EXPECT_FALSE(w.PatchU32(std::numeric_limits<std::size_t>::max(), 1));
    EXPECT_EQ(w.Data().substr(4), std::string("\x44\x33\x22\x11", 4));
}

}  // namespace

#include "common/tempdir.h"
#include "platform/files.h"

namespace {

TEST(FileRange, ReadsNoMoreThanAskedNorPastTheEnd) {
    zel::testing::TempDir dir;
    dir.Write("f", "0123456789");
    const std::string f = dir.File("f");
    EXPECT_EQ(zel::platform::ReadFileRange(f, 2, 3), "234");
    EXPECT_EQ(zel::platform::ReadFileRange(f, 8, 100), "89");
    EXPECT_EQ(zel::platform::ReadFileRange(f, 10, 4), "");
    EXPECT_EQ(zel::platform::ReadFileRange(f, 1u << 31, 4), "");
    EXPECT_FALSE(zel::platform::ReadFileRange(dir.File("absent"), 0, 4));
    EXPECT_EQ(zel::platform::FileSize(f), 10u);
    EXPECT_FALSE(zel::platform::FileSize(dir.File("absent")));
}

}  // namespace
