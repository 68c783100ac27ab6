#include "nystagmus/tolerance.h"

#include "nystagmus/reports.h"

#include <gtest/gtest.h>

#include <string>

using namespace zel::nystagmus;
using zel::nystagmus::testing::WithReports;

namespace {

struct LoadCase {
    const char* name;
    const char* file;  // zelmora.cfg, or null for no file at all
    ToleranceSettings want;
    int allowed;
    float threshold;
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

const LoadCase kLoads[] = {
    {"NoFile", nullptr, {1, 0, 1, 0, 0, 4, 0.97f}, 6, 0.97f},
    {"NoSection", "[SYSTEM]\nretry=9\nr=80\n", {1, 0, 1, 0, 0, 4, 0.97f}, 6, 0.97f},
    {"EveryKey",
     "[TOLERANCE]\nfusion=0\nextraplat=1\no=0\nmwhard=1\ndistinct=1\nretry=10\nr=85\n",
     {0, 1, 0, 1, 1, 10, 0.85f},
     19,
     0.995f},
    {"KeysIgnoreCase", "[tolerance]\nFUSION=0\nR=75\n", {0, 0, 1, 0, 0, 4, 0.75f}, 6, 0.75f},
    {"RHundred", "[TOLERANCE]\nr=100\n", {1, 0, 1, 0, 0, 4, 1.0f}, 6, 1.0f},
    {"RHundredExtraLinearity",
     "[TOLERANCE]\nr=100\nextraplat=1\n",
     {1, 1, 1, 0, 0, 4, 1.0f},
     6,
     0.995f},
    {"ToleranceZero", "[TOLERANCE]\nretry=0\n", {1, 0, 1, 0, 0, 0, 0.97f}, 0, 0.97f},
    {"ToleranceTwenty", "[TOLERANCE]\nretry=20\n", {1, 0, 1, 0, 0, 20, 0.97f}, 49, 0.97f},
    {"ToleranceOne", "[TOLERANCE]\nretry=1\n", {1, 0, 1, 0, 0, 1, 0.97f}, 1, 0.97f},
};

class Load : public WithReports, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(Load, ReadsTheSevenKeys) {
    const LoadCase& c = GetParam();
    if (c.file) m_dir.Write("zelmora.cfg", c.file);
    ToleranceSettings s{7, 7, 7, 7, 7, 7, 7.0f};
    LoadToleranceSettings(s);
    EXPECT_EQ(s.fusion, c.want.fusion);
    EXPECT_EQ(s.extraLinearity, c.want.extraLinearity);
    EXPECT_EQ(s.flatTops, c.want.flatTops);
    EXPECT_EQ(s.pointedTops, c.want.pointedTops);
    EXPECT_EQ(s.distinctSlopes, c.want.distinctSlopes);
    EXPECT_EQ(s.tolerance, c.want.tolerance);
    EXPECT_EQ(s.linearity, c.want.linearity);
    EXPECT_EQ(AllowedExceptions(s), c.allowed);
    EXPECT_EQ(LinearityThreshold(s), c.threshold);
}

INSTANTIATE_TEST_SUITE_P(Config, Load, ::testing::ValuesIn(kLoads),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ToleranceKeys, OnlyTheSevenKeysSetAField) {
    ToleranceSettings s;
    EXPECT_TRUE(SetToleranceKey(s, "Retry", 12));
    EXPECT_TRUE(SetToleranceKey(s, "r", 80));
    EXPECT_EQ(s.tolerance, 12);
    EXPECT_EQ(s.linearity, 0.8f);
    const ToleranceSettings before = s;
    EXPECT_FALSE(SetToleranceKey(s, "speed", 3));
    EXPECT_FALSE(SetToleranceKey(s, "", 3));
    EXPECT_EQ(s.tolerance, before.tolerance);
    EXPECT_EQ(s.fusion, before.fusion);
}

TEST(ToleranceDialog, OpensOnTheSettings) {
    ToleranceSettings s{0, 1, 0, 1, 1, 12, 0.83f};
    const ToleranceDialogState st = OpenToleranceDialog(s);
    EXPECT_FALSE(st.fusion);
    EXPECT_TRUE(st.extraLinearity);
    EXPECT_FALSE(st.flatTops);
    EXPECT_TRUE(st.pointedTops);
    EXPECT_TRUE(st.distinctSlopes);
    EXPECT_EQ(st.tolerancePos, 12);
    EXPECT_EQ(st.linearityPos, 83);
}

// OK without touching anything keeps every linearity of the track bar's range: the position is
// taken in single precision (0.76f * 100.0 in double is 75.99999...).
TEST(ToleranceDialog, OkKeepsEveryLinearity) {
    for (int r = kLinearityMin; r <= kLinearityMax; ++r) {
        ToleranceSettings s;
        s.linearity = static_cast<float>(r / 100.0);
        const float before = s.linearity;
        AcceptToleranceDialog(OpenToleranceDialog(s), s);
        EXPECT_EQ(s.linearity, before) << r;
    }
}

TEST(ToleranceDialog, TrackBarsHoldTheirRanges) {
    ToleranceSettings s{1, 0, 1, 0, 0, 35, 0.5f};
    ToleranceDialogState st = OpenToleranceDialog(s);
    EXPECT_EQ(st.tolerancePos, 20);
    EXPECT_EQ(st.linearityPos, 75);
    s.tolerance = -3;
    EXPECT_EQ(OpenToleranceDialog(s).tolerancePos, 0);
}

TEST(ToleranceDialog, OkReadsTheControlsBack) {
    ToleranceSettings s;
    ToleranceDialogState st = OpenToleranceDialog(s);
    st.fusion = false;
    st.pointedTops = true;
    st.tolerancePos = 0;
    st.linearityPos = 100;
    AcceptToleranceDialog(st, s);
    EXPECT_EQ(s.fusion, 0u);
    EXPECT_EQ(s.pointedTops, 1u);
    EXPECT_EQ(s.flatTops, 1u);
    EXPECT_EQ(s.tolerance, 0);
    EXPECT_EQ(s.linearity, 1.0f);
    EXPECT_EQ(AllowedExceptions(s), 0);
}

TEST_F(WithReports, DefaultRestoresTheFileValuesAndNeverWritesThem) {
    const std::string file = "[TOLERANCE]\nretry=8\nr=90\nfusion=0\n";
    m_dir.Write("zelmora.cfg", file);
    ToleranceSettings& s = CurrentToleranceSettings();
    LoadToleranceSettings(s);
    ToleranceDialogState st = OpenToleranceDialog(s);
    st.tolerancePos = 2;
    st.linearityPos = 76;
    st.fusion = true;
    AcceptToleranceDialog(st, s);
    EXPECT_EQ(s.tolerance, 2);
    EXPECT_EQ(m_dir.Read("zelmora.cfg"), file);
    DefaultToleranceDialog(s);
    EXPECT_EQ(s.tolerance, 8);
    EXPECT_EQ(s.linearity, 0.9f);
    EXPECT_EQ(s.fusion, 0u);
    EXPECT_EQ(m_dir.Read("zelmora.cfg"), file);
}

}  // namespace
