// The pursuit recorded through the life cycle on a stimulator that logs its calls: the
// plug-in's calls in their order with their arguments, the tops and the measured period.
#include "pursuit/hooks.h"

#include "common/tempdir.h"
#include "examination/fixture.h"
#include "examination/headlesshost.h"
#include "video/acquisition.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace zel::pursuit {
namespace {

class PursuitRecording : public examination::testing::ExaminationTest {
protected:
    void SetUp() override {
        ExaminationTest::SetUp();
        m_dir.Write("zelmora.cfg",
                    "[SYSTEM]\nsizebufferinpoint=60\nglasses=on\n[GRABBER]\n"
                    "pacing=fast\nfastsleep=0\n[SPOT]\nglasses=off\n[DEVICEDLL]\n"
                    "dir=" +
                        zel::testing::BinaryDir() +
                        "/plugins/testing\n[PURSUIT]\ndevice=RECORDER\n");
        m_dir.Write("zeldevice.cfg", "[RECORDER]\ntoponwichside=Left\n");
        ::setenv("ZEL_RECORDER_LOG", m_dir.File("calls.log").c_str(), 1);
        ::unsetenv("ZEL_RECORDER_READTOP");  // a top on every third call
        examination::testing::RecordingStateUp();
    }
    void TearDown() override {
        examination::testing::RecordingStateDown();
        ::unsetenv("ZEL_RECORDER_LOG");
        ExaminationTest::TearDown();
    }
    std::vector<std::string> Calls() const {
        std::vector<std::string> v;
        std::istringstream in(m_dir.Read("calls.log"));
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
    examination::testing::HeadlessHost m_host;
};

TEST_F(PursuitRecording, TheStimulatorIsDrivenFieldByFieldAndTheTopsGiveThePeriod) {
    const PursuitHooks hooks;
    auto d = examination::NewTest(hooks, examination::MenuSelection{}, m_where);
    d->header.signalFlags = examination::kRightEye | examination::kHorizontal;
    d->header.factorRightH = 0.02f;
    examination::ExaminationRun run(hooks, std::move(d));
    run.Start(m_host);
    run.Record();
    ASSERT_TRUE(m_host.WaitCommand());
    ASSERT_EQ(run.StopAndSave(m_host, examination::testing::kMonday12March2001Noon),
              examination::TestFileStatus::Ok);
    const auto calls = Calls();
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ(calls[0], "initdevice 0 0 0 0");
    EXPECT_EQ(calls[1], "initpursuit 250 3200 2 0");
    EXPECT_EQ(calls[calls.size() - 2], "finitpursuit 0 0");
    EXPECT_EQ(calls.back(), "finitdevice 0 0");
    // Every field the top is read, then the target moves on.
    for (std::size_t i = 2; i + 2 < calls.size(); ++i)
        EXPECT_EQ(calls[i], (i % 2 == 0) ? "readtop" : "pursuit") << i;

    const auto saved = examination::ListTests(examination::TestType::Pursuit, m_where);
    ASSERT_EQ(saved.size(), 1u);
    const auto& t = static_cast<const examination::PursuitTest&>(*saved[0]);
    EXPECT_EQ(t.block.topSide, 1u);  // "Left"
    // A top every third field: 0.06 s; the first top at a stored sample within three fields.
    EXPECT_FLOAT_EQ(t.block.measuredPeriod, 3.0f / 50.0f);
    EXPECT_LE(t.block.firstTop, 3);
    EXPECT_FLOAT_EQ(t.block.period, 2.5f);
    EXPECT_EQ(Bytes(".PZ0").size(), 8u);  // one zone over the whole recording
    EXPECT_TRUE(Reports().empty()) << (Reports().empty() ? "" : Reports()[0]);
}

}  // namespace
}  // namespace zel::pursuit
