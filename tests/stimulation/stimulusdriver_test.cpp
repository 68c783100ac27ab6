#include "stimulation/stimulusdriver.h"

#include "common/tempdir.h"
#include "core/config.h"
#include "core/errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace zel::stimulation;
using zel::testing::TempDir;

namespace {

struct DriverCase {
    const char* stimulus;
    StimulusOptions options;
    int frames;
    const char* log;  // what the recording plug-in saw
};

class StimulusDriverCalls : public ::testing::TestWithParam<DriverCase> {
protected:
    void SetUp() override {
        zel::core::SetConfigDirectory(m_dir.Path());
        zel::core::SetErrorPresenter(&m_rec);
        m_dir.Write("zelmora.cfg",
                    "[DEVICEDLL]\ndir=" + zel::testing::BinaryDir() + "/plugins/testing\n");
        ::setenv("ZEL_RECORDER_LOG", m_dir.File("log").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("ZEL_RECORDER_LOG");
        zel::core::SetErrorPresenter(nullptr);
        zel::core::SetConfigDirectory("/etc/zelmora");
    }
    TempDir m_dir;
    zel::core::RecordingPresenter m_rec;
};

TEST_P(StimulusDriverCalls, CallsTheExaminationsWould) {
    auto kind = ParseStimulusKind(GetParam().stimulus);
    ASSERT_TRUE(kind.has_value());
    auto dev = CreateStimulatorDevice("RECORDER");
    StimulusDriver d(*dev, *kind, GetParam().options);
    d.Start();
    for (int f = 0; f < GetParam().frames; ++f) d.OnFrame(f, f);
    d.Stop();
    DestroyStimulatorDevice(std::move(dev));
    EXPECT_EQ(m_dir.Read("log"), GetParam().log);
    if (*kind != StimulusKind::Chair) {
        // The recorder tops on every third readtop.
        EXPECT_EQ(d.Tops(), (std::vector<int>{2}));
    } else {
        EXPECT_EQ(d.ChairReadings(), (std::vector<std::int32_t>{1000, 1001, 1002}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stimuli, StimulusDriverCalls,
    ::testing::Values(
        DriverCase{
            "calib",
            {2.0f, 30.0f, kSine, false, 50},
            3,
            "initdevice 0 0 0 0\ninitcalib 200 50 1500 0\ncalib\nreadtop\ncalib\nreadtop\ncalib\n"
            "readtop\nfinitcalib 0 0\nfinitdevice 0 0\n"},
        DriverCase{
            "pursuit",
            {2.5f, 30.0f, kSine, false, 50},
            3,
            "initdevice 0 0 0 0\ninitpursuit 250 3000 2 0\npursuit\nreadtop\npursuit\nreadtop\n"
            "pursuit\nreadtop\nfinitpursuit 0 0\nfinitdevice 0 0\n"},
        DriverCase{"saccade",
                   {0.04f, 20.0f, kSine, true, 50},
                   3,
                   "initdevice 0 0 0 0\ninitsaccade 0 0 0 1\nsaccade -10 10 0 0\nreadtop\nsaccade "
                   "10 -10 0 0\n"
                   "readtop\nsaccade -10 10 0 0\nreadtop\nfinitsaccade 0 0\nfinitdevice 0 0\n"},
        DriverCase{"chair",
                   {},
                   3,
                   "initdevice 0 0 0 0\nfixationoff\nreadval\nreadval\nreadval\nfinitdevice 0 0\n"},
        // Amplitudes and periods that are not numbers or beyond 32 bits travel as 0, and the
        // saccade steps every field.
        DriverCase{
            "saccade",
            {std::nanf(""), -1e30f, kSine, false, 50},
            3,
            "initdevice 0 0 0 0\ninitsaccade 0 0 0 0\nsaccade 0 0 0 0\nreadtop\nsaccade "
            "0 0 0 0\nreadtop\nsaccade 0 0 0 0\nreadtop\nfinitsaccade 0 0\nfinitdevice 0 0\n"},
        DriverCase{
            "saccade",
            {1e30f, std::nanf(""), kSine, false, 50},
            3,
            "initdevice 0 0 0 0\ninitsaccade 0 0 0 0\nsaccade 0 0 0 0\nreadtop\nsaccade "
            "0 0 0 0\nreadtop\nsaccade 0 0 0 0\nreadtop\nfinitsaccade 0 0\nfinitdevice 0 0\n"},
        DriverCase{"calib",
                   {std::nanf(""), -1e30f, kSine, false, 50},
                   3,
                   "initdevice 0 0 0 0\ninitcalib 0 50 0 0\ncalib\nreadtop\ncalib\nreadtop\ncalib\n"
                   "readtop\nfinitcalib 0 0\nfinitdevice 0 0\n"}));

TEST(StimulusNames, RoundTripAndUnknown) {
    for (const char* n : {"calib", "saccade", "pursuit", "chair"})
        EXPECT_STREQ(StimulusName(*ParseStimulusKind(n)), n);
    EXPECT_FALSE(ParseStimulusKind("opto").has_value());
}

}  // namespace
