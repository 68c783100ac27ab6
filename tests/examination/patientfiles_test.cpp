// Export and compaction carry every file a patient's tests leave, since each is named after the
// patient's unique name and a dot.
#include "fixture.h"

#include "examination/eventfile.h"
#include "examination/zonefile.h"
#include "patients/comments.h"
#include "patients/compaction.h"
#include "patients/database.h"
#include "patients/export.h"
#include "patients/patientfiles.h"
#include "patients/tags.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zel::examination {
namespace {

using testing::ExaminationTest;

class PatientWithEveryFile : public ExaminationTest {
protected:
    void SetUp() override {
        ExaminationTest::SetUp();
        m_db = patients::SplitDatabasePath(m_dir.File("p.bdm"));
        for (const char* name : {"KQWMRTZBALXHPEN", "BBBBBBBBBBBBBBB"}) {
            patients::Patient p;
            p.record.SetName("MARTIN");
            ASSERT_EQ(
                patients::AppendNewRecord(m_db, p, 1000, [name] { return std::string(name); }),
                patients::FileStatus::Ok);
            m_patients.push_back(p);
        }
        // The other patient's files must never move.
        m_dir.Write("BBBBBBBBBBBBBBB.CAL", "other");

        for (TestType type : kAllTestTypes) {
            auto d = CreateTestDescriptor(type, m_where);
            ASSERT_EQ(Save(*d, 120, kLeftEye | kRightEye | kHorizontal | kVertical, 1000,
                           [](const TestDescriptor& t) { return WriteFiles(t); }),
                      TestFileStatus::Ok);
        }
        const patients::PatientRecord& r = m_patients[0].record;
        ASSERT_EQ(patients::AppendCommentStamp(patients::CommentPath(m_db, r), r, 1000),
                  patients::FileStatus::Ok);
        patients::TagEntry tag;
        tag.SetKey("medecin");
        tag.SetValue("Dr Durand");
        ASSERT_EQ(patients::SaveTag(patients::TagPath(m_db, r), tag), patients::FileStatus::Ok);
        m_dir.Write(Name(".RG"), std::string(48, '\x01'));  // video settings, right eye, goggles
    }

    // The files of a recording: events (the pendular ones with the chair curve) and zones.
    static bool WriteFiles(const TestDescriptor& t) {
        const char s = t.header.SuffixChar();
        EventList events;
        events.AddEvent(0, kEventPause, 0);
        events.AddEvent(60, kEventPendularEnd, 0);
        if (t.Type() == TestType::Pendular) {
            std::vector<std::int16_t> chair(120, 5);
            if (!WritePendularEventFile(events, chair, 120, TestFilePath(t, FileKind::Events, s)))
                return false;
        } else if (Info(t.Type()).eventFile &&
                   !WriteEventFile(events, t.location, t.Extension(FileKind::Events), s)) {
            return false;
        }
        if (!Info(t.Type()).zoneFiles) return true;
        for (FileKind k : RecordedZoneFiles(t.header.signalFlags)) {
            ZoneList z = WholeRecordingZones(120);
            if (!WriteZoneFile(z, t.location, t.Extension(k), s)) return false;
        }
        return true;
    }

    std::vector<std::string> PatientFiles(const std::string& directory) const {
        return patients::PatientFiles(patients::SplitDatabasePath(directory + "/p.bdm"),
                                      testing::kUnique);
    }

    patients::DatabaseLocation m_db;
    std::vector<patients::Patient> m_patients;
};

TEST_F(PatientWithEveryFile, HoldsTheFilesOfEveryKind) {
    const std::vector<std::string> files = PatientFiles(m_dir.Path());
    // Six header, set and trace files, three event files, five types of four zone files, the
    // comments, the tags and the video settings.
    EXPECT_EQ(files.size(), 6u * 3 + 3 + 5 * 4 + 3);
    for (const char* ext : {".CAB", ".BS", ".BD0", ".CE0", ".CV0", ".NZ0", ".RE0", ".SAC", ".PW0",
                            ".TAG", ".cmt", ".RG"})
        EXPECT_TRUE(Exists(ext)) << ext;
}

TEST_F(PatientWithEveryFile, ExportCopiesEveryOneOfThem) {
    std::filesystem::create_directories(m_dir.File("export"));
    patients::ExportObserver quiet;
    ASSERT_EQ(
        patients::ExportPatient(m_db, testing::kUnique, m_dir.File("export/e.bdm"), quiet, 2000),
        patients::FileStatus::Ok);
    const std::vector<std::string> files = PatientFiles(m_dir.Path());
    EXPECT_EQ(PatientFiles(m_dir.File("export")), files);
    for (const std::string& f : files) EXPECT_EQ(m_dir.Read("export/" + f), m_dir.Read(f)) << f;
    // The exported copy lists its tests as the original does.
    const TestLocation copy{m_dir.File("export/"), testing::kUnique};
    for (TestType type : kAllTestTypes) {
        auto tests = ListTests(type, copy);
        ASSERT_EQ(tests.size(), 1u);
        TraceData trace;
        ASSERT_TRUE(LoadTrace(*tests[0], trace));
        EXPECT_EQ(trace.leftV, Ramp(120, 4000));
    }
}

TEST_F(PatientWithEveryFile, CompactionRemovesEveryOneOfThem) {
    ASSERT_EQ(patients::MarkDeleted(m_db.path, testing::kUnique, 2000), patients::FileStatus::Ok);
    patients::CompactionObserver quiet;
    ASSERT_EQ(patients::CompactDatabase(m_db, quiet, 3000).status, patients::FileStatus::Ok);
    EXPECT_TRUE(PatientFiles(m_dir.Path()).empty());
    EXPECT_EQ(m_dir.Read("BBBBBBBBBBBBBBB.CAL"), "other");
    for (TestType type : kAllTestTypes) EXPECT_TRUE(ListTests(type, m_where).empty());
}

}  // namespace
}  // namespace zel::examination
