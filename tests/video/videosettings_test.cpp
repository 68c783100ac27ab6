#include "fixture.h"

#include "video/videosettings.h"

#include <cmath>
#include <cstring>
#include <string>

using namespace zel;
using namespace zel::video;
using zel::video::testing::VideoTest;

namespace {

struct PathCase {
    const char* dir;
    std::uint32_t eye, system;
    const char* path;
};

class SettingsPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(SettingsPath, NamedByPatientEyeAndSystem) {
    EXPECT_EQ(
        VideoSettingsPath(GetParam().dir, "KQWMRTZBALXHPEN", GetParam().eye, GetParam().system),
        GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SettingsPath,
    ::testing::Values(PathCase{"/db/", kLeftEyeBit, kHelmet, "/db/KQWMRTZBALXHPEN.LH"},
                      PathCase{"/db", kRightEyeBit, kGoggles, "/db/KQWMRTZBALXHPEN.RG"},
                      PathCase{"/db/", kRightEyeBit, kFreeField, "/db/KQWMRTZBALXHPEN.RF"}));

TEST(SettingsPath, OnlyForAUniqueName) {
    for (const char* bad : {"", "zelmora", "../../etc/pas", "ABCDEFGHIJKLMN"})
        EXPECT_EQ(VideoSettingsPath("/db", bad, kRightEyeBit, kGoggles), "") << bad;
}

class Settings : public VideoTest {};

std::string Hex(const std::uint8_t* p, std::size_t n) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += {d[p[i] >> 4], d[p[i] & 15]};
    return out;
}

// The bytes of files written by earlier versions: a change of the encoder must keep them.
TEST(SettingsBytes, EncodeAsStoredFilesHoldThem) {
    VideoSettings s;
    s.boxLeft = -3, s.boxTop = 90, s.boxRight = 585, s.boxBottom = 470;
    s.threshold = 77;
    s.gain = 1.25f;
    s.offset = -0.5f;
    s.reserved = 0xA1B2C3D4;
    s.eye = kLeftEyeBit;
    s.system = kHelmet;
    s.saved = 0x3C4D5E6F;
    s.diameter = 140;
    const auto b = EncodeVideoSettings(s);
    EXPECT_EQ(Hex(b.data(), b.size()),
              "fdffffff5a00000049020000d60100004d0000000000a03f000000bfd4c3b2a1010000000100000"
              "06f5e4d3c8c000000");
    VideoSettings back;
    DecodeVideoSettings(b.data(), back);
    EXPECT_EQ(EncodeVideoSettings(back), b);
}

TEST_F(Settings, SavedAsFortyEightBytes) {
    VideoSettings s;
    s.boxLeft = 55, s.boxTop = 90, s.boxRight = 585, s.boxBottom = 470;
    s.threshold = 77;
    s.gain = 1.25f;
    s.diameter = 140;
    s.eye = kLeftEyeBit;
    s.system = kHelmet;
    const std::string path = m_dir.File("KQWMRTZBALXHPEN.LH");
    ASSERT_TRUE(SaveVideoSettingsFile(s, path));
    const std::string bytes = m_dir.Read("KQWMRTZBALXHPEN.LH");
    ASSERT_EQ(bytes.size(), 48u);
    std::int32_t box[4];
    std::memcpy(box, bytes.data(), 16);
    EXPECT_EQ(box[0], 55);
    EXPECT_EQ(box[3], 470);
    EXPECT_NE(s.saved, 0u);
    VideoSettings back;
    back.eye = kLeftEyeBit;
    back.system = kHelmet;
    ASSERT_TRUE(LoadVideoSettingsFile(back, path));
    EXPECT_EQ(EncodeVideoSettings(back), EncodeVideoSettings(s));
}

TEST_F(Settings, MissingFileGivesTheDefaultsAndNoBox) {
    Config(
        "[SYSTEMVIDEO]\nthreshold=90\ngain=1.5\n[SYSTEM]\nhelmet=on\n[CARD]\nhl=1\n[SIGNAL]\nhl="
        "3\n");
    VideoSettings s;
    s.boxLeft = 10, s.boxRight = 300;
    s.eye = kLeftEyeBit;
    s.system = kHelmet;
    EXPECT_FALSE(LoadVideoSettingsFile(s, m_dir.File("none.LH")));
    EXPECT_EQ(s.boxLeft, 0);
    EXPECT_EQ(s.boxRight, 0);
    EXPECT_EQ(s.threshold, 90);
    EXPECT_FLOAT_EQ(s.gain, 1.5f);
    EXPECT_FLOAT_EQ(s.offset, 0.0f);
    EXPECT_EQ(s.board, 1);
    EXPECT_EQ(s.input, 3);
    // An absent system reads board and input 0.
    s.system = kGoggles;
    LoadVideoSettingsFile(s, m_dir.File("none.LG"));
    EXPECT_EQ(s.board, 0);
}

TEST_F(Settings, InvalidBoardIsReportedAndThresholdsStillFilled) {
    VideoSettings s;
    s.board = 2;
    s.threshold = 123;
    ApplyVideoSettings(s);
    EXPECT_EQ(Codes(), std::vector<std::string>{"SYS.CVI.APP.000"});
    EXPECT_EQ(ColumnThresholds()[0].load(), 123);
    EXPECT_EQ(ColumnThresholds()[499].load(), 123);
}

}  // namespace

