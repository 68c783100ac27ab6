// The saccade examination's part of the life cycle: the defaults of a new test and the factor
// that shows the target.
#include "saccade/hooks.h"

#include "common/configured.h"
#include "examination/testdescriptor.h"

#include <gtest/gtest.h>

namespace zel::saccade {
namespace {

class Defaults : public zel::testing::ConfiguredTest {};

TEST_F(Defaults, OrientationAndSequenceFromTheSection) {
    m_dir.Write("zelmora.cfg", "[SACCADE]\ndefault_orient=ver\ndefault_sequence=Alternee10\n");
    examination::SaccadeTest d;
    SaccadeHooks().ApplyDefaults(d);
    EXPECT_EQ(d.block.orientation, examination::kOrientVertical);
    EXPECT_EQ(examination::FieldText(d.block.sequence, sizeof d.block.sequence), "Alternee10");
    EXPECT_TRUE(m_reports.Reports().empty());
}

TEST_F(Defaults, AnotherOrientationWordLeavesItAndAMissingSequenceIsCritical) {
    m_dir.Write("zelmora.cfg", "[SACCADE]\ndefault_orient=VER\n");
    examination::SaccadeTest d;
    d.block.orientation = examination::kOrientVertical;
    SaccadeHooks().ApplyDefaults(d);
    EXPECT_EQ(d.block.orientation, examination::kOrientVertical);
    EXPECT_EQ(examination::FieldText(d.block.sequence, sizeof d.block.sequence), "touf");
    ASSERT_EQ(m_reports.Reports().size(), 1u);
    EXPECT_EQ(m_reports.Reports()[0].code, "SAC.DEF.EMP.000");
    EXPECT_EQ(m_reports.Reports()[0].severity, 8);
}

TEST(Factor, OfTheFirstRecordedSignalInItsOrder) {
    examination::TestHeader h;
    h.factorRightH = 1.0f;
    h.factorLeftH = 2.0f;
    h.factorRightV = 3.0f;
    h.factorLeftV = 4.0f;
    using namespace examination;
    h.signalFlags = kLeftEye | kRightEye | kVertical | kHorizontal;
    EXPECT_EQ(RecordedFactor(h), 1.0f);
    h.signalFlags = kLeftEye | kHorizontal | kVertical;
    EXPECT_EQ(RecordedFactor(h), 2.0f);
    h.signalFlags = kRightEye | kVertical;
    EXPECT_EQ(RecordedFactor(h), 3.0f);
    h.signalFlags = kLeftEye | kVertical;
    EXPECT_EQ(RecordedFactor(h), 4.0f);
}

}  // namespace
}  // namespace zel::saccade
