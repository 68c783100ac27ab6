// One examination recorded without windows through the life cycle: start in its order, record,
// the stop the acquisition posts at its limit, stop and save; and a stop before the record.
#include "fixture.h"
#include "headlesshost.h"

#include "common/acquisitionrun.h"
#include "core/appstate.h"
#include "core/commandids.h"
#include "examination/lifecycle.h"
#include "examination/zonefile.h"
#include "video/acquisition.h"
#include "video/grabber.h"
#include "video/sources.h"

namespace zel::examination {
namespace {

using testing::HeadlessHost;

class RecordingRun : public testing::ExaminationTest {
protected:
    void SetUp() override {
        ExaminationTest::SetUp();
        m_dir.Write("zelmora.cfg",
                    "[SYSTEM]\nsizebufferinpoint=120\nglasses=on\n[GRABBER]\npacing=fast\n"
                    "fastsleep=0\n[SPOT]\nglasses=off\n");
        testing::RecordingStateUp();
    }
    void TearDown() override {
        testing::RecordingStateDown();
        ExaminationTest::TearDown();
    }
    std::unique_ptr<ExaminationRun> Run(const ExaminationHooks& hooks, std::uint32_t flags) {
        auto d = hooks.CreateDescriptor(m_where);
        d->header.signalFlags = flags;
        return std::make_unique<ExaminationRun>(hooks, std::move(d));
    }
    HeadlessHost m_host;
};

TEST_F(RecordingRun, RecordsToTheLimitAndSavesInOrder) {
    CommonHooks hooks(TestType::Spontaneous);
    auto run = Run(hooks, kRightEye | kHorizontal);
    run->Start(m_host);
    EXPECT_TRUE(core::TestFlag(core::RecordingInProgress | core::AcquisitionRunning));
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"hide", "toolbar 120"}));
    EXPECT_EQ(m_host.buttons,
              (std::vector<std::uint32_t>{0, core::kCmdSpontaneousRecord, core::kCmdSpontaneousStop,
                                          0, core::kCmdSpontaneousRejectUp, 0,
                                          core::kCmdSpontaneousNoteMark}));
    EXPECT_EQ(run->Descriptor().commands.stop, core::kCmdSpontaneousStop);
    run->Record();
    // The acquisition posts the stop command once its buffer is full.
    ASSERT_TRUE(m_host.WaitCommand());
    EXPECT_EQ(m_host.commands[0], core::kCmdSpontaneousStop);
    EXPECT_EQ(run->StopAndSave(m_host, testing::kMonday12March2001Noon), TestFileStatus::Ok);
    EXPECT_TRUE(run->Saved());
    EXPECT_FALSE(core::AnyFlag(core::RecordingInProgress | core::AcquisitionRunning));
    EXPECT_EQ(m_host.calls.back(), "destroy");
    auto listed = ListTests(TestType::Spontaneous, m_where);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]->header.sampleCount, 119u);
    EXPECT_EQ(listed[0]->header.SuffixChar(), '0');
    EXPECT_EQ(Bytes(".ND0").size(), 4u * 119);
    // The spontaneous test writes neither events nor zones at the end of its recording.
    EXPECT_FALSE(Exists(".NE0"));
    EXPECT_FALSE(Exists(".NZ0"));
    EXPECT_TRUE(Reports().empty()) << (Reports().empty() ? "" : Reports()[0]);
}

TEST_F(RecordingRun, AStopBeforeTheRecordSavesNothing) {
    CommonHooks hooks(TestType::Spontaneous);
    auto run = Run(hooks, kLeftEye | kVertical);
    run->Start(m_host);
    zel::testing::WaitFrames(3);
    EXPECT_EQ(run->StopAndSave(m_host), TestFileStatus::Ok);
    EXPECT_FALSE(run->Saved());
    EXPECT_TRUE(ListTests(TestType::Spontaneous, m_where).empty());
    EXPECT_FALSE(Exists(".NS"));
    EXPECT_FALSE(Exists(".SPO"));
}

// An examination that writes its zone files: one zone over the whole recording per signal.
class ZonesOnly : public CommonHooks {
public:
    ZonesOnly() : CommonHooks(TestType::Pursuit) {}
    // No stimulator in this test: the pursuit's per-field calls are not what it checks.
    void StartDevice(stimulation::StimulatorDevice&, TestDescriptor&) const override {}
    void StopDevice(stimulation::StimulatorDevice&, TestDescriptor&) const override {}
};

TEST_F(RecordingRun, WholeRecordingZonesFollowTheTrace) {
    ZonesOnly hooks;
    auto run = Run(hooks, kRightEye | kHorizontal);
    run->Start(m_host);
    run->Record();
    ASSERT_TRUE(m_host.WaitCommand());
    ASSERT_EQ(run->StopAndSave(m_host), TestFileStatus::Ok);
    ZoneList zones;
    ReadZoneFile(zones, m_where, ".PZ", '0');
    ASSERT_EQ(zones.count, 1);
    EXPECT_EQ(zones.start[0], 0);
    EXPECT_EQ(zones.end[0], 119);
    EXPECT_FALSE(Exists(".PE0"));
}

}  // namespace
}  // namespace zel::examination
