#include "patients/export.h"
#include "fixture.h"
#include "patients/patientfiles.h"
#include "platform/files.h"

#include <gmock/gmock.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace zel::patients;
using zel::patients::testing::DbFixture;
using zel::patients::testing::kNow;

namespace {

class Recorder : public ExportObserver {
public:
    void PatientExported(const std::string& line) override { lines.push_back(line); }
    void FileCopied(const std::string& from, const std::string& to, int index) override {
        copied.push_back(from + " -> " + to + " #" + std::to_string(index));
    }
    void CopyFailed(const std::string& from, const std::string&, bool first) override {
        failed.push_back(zel::platform::FileNameOf(from) + (first ? " 000" : " 001"));
    }
    std::vector<std::string> lines, copied, failed;
};

class PatientExport : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        Create("DUPONT", "Jean", kNow, Names({"AAAAAAAAAAAAAAA"}));
        m_p = Create("MARTIN", "Paul", kNow, Names({"PPPPPPPPPPPPPPP"}));
        m_dir.Write("PPPPPPPPPPPPPPP.CAL", "calibration");
        m_dir.Write("PPPPPPPPPPPPPPP.cmt", "comment");
        m_dir.Write("PPPPPPPPPPPPPPP.TAG", "tags");
        m_dir.Write("PPPPPPPPPPPPPPPX.CAL", "not his");  // another name that merely begins alike
        m_dir.Write("out/keep.txt", "");
        m_target = m_dir.File("out/export.bdm");
    }
    Patient m_p;
    std::string m_target;
};

TEST_F(PatientExport, MarksTheRecordAppendsItAndCopiesThePatientsFiles) {
    Recorder rec;
    ASSERT_EQ(ExportPatient(m_db, m_p.record.Unique(), m_target, rec, kNow + 10), FileStatus::Ok);
    Patient src;
    src.position = m_p.position;
    ASSERT_EQ(ReadRecord(m_db.path, src), FileStatus::Ok);
    EXPECT_EQ(src.record.state, 1u | 8u);
    EXPECT_EQ(src.record.modified, static_cast<std::uint32_t>(kNow + 10));
    const std::string exported = Bytes("out/export.bdm");
    ASSERT_EQ(exported.size(), 256u);
    EXPECT_EQ(exported, Bytes("patients.bdm").substr(256));
    EXPECT_THAT(rec.lines, ::testing::ElementsAre("MARTIN, Paul, PPPPPPPPPPPPPPP, 0"));
    EXPECT_EQ(Bytes("out/PPPPPPPPPPPPPPP.CAL"), "calibration");
    EXPECT_EQ(Bytes("out/PPPPPPPPPPPPPPP.cmt"), "comment");
    EXPECT_EQ(Bytes("out/PPPPPPPPPPPPPPP.TAG"), "tags");
    EXPECT_FALSE(zel::platform::FileExists(m_dir.File("out/PPPPPPPPPPPPPPPX.CAL")));
    EXPECT_EQ(rec.copied.size(), 3u);
    EXPECT_TRUE(rec.failed.empty());
    EXPECT_FALSE(zel::platform::FileExists(m_dir.File("out/export.bdt")));
}

TEST_F(PatientExport, SecondExportAppendsAgainAndReportsEveryExistingFile) {
    Recorder first, second;
    ASSERT_EQ(ExportPatient(m_db, m_p.record.Unique(), m_target, first, kNow), FileStatus::Ok);
    m_dir.Write("out/PPPPPPPPPPPPPPP.cmt", "changed at the destination");
    ASSERT_EQ(ExportPatient(m_db, m_p.record.Unique(), m_target, second, kNow), FileStatus::Ok);
    EXPECT_EQ(Bytes("out/export.bdm").size(), 512u);
    EXPECT_THAT(second.lines, ::testing::ElementsAre("MARTIN, Paul, PPPPPPPPPPPPPPP, 1"));
    EXPECT_THAT(second.failed,
                ::testing::ElementsAre("PPPPPPPPPPPPPPP.CAL 000", "PPPPPPPPPPPPPPP.TAG 001",
                                       "PPPPPPPPPPPPPPP.cmt 001"));
    EXPECT_EQ(Bytes("out/PPPPPPPPPPPPPPP.cmt"), "changed at the destination");
}

