// Zones dragged with the mouse, beats drawn by hand and toggled, and the resolution.
#include "results/editing.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zel;
using namespace zel::results;

namespace {

TEST(Zones, AClickWithoutDragInsideAZoneRemovesItOutsideChangesNothing) {
    examination::ZoneList z;
    DropZone(z, 100, 300);
    DropZone(z, 500, 700);
    ASSERT_EQ(z.count, 2);
    DropZone(z, 400, 400);
    EXPECT_EQ(z.count, 2);
    DropZone(z, 200, 200);
    ASSERT_EQ(z.count, 1);
    EXPECT_EQ(z.start[0], 500);
}

TEST(Zones, ADragShorterThanTenSamplesAddsNothingAtAnyTimeZoom) {
    examination::ZoneList z;
    z.scale = 2000;  // the trace at 200 %: 19 display units are 9 samples
    DropZone(z, 100, 119);
    EXPECT_EQ(z.count, 0);
    DropZone(z, 100, 120);
    EXPECT_EQ(z.count, 1);
}

TEST(Zones, ApplyZonesAtTheWindowScale) {
    nystagmus::NystagmusList beats;
    nystagmus::AddBeat(beats, 0, 1.0f, 100, 0, 120, 20);
    nystagmus::AddBeat(beats, 0, 1.0f, 290, 0, 310, 20);
    examination::ZoneList z;
    z.scale = 500;
    DropZone(z, 40, 150);  // samples 80 to 300
    ApplyZones(beats, z);
    EXPECT_TRUE(beats.flags[0] & nystagmus::kInZone);
    EXPECT_FALSE(beats.flags[1] & nystagmus::kInZone);
}

class ManualBeats : public ::testing::Test {
protected:
    ManualBeats() : signal(200, 1000) {}
    std::vector<std::int16_t> signal;
    nystagmus::NystagmusList beats;
};

TEST_F(ManualBeats, ABeatNearTheTraceAndLongEnoughIsInsertedAsDrawnByHand) {
    EXPECT_EQ(AddManualBeat(beats, signal, {60, 1070}, {40, 1000}), ManualBeat::Added);
    ASSERT_EQ(beats.count, 1);
    EXPECT_EQ(beats.flags[0], nystagmus::kHandDrawn);
    EXPECT_EQ(beats.starts[0], 40);
    EXPECT_EQ(beats.ends[0], 60);
    EXPECT_FLOAT_EQ(beats.slopes[0], 3.5f);
}

TEST_F(ManualBeats, AShortBeatIsIgnoredAndOneOffTheTraceRefused) {
    // 15² + 18² = 549 < 576.
    EXPECT_EQ(AddManualBeat(beats, signal, {40, 1000}, {55, 1018}), ManualBeat::TooShort);
    EXPECT_EQ(AddManualBeat(beats, signal, {40, 1000}, {80, 1081}), ManualBeat::OffSignal);
    EXPECT_EQ(AddManualBeat(beats, signal, {40, 1000}, {80, 1080}), ManualBeat::Added);
    // Off the recording there is no trace to be near.
    EXPECT_EQ(AddManualBeat(beats, signal, {190, 1000}, {230, 1000}), ManualBeat::OffSignal);
    EXPECT_EQ(beats.count, 1);
}

TEST_F(ManualBeats, ControlClickDeletesAManualBeatRejectsAndRetainsADetectedOne) {
    nystagmus::AddBeat(beats, 0, 2.0f, 100, 1000, 120, 1040);
    AddManualBeat(beats, signal, {20, 1000}, {50, 1060});
    ASSERT_EQ(beats.count, 2);
    EXPECT_EQ(ToggleBeat(beats, {110, 1020}), 1);
    EXPECT_TRUE(beats.flags[1] & nystagmus::kRejected);
    EXPECT_EQ(ToggleBeat(beats, {110, 1020}), 1);
    EXPECT_FALSE(beats.flags[1] & nystagmus::kRejected);
    EXPECT_EQ(ToggleBeat(beats, {30, 1020}), 0);
    ASSERT_EQ(beats.count, 1);
    EXPECT_EQ(beats.starts[0], 100);
    EXPECT_EQ(ToggleBeat(beats, {150, 1020}), -1);
}

TEST(Resolution, ShownTimesFourAndReadBackDividedByFour) {
    EXPECT_EQ(FormatResolution(0.1f, false), "0.40");
    EXPECT_EQ(FormatResolution(0.1f, true), "0.400");
    float f = 0.02f;
    ASSERT_TRUE(ParseResolution("0.400", f));
    EXPECT_FLOAT_EQ(f, 0.1f);
    ASSERT_TRUE(ParseResolution(" 0.8", f));
    EXPECT_FLOAT_EQ(f, 0.2f);
}

TEST(Resolution, ATextThatIsNoUsableFactorLeavesTheFactor) {
    for (const char* text : {"", "abc", "0", "-0.4", "inf", "nan"}) {
        float f = 0.02f;
        EXPECT_FALSE(ParseResolution(text, f)) << text;
        EXPECT_FLOAT_EQ(f, 0.02f) << text;
    }
}

}  // namespace