namespace {

// Settings files whose box, threshold, diameter, gain or offset the tracker cannot use count as
// none: defaults, no box, false.
struct DamagedCase {
    const char* name;
    std::int32_t left, top, right, bottom, threshold, diameter;
    float gain;
};

void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedSettings : public VideoTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedSettings, CountAsNone) {
    const DamagedCase& c = GetParam();
    Config("[SYSTEMVIDEO]\nthreshold=90\n");
    VideoSettings s;
    s.boxLeft = c.left, s.boxTop = c.top, s.boxRight = c.right, s.boxBottom = c.bottom;
    s.threshold = c.threshold;
    s.diameter = c.diameter;
    s.gain = c.gain;
    const std::string path = m_dir.File("KQWMRTZBALXHPEN.RG");
    ASSERT_TRUE(SaveVideoSettingsFile(s, path));
    VideoSettings back;
    EXPECT_FALSE(LoadVideoSettingsFile(back, path));
    EXPECT_EQ(back.boxLeft, 0);
    EXPECT_EQ(back.boxRight, 0);
    EXPECT_EQ(back.threshold, 90);
    EXPECT_FALSE(PrepareTracking(back).Usable());
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedSettings,
    ::testing::Values(DamagedCase{"NegativeTop", 55, -90, 585, 470, 77, 140, 1.0f},
                      DamagedCase{"NegativeLeft", -55, 90, 585, 470, 77, 140, 1.0f},
                      DamagedCase{"BeyondTheRight", 300, 90, 769, 470, 77, 140, 1.0f},
                      DamagedCase{"BeyondTheBottom", 55, 300, 585, 577, 77, 140, 1.0f},
                      DamagedCase{"Swapped", 585, 90, 55, 470, 77, 140, 1.0f},
                      DamagedCase{"Extremes", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 77, 140,
                                  1.0f},
                      DamagedCase{"ThresholdAboveGrey", 55, 90, 585, 470, 999, 140, 1.0f},
                      DamagedCase{"NegativeDiameter", 55, 90, 585, 470, 77, -20000000, 1.0f},
                      DamagedCase{"DiameterMinimum", 55, 90, 585, 470, 77, INT32_MIN, 1.0f},
                      DamagedCase{"GainNotANumber", 55, 90, 585, 470, 77, 140, std::nanf("")}),
    [](const ::testing::TestParamInfo<DamagedCase>& i) { return std::string(i.param.name); });

TEST(BoxInImage, EdgesIncluded) {
    EXPECT_TRUE(BoxInImage(0, 0, 768, 576));
    EXPECT_FALSE(BoxInImage(0, 0, 769, 576));
    EXPECT_FALSE(BoxInImage(0, -1, 768, 576));
    EXPECT_FALSE(BoxInImage(10, 10, 10, 20));  // empty
    EXPECT_TRUE(BoxInImage(0, 0, 200, 200, 200, 200));
    EXPECT_FALSE(BoxInImage(0, 0, 300, 150, 200, 200));
}

}  // namespace