TEST_F(PatientExport, NeverWritesThroughASymbolicLink) {
    m_dir.Write("elsewhere/secret", "secret");
    ASSERT_EQ(::symlink(m_dir.File("elsewhere/secret").c_str(),
                        m_dir.File("out/PPPPPPPPPPPPPPP.cmt").c_str()),
              0);
    ASSERT_EQ(::symlink(m_dir.File("elsewhere/none").c_str(),
                        m_dir.File("out/PPPPPPPPPPPPPPP.TAG").c_str()),
              0);
    Recorder rec;
    ASSERT_EQ(ExportPatient(m_db, m_p.record.Unique(), m_target, rec, kNow), FileStatus::Ok);
    EXPECT_EQ(Bytes("elsewhere/secret"), "secret");
    EXPECT_FALSE(zel::platform::FileExists(m_dir.File("elsewhere/none")));
    EXPECT_THAT(rec.failed,
                ::testing::ElementsAre("PPPPPPPPPPPPPPP.TAG 001", "PPPPPPPPPPPPPPP.cmt 001"));
}

TEST_F(PatientExport, SymbolicLinkAsTargetDatabaseIsRefused) {
    m_dir.Write("elsewhere/x.bdm", "x");
    ASSERT_EQ(::symlink(m_dir.File("elsewhere/x.bdm").c_str(), m_target.c_str()), 0);
    const std::string before = Bytes("patients.bdm");
    Recorder rec;
    EXPECT_EQ(ExportPatient(m_db, m_p.record.Unique(), m_target, rec, kNow), FileStatus::Failed);
    EXPECT_EQ(Bytes("elsewhere/x.bdm"), "x");
    EXPECT_EQ(Bytes("patients.bdm"), before);  // not marked exported
    EXPECT_FALSE(zel::platform::FileExists(m_dir.File("out/PPPPPPPPPPPPPPP.CAL")));
}

TEST_F(PatientExport, IntoItsOwnDirectoryCopiesNothing) {
    Recorder rec;
    ASSERT_EQ(ExportPatient(m_db, m_p.record.Unique(), m_dir.File("again.bdm"), rec, kNow),
              FileStatus::Ok);
    EXPECT_EQ(rec.failed.size(), 3u);
    EXPECT_EQ(Bytes("PPPPPPPPPPPPPPP.cmt"), "comment");
}

TEST(PatientFiles, MatchUniqueNameDotAnything) {
    zel::testing::TempDir dir;
    const std::string u = "ABCDEFGHIJKLMNO";
    for (std::string n : {u + ".CAL", u + ".CD001", u + ".R.G", u + "P.CAL", u, "X" + u + ".CAL"})
        dir.Write(n, "");
    ::mkdir(dir.File(u + ".dir").c_str(), 0755);
    const DatabaseLocation db = SplitDatabasePath(dir.File("patients.bdm"));
    EXPECT_THAT(PatientFiles(db, u), ::testing::ElementsAre(u + ".CAL", u + ".CD001", u + ".R.G"));
    EXPECT_TRUE(PatientFiles(db, "").empty());
    EXPECT_THAT(FilesByPatient(db)[u],
                ::testing::ElementsAre(u + ".CAL", u + ".CD001", u + ".R.G", u + ".dir"));
}

TEST(PatientFiles, FailedCopyLeavesNoDestination) {
    zel::testing::TempDir dir;
    EXPECT_FALSE(CopyFileExclusive(dir.File("missing"), dir.File("copy")));
    EXPECT_FALSE(zel::platform::FileExists(dir.File("copy")));
    dir.Write("a", std::string(200000, 'a'));
    EXPECT_TRUE(CopyFileExclusive(dir.File("a"), dir.File("b")));
    EXPECT_EQ(dir.Read("b"), dir.Read("a"));
    EXPECT_FALSE(CopyFileExclusive(dir.File("a"), dir.File("b")));
}

}  // namespace
