// The spontaneous test's positions, measures, retained values and listing summaries.
#include "spontaneous/analysis.h"
#include "spontaneous/positions.h"
#include "spontaneous/retained.h"

#include "display/graph.h"
#include "examination/testlisting.h"
#include "examination/zonefile.h"
#include "spontaneous/fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zel;
using namespace zel::spontaneous;
using zel::examination::SpontaneousBlock;
using zel::spontaneous::testing::kFactor;

namespace {

class Positions : public examination::testing::ExaminationTest {};

TEST_F(Positions, TheListOffersSpontaneFirstThenTheConfiguredNamesWithoutLeadingBlanks) {
    m_dir.Write("zelposition.cfg", "[POSITION]\nlist=Assis, Couché dos,  Tête à droite *\n");
    EXPECT_EQ(ReadPositionList(),
              (std::vector<std::string>{"Spontané *", "Assis", "Couché dos", "Tête à droite *"}));
}

TEST_F(Positions, AnEmptyOrMissingFileOffersRien) {
    EXPECT_EQ(ReadPositionList(), (std::vector<std::string>{"Spontané *", "rien"}));
    m_dir.Write("zelposition.cfg", "[POSITION]\nlist=\n");
    EXPECT_EQ(ReadPositionList(), (std::vector<std::string>{"Spontané *", "rien"}));
}

TEST(PositionNames, ANameWithoutAStarStoresNoResults) {
    SpontaneousBlock b;
    SetPosition(b, "Assis");
    EXPECT_EQ(b.noResults, 1u);
    SetPosition(b, "Tête à droite *");
    EXPECT_EQ(b.noResults, 0u);
    EXPECT_EQ(PositionOf(b), "Tête à droite *");
}

TEST(PositionNames, TheCurrentNameSelectsTheEntryBeginningWithItSecondEntryFirst) {
    const std::vector<std::string> list{"Spontané *", "Assis", "Couché dos", "Spontané"};
    EXPECT_EQ(FindPositionEntry(list, "couché"), 2);
    // "Spontané" is searched from the second entry on: the fourth comes before the first.
    EXPECT_EQ(FindPositionEntry(list, "Spontané"), 3);
    EXPECT_EQ(FindPositionEntry(list, "Spontané *"), 0);
    EXPECT_EQ(FindPositionEntry(list, "Debout"), -1);
}

TEST_F(Positions, DefaultsOfANewTest) {
    m_dir.Write("zelmora.cfg",
                "[SPONTANEOUS]\ndefault_calibration=DEVICE_2\ndefault_position=Couché dos\n");
    examination::SpontaneousTest t(m_where);
    ApplySpontaneousDefaults(t);
    EXPECT_EQ(t.calibrationDevice, 3);
    EXPECT_EQ(PositionOf(t.block), "Couché dos");
    EXPECT_EQ(t.block.noResults, 1u);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(Positions, AMissingDefaultPositionIsReportedAndTheTestStartsInSpontane) {
    m_dir.Write("zelmora.cfg", "[SPONTANEOUS]\ndefault_calibration=usb\n");
    examination::SpontaneousTest t(m_where);
    t.calibrationDevice = 2;
    ApplySpontaneousDefaults(t);
    EXPECT_EQ(Reports(), (std::vector<std::string>{"SPO.DEF.POS.000"}));
    EXPECT_EQ(PositionOf(t.block), "Spontané *");
    EXPECT_EQ(t.block.noResults, 0u);
    EXPECT_EQ(t.calibrationDevice, 2);  // any other value keeps the device
}

using Results = spontaneous::testing::SpontaneousTest;

TEST_F(Results, AFreshTestOpensWithNothingCountedUntilAZoneIsDragged) {
    const char s = SaveSignal(Nystagmus(10), "Spontané *");
    auto r = Open(s);
    EXPECT_GT(r->beats.count, 0);
    EXPECT_EQ(r->zones.count, 0);
    EXPECT_EQ(r->right.count, 0);
    EXPECT_EQ(r->left.count, 0);
    EXPECT_EQ(r->right.velocity, 0.0f);
    EXPECT_EQ(SpontaneousSummary(*r->Test()), "[Spontané *] [Pas calculé]");

    // A zone over the ten whole teeth (each 23 samples from sample 13).
    results::DropZone(r->zones, 10, 13 + 10 * 23 + 2);
    results::ApplyZones(r->beats, r->zones);
    ComputeSpontaneousResults(*r);
    EXPECT_EQ(r->right.count, 10);
    EXPECT_EQ(r->left.count, 0);
    EXPECT_NEAR(r->right.velocity, 2.0f * 50 * kFactor, 1e-4);
    EXPECT_NEAR(r->right.amplitude, 40 * kFactor, 0.2);
    // A beat every 23 samples: 30 × 50 / 23 beats per 30 seconds.
    EXPECT_NEAR(r->right.frequency, 30.0 * 50 / 23, 0.01);
}

TEST_F(Results, FourCountedBeatsGiveFrequencyZeroButAmplitudeAndVelocity) {
    const char s = SaveSignal(Nystagmus(10, false), "Couché dos *");
    auto r = Open(s);
    results::DropZone(r->zones, 10, 13 + 4 * 23 + 2);
    results::ApplyZones(r->beats, r->zones);
    ComputeSpontaneousResults(*r);
    EXPECT_EQ(r->left.count, 4);
    EXPECT_EQ(r->left.frequency, 0.0f);
    EXPECT_NEAR(r->left.velocity, -2.0f * 50 * kFactor, 1e-4);
    EXPECT_GT(r->left.amplitude, 0.0f);
    EXPECT_EQ(r->right.count, 0);
}

TEST(Measures, ASlopeOfZeroCountsInBothDirectionsRejectedAndExcludedInNeither) {
    nystagmus::NystagmusList beats;
    nystagmus::InsertBeat(beats, nystagmus::kInZone, 0.0f, 0, 100, 10, 100);
    nystagmus::InsertBeat(beats, nystagmus::kInZone, 1.0f, 20, 100, 30, 110);
    nystagmus::InsertBeat(beats, nystagmus::kInZone, -1.0f, 40, 110, 50, 100);
    nystagmus::InsertBeat(beats, nystagmus::kInZone | nystagmus::kRejected, 3.0f, 60, 0, 70, 30);
    nystagmus::InsertBeat(beats, nystagmus::kInZone | nystagmus::kExcluded, -3.0f, 80, 30, 90, 0);
    nystagmus::InsertBeat(beats, 0, 5.0f, 100, 0, 110, 50);
    const DirectionResult right = MeasureDirection(beats, 1.0f, Direction::Right);
    const DirectionResult left = MeasureDirection(beats, 1.0f, Direction::Left);
    EXPECT_EQ(right.count, 2);
    EXPECT_FLOAT_EQ(right.velocity, 0.5f * 50);
    EXPECT_FLOAT_EQ(right.amplitude, 5.0f);
    EXPECT_EQ(left.count, 2);
    EXPECT_FLOAT_EQ(left.velocity, -0.5f * 50);
    EXPECT_EQ(MeasureDirection(nystagmus::NystagmusList{}, 1.0f, Direction::Left).count, 0);
}

TEST_F(Results, GaucheThenAccepterStoresTheNegativeVelocityAndTheListingShowsIt) {
    const char s = SaveSignal(Nystagmus(10, false), "Tête à droite *");
    auto r = Open(s);
    results::DropZone(r->zones, 0, 400);
    results::ApplyZones(r->beats, r->zones);
    ComputeSpontaneousResults(*r);
    ASSERT_GE(r->left.count, 10);

    const RetainedFields f = DirectionFields(r->left, r->Test()->block);
    EXPECT_EQ(r->Test()->block.beatCount, r->left.count);
    EXPECT_EQ(f.velocity, display::FormatFixed(r->left.velocity, 2));
    EXPECT_EQ(AcceptRetained(*r->Test(), f), AcceptResult::Stored);

    auto again = Find(s);
    EXPECT_EQ(again->block.resultState, 1u);
    EXPECT_LT(again->block.velocity, 0.0f);
    EXPECT_NEAR(again->block.velocity, r->left.velocity, 0.005);
    EXPECT_EQ(again->block.beatCount, r->left.count);
    const auto listed =
        examination::ListTestsForDisplay(examination::TestType::Spontaneous, m_where);
    ASSERT_EQ(listed.size(), 1u);
    const std::string summary =
        "[Tête à droite *] [A: " + display::FormatFixed(again->block.amplitude, 1) +
        "] [F: " + display::FormatFixed(again->block.frequency, 1) +
        "] [V: " + display::FormatFixed(again->block.velocity, 1) + "]";
    EXPECT_EQ(SpontaneousSummary(*again), summary);
    EXPECT_NE(listed[0].text.find(summary), std::string::npos) << listed[0].text;
}

TEST_F(Results, TypedValuesAreStoredAndTextThatIsNoNumberStoresNothing) {
    const char s = SaveSignal(Nystagmus(3), "Spontané *");
    auto t = Find(s);
    EXPECT_EQ(AcceptRetained(*t, {"1.5", "abc", "3"}), AcceptResult::NotANumber);
    EXPECT_EQ(Find(s)->block.resultState, 0u);
    EXPECT_EQ(AcceptRetained(*t, {"1.5", "-7.25", "12.000000000000000999"}), AcceptResult::Stored);
    auto again = Find(s);
    EXPECT_FLOAT_EQ(again->block.amplitude, 1.5f);
    EXPECT_FLOAT_EQ(again->block.velocity, -7.25f);
    EXPECT_FLOAT_EQ(again->block.frequency, 12.0f);  // the first 18 characters
}

TEST_F(Results, AStoreForATestWhoseEntryWasNeverFoundIsRefusedAndTheFileUntouched) {
    const char s = SaveSignal(Nystagmus(3), "Spontané *");
    const std::string before = Bytes(".SPO");
    auto t = Find(s);
    t->entryOffset = -1;
    EXPECT_EQ(AcceptRetained(*t, {"1", "2", "3"}), AcceptResult::NotWritten);
    EXPECT_EQ(Bytes(".SPO"), before);
    EXPECT_NE(std::find(Reports().begin(), Reports().end(), "SYS.TST.WRI.000"), Reports().end());
    EXPECT_EQ(t->block.resultState, 0u);
}

TEST_F(Results, APositionWithoutAStarShowsOnlyItsNameWhateverIsStored) {
    const char s = SaveSignal(Nystagmus(3), "Assis");
    auto t = Find(s);
    ASSERT_EQ(AcceptRetained(*t, {"1", "2", "3"}), AcceptResult::Stored);
    EXPECT_EQ(SpontaneousSummary(*Find(s)), "[Assis] ");
}

TEST_F(Results, ClosingAndReopeningALeftVerticalResultSetKeepsItsZones) {
    const auto signal = Nystagmus(10);
    const char s = SaveSignal(signal, "Spontané *", examination::kLeftEye | examination::kVertical);
    auto r = Open(s);
    // The window shows it at 200 %: the zones are kept at that scale.
    examination::RescaleZones(r->zones, 2000);
    results::DropZone(r->zones, 100, 400);
    ASSERT_TRUE(results::SaveResultZones(*r));
    EXPECT_TRUE(Exists(".NV" + std::string(1, s)));
    EXPECT_FALSE(Exists(".NZ" + std::string(1, s)));
    auto reopened = Open(s);
    ASSERT_EQ(reopened->zones.count, 1);
    EXPECT_EQ(reopened->zones.scale, 1000);
    EXPECT_EQ(reopened->zones.start[0], 50);
    EXPECT_EQ(reopened->zones.end[0], 200);
}

TEST_F(Results, DoublingTheResolutionDoublesAmplitudesAndVelocities) {
    const char s = SaveSignal(Nystagmus(10), "Spontané *");
    auto r = Open(s);
    r->factor = 0.40f / 4.0f;
    results::DropZone(r->zones, 0, 400);
    results::ApplyZones(r->beats, r->zones);
    ComputeSpontaneousResults(*r);
    const DirectionResult before = r->right;
    ASSERT_TRUE(results::ParseResolution("0.80", r->factor));
    ComputeSpontaneousResults(*r);
    EXPECT_FLOAT_EQ(r->right.velocity, 2 * before.velocity);
    EXPECT_FLOAT_EQ(r->right.amplitude, 2 * before.amplitude);
    EXPECT_FLOAT_EQ(r->right.frequency, before.frequency);
    EXPECT_EQ(r->right.count, before.count);
}

}  // namespace
