#include "stimulation/digitalline.h"

#include "common/configured.h"
#include "common/tempdir.h"
#include "core/config.h"
#include "core/errors.h"
#include "platform/ports.h"

#include <gtest/gtest.h>

using namespace zel::stimulation;
using zel::testing::TempDir;

namespace {

struct LineCase {
    const char* name;
    const char* keys;  // the [SPOT] lines of the file
    int type;
    unsigned port, mask;
    bool hasOps;
    const char* report;  // code reported, or empty
};

class DigitalLines : public zel::testing::ConfiguredTest,
                     public ::testing::WithParamInterface<LineCase> {
protected:
    void SetUp() override {
        ConfiguredTest::SetUp();
        zel::platform::ResetPorts();
    }
    void TearDown() override {
        zel::platform::ResetPorts();
        ConfiguredTest::TearDown();
    }
};

TEST_P(DigitalLines, AddressMaskAndReports) {
    const LineCase& c = GetParam();
    m_dir.Write("zelmora.cfg", std::string("[SPOT]\n") + c.keys);
    DigitalLine l = CreateDigitalLine(m_dir.File("zelmora.cfg"), "SPOT", "0");
    EXPECT_EQ(l.type, c.type);
    std::vector<std::string> codes;
    for (const auto& r : m_reports.Reports()) codes.push_back(r.code);
    if (*c.report) {
        EXPECT_EQ(codes, std::vector<std::string>{c.report});
        EXPECT_EQ(m_reports.Reports()[0].severity, 8);
    } else {
        EXPECT_TRUE(codes.empty());
    }
    if (!c.hasOps) {
        EXPECT_EQ(l.read, nullptr);
        WriteDigitalLine(l, 0xff);
        EXPECT_EQ(ReadDigitalLine(l), 0);
        EXPECT_TRUE(zel::platform::PortLog().empty());
        return;
    }
    EXPECT_EQ(l.port, c.port);
    EXPECT_EQ(l.mask, c.mask);
    // Outputs at base + 13, inputs at base + 6 masked by the line's bit.
    WriteDigitalLine(l, 0x5a);
    zel::platform::SetSimulatedPort(c.port + 6, 0xff);
    EXPECT_EQ(ReadDigitalLine(l), c.mask & 0xffu);
    zel::platform::SetSimulatedPort(c.port + 6, static_cast<std::uint8_t>(~c.mask));
    EXPECT_EQ(ReadDigitalLine(l), 0);
    auto log = zel::platform::PortLog();
    ASSERT_GE(log.size(), 1u);
    EXPECT_TRUE(log[0].write);
    EXPECT_EQ(log[0].address, c.port + 13);
    EXPECT_EQ(log[0].value, 0x5a);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DigitalLines,
    ::testing::Values(
        LineCase{"PclLowBit", "linedev0=PCL\nlineadr0=300\nlinenum0=3\n", kLinePcl, 0x300, 0x08,
                 true, ""},
        LineCase{"PclLine7", "linedev0=pcl\nlineadr0=0x2A0\nlinenum0=7\n", kLinePcl, 0x2a0, 0x80,
                 true, ""},
        LineCase{"PclLine8NextByte", "linedev0=PCL\nlineadr0=300\nlinenum0=8\n", kLinePcl, 0x301,
                 0x01, true, ""},
        LineCase{"PclLine15", "linedev0=Pcl\nlineadr0=300\nlinenum0=15\n", kLinePcl, 0x301, 0x80,
                 true, ""},
        LineCase{"PclNoLineNumber", "linedev0=PCL\nlineadr0=220\n", kLinePcl, 0x220, 0x01, true,
                 ""},
        LineCase{"PclBlanksBeforeAddress", "linedev0=PCL\nlineadr0=  1f0\nlinenum0=1\n", kLinePcl,
                 0x1f0, 0x02, true, ""},
        LineCase{"PclLineBeyondBoard", "linedev0=PCL\nlineadr0=300\nlinenum0=40\n", kLinePcl, 0x301,
                 0, true, ""},
        LineCase{"PclNegativeLine", "linedev0=PCL\nlineadr0=300\nlinenum0=-1\n", kLinePcl, 0x300, 0,
                 true, ""},
        LineCase{"LptHasNoPort", "linedev0=LPT\nlineadr0=378\nlinenum0=0\n", kLineLpt, 0, 0, false,
                 ""},
        LineCase{"DomHasNoPort", "linedev0=dom\nlineadr0=0\n", kLineDom, 0, 0, false, ""},
        LineCase{"DeviceMissing", "lineadr0=300\n", kLineNone, 0, 0, false, "SYS.DIG.INV.000"},
        LineCase{"DeviceUnknown", "linedev0=ISA\nlineadr0=300\n", kLineNone, 0, 0, false,
                 "SYS.DIG.INV.001"},
        LineCase{"AddressMissing", "linedev0=PCL\nlinenum0=1\n", kLinePcl, 0, 0, false,
                 "SYS.DIG.ADR.000"},
        LineCase{"AddressNotHex", "linedev0=PCL\nlineadr0=g300\n", kLinePcl, 0, 0, false,
                 "SYS.DIG.ADR.000"},
        LineCase{"AddressBarePrefix", "linedev0=PCL\nlineadr0=0x\n", kLinePcl, 0, 0x01, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DigitalLineReports, MissingDeviceNamesTheKeyMessage) {
    TempDir dir;
    zel::core::SetConfigDirectory(dir.Path());
    zel::core::RecordingPresenter rec;
    zel::core::SetErrorPresenter(&rec);
    zel::core::ContinueSwitch() = 1;
    dir.Write("zelmora.cfg", "[SPOT]\nlinedev1=PCL\nlineadr1=300\n");
    DigitalLine l = CreateDigitalLine(dir.File("zelmora.cfg"), "SPOT", "0");  // keys of line 0
    zel::core::SetErrorPresenter(nullptr);
    zel::core::ContinueSwitch() = 0;
    zel::core::SetConfigDirectory("/etc/zelmora");
    ASSERT_EQ(rec.Reports().size(), 2u);
    EXPECT_EQ(rec.Reports()[0].messageId, 62u);
    EXPECT_EQ(rec.Reports()[0].code, "SYS.DIG.INV.000");
    EXPECT_EQ(rec.Reports()[1].messageId, 64u);
    EXPECT_EQ(l.write, nullptr);
}

struct HexCase {
    const char* text;
    bool ok;
    unsigned value;
};

class DigitalLineHex : public ::testing::TestWithParam<HexCase> {};

TEST_P(DigitalLineHex, ReadsLikeScanfX) {
    unsigned v = 12345;
    EXPECT_EQ(ScanHex(GetParam().text, v), GetParam().ok);
    if (GetParam().ok) {
        EXPECT_EQ(v, GetParam().value);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DigitalLineHex,
                         ::testing::Values(HexCase{"300", true, 0x300},
                                           HexCase{"0X3fF", true, 0x3ff},
                                           HexCase{"2a0h", true, 0x2a0}, HexCase{" 10", true, 0x10},
                                           HexCase{"0x", true, 0}, HexCase{"zzz", false, 0},
                                           HexCase{"", false, 0}, HexCase{"-1", false, 0}));

}  // namespace
