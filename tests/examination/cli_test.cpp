// zelmora-cli on stored tests, run as a user would.
#include "fixture.h"

#include "common/runprogram.h"
#include "examination/eventfile.h"
#include "examination/zonefile.h"
#include "nystagmus/signals.h"
#include "patients/database.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zel::examination {
namespace {

using testing::ExaminationTest;
using testing::kUnique;

std::vector<std::string> Lines(const std::string& out) {
    std::vector<std::string> v;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

class StoredTestCli : public ExaminationTest {
protected:
    void SetUp() override {
        ExaminationTest::SetUp();
        ASSERT_EQ(testing::AddTestPatient(m_dir.File("p.bdm")), patients::FileStatus::Ok);
    }

    zel::testing::ProgramResult Cli(const std::string& args) {
        return zel::testing::RunCli("--config-dir '" + m_dir.Path() + "' " + args);
    }
    std::string Test(const char* type, const char* suffix) const {
        return std::string(" --db '") + m_dir.File("p.bdm") + "' --patient " + kUnique +
               " --type " + type + " --suffix " + suffix;
    }

    // A spontaneous test of six nystagmus beats with a zone file over the first three.
    void SaveNystagmus() {
        m_saw = nystagmus::testing::SawTooth(nystagmus::testing::RiseByTwo(), 6, 20);
        SpontaneousTest d(m_where);
        SetFieldText(d.block.position, sizeof d.block.position, "Spontané *");
        d.header.sampleCount = static_cast<std::uint32_t>(m_saw.size());
        d.header.signalFlags = kRightEye | kHorizontal;
        d.header.factorRightH = 0.05f;
        ASSERT_EQ(SaveTest(
                      d, {m_saw.data(), m_saw.data(), nullptr, nullptr, m_saw.size()},
                      [](const TestDescriptor& t) {
                          ZoneList z;
                          AddZone(z, 30, 85);
                          return WriteZoneFile(z, t.location, ".NZ", t.header.SuffixChar());
                      },
                      1000),
                  TestFileStatus::Ok);
    }

    std::vector<std::int16_t> m_saw;
};

TEST_F(StoredTestCli, TestsListGivesTheHeaderAndBlockOfEachTest) {
    CaloricTest cal(m_where);
    cal.block.irrigation = kLeftCold;
    cal.block.temperature = 30;
    ASSERT_EQ(Save(cal, 100), TestFileStatus::Ok);
    SaveNystagmus();

    auto r = Cli("tests list --db '" + m_dir.File("p.bdm") + "' --patient " + kUnique);
    ASSERT_EQ(r.status, 0);
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(R"("type":"cal","suffix":"0","offset":0,"samples":100)"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(
        lines[0].find(
            R"("description":"Droit Horiz   Lun 12 Mar 2001   [Gauche Froid]  [30°]  [Eau] )"),
        std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find(R"("block":{"irrigator":0,"sequence":"","temperature":30,)"
                            R"("irrigation":6})"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find(R"("type":"spo")"), std::string::npos);
    EXPECT_NE(lines[1].find(R"("position":"Spontané *")"), std::string::npos) << lines[1];

    r = Cli("tests list --type spo --db '" + m_dir.File("p.bdm") + "' --patient " + kUnique);
    EXPECT_EQ(Lines(r.out).size(), 1u);
}

struct RefusalCase {
    const char* name;
    std::string args;
    int status;
};

class StoredTestRefusals : public StoredTestCli,
                           public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(StoredTestRefusals, ExitWithTheirStatus) {
    SaveNystagmus();
    std::string args = GetParam().args;
    for (std::size_t at; (at = args.find("DB")) != std::string::npos;)
        args.replace(at, 2, "'" + m_dir.File("p.bdm") + "'");
    EXPECT_EQ(Cli(args).status, GetParam().status) << args;
}

INSTANTIATE_TEST_SUITE_P(
    Options, StoredTestRefusals,
    ::testing::Values(
        RefusalCase{"BadUniqueName", "tests list --db DB --patient ../../etc", 2},
        RefusalCase{"UnknownType", "tests list --db DB --patient KQWMRTZBALXHPEN --type xyz", 2},
        RefusalCase{"UnknownPatient", "tests list --db DB --patient AAAAAAAAAAAAAAA", 4},
        RefusalCase{"MissingDatabase",
                    "tests list --db /nonexistent/p.bdm --patient "
                    "KQWMRTZBALXHPEN",
                    1},
        RefusalCase{"NoSuchTest",
                    "trace export --db DB --patient KQWMRTZBALXHPEN --type spo --suffix 4", 4},
        RefusalCase{"BadSuffix",
                    "trace export --db DB --patient KQWMRTZBALXHPEN --type spo --suffix /", 2},
        RefusalCase{"BadFormat",
                    "trace export --db DB --patient KQWMRTZBALXHPEN --type spo --suffix 0 "
                    "--format xml",
                    2},
        RefusalCase{"SignalNotRecorded",
                    "detect --db DB --patient KQWMRTZBALXHPEN --type spo --suffix 0 --signal lv",
                    2},
        RefusalCase{"BothInputs",
                    "detect --input x.csv --db DB --patient KQWMRTZBALXHPEN --type spo "
                    "--suffix 0",
                    2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoredTestCli, ALockedHeaderFileExitsWithThree) {
    SaveNystagmus();
    patients::LockedFile other;
    ASSERT_EQ(other.Open(m_dir.File(Name(".SPO"))), patients::FileStatus::Ok);
    EXPECT_EQ(Cli("tests list --db '" + m_dir.File("p.bdm") + "' --patient " + kUnique).status, 3);
}

TEST_F(StoredTestCli, TraceExportGivesTheSamplesEventsZonesAndChairCurve) {
    PendularTest d(m_where);
    ASSERT_EQ(Save(d, 5, kRightEye | kHorizontal, 1000,
                   [](const TestDescriptor& t) {
                       EventList events;
                       events.AddEvent(1, kEventFixationOn, 0);
                       events.AddEvent(5, kEventPendularEnd, 0);
                       std::vector<std::int16_t> chair = {0, 0, 70, 71, 72};
                       ZoneList z = WholeRecordingZones(300);
                       return WritePendularEventFile(
                                  events, chair, 5,
                                  TestFilePath(t, FileKind::Events, t.header.SuffixChar())) &&
                              WriteZoneFile(z, t.location, ".RZ", t.header.SuffixChar());
                   }),
              TestFileStatus::Ok);
    auto r = Cli("trace export" + Test("rot", "0"));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "sample,right_h,right_v,chair\n"
              "0,1000,2000,70\n1,1001,2001,70\n2,1002,2002,70\n3,1003,2003,71\n4,1004,2004,72\n"
              "# event,1,108,0\n# event,5,110,0\n# zone,right_h,0,300\n");

    r = Cli("trace export --format json" + Test("rot", "0"));
    ASSERT_EQ(r.status, 0);
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2u + 1u + 5u);
    EXPECT_EQ(lines[0], R"({"event":108,"position":1,"value":0})");
    EXPECT_EQ(lines[2], R"({"zone":"right_h","start":0,"end":300})");
    EXPECT_EQ(lines[7], R"({"sample":4,"right_h":1004,"right_v":2004,"chair":72})");
}

TEST_F(StoredTestCli, DetectReadsTheStoredSignalWithItsZonesAndFactor) {
    SaveNystagmus();
    std::string csv = "position\n";
    for (std::int16_t v : m_saw) csv += std::to_string(v) + "\n";
    m_dir.Write("saw.csv", csv);
    m_dir.Write("zones.csv", "30,85\n");
    const auto fromFile = Cli("detect --input '" + m_dir.File("saw.csv") + "' --zones '" +
                              m_dir.File("zones.csv") + "'");
    const auto stored = Cli("detect" + Test("spo", "0"));
    ASSERT_EQ(stored.status, 0);
    EXPECT_EQ(stored.out, fromFile.out);
    EXPECT_EQ(Lines(stored.out).size(), 6u);

    const auto measured = Cli("detect --measure 0,200" + Test("spo", "0"));
    ASSERT_EQ(measured.status, 0);
    EXPECT_NE(measured.out.find(R"("factor":0.0500000007)"), std::string::npos) << measured.out;

    // A trace cut short reads zeros for what is missing, and the analysis still runs.
    m_dir.Write(Name(".ND0"), Bytes(".ND0").substr(0, 2 * 60));
    const auto cut = Cli("detect" + Test("spo", "0"));
    ASSERT_EQ(cut.status, 0);
    EXPECT_LT(Lines(cut.out).size(), 6u);
}

TEST_F(StoredTestCli, PrintTestPrintsTheStoredTraceWithItsDescription) {
    SaveNystagmus();
    const std::string pdf = m_dir.File("t.pdf");
    auto r = zel::testing::RunCommand("QT_QPA_PLATFORM=offscreen '" + zel::testing::BinaryDir() +
                                      "/bin/zelmora-cli' --config-dir '" + m_dir.Path() +
                                      "' print-test --pdf '" + pdf + "'" + Test("spo", "0") +
                                      " 2>/dev/null");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\"samples\":" + std::to_string(m_saw.size())), std::string::npos);
    if (zel::testing::RunCommand("command -v pdftotext >/dev/null && echo y").out != "y\n")
        GTEST_SKIP() << "poppler-utils missing";
    const std::string text = zel::testing::RunCommand("pdftotext '" + pdf + "' - 2>/dev/null").out;
    EXPECT_NE(text.find("Résultats spontané - Tracé"), std::string::npos) << text;
    EXPECT_NE(text.find("[Spontané *] [Pas calculé]"), std::string::npos) << text;
}

}  // namespace
}  // namespace zel::examination
