// Damaged, hostile or odd database files, and the operations that must find a patient again by
// its unique name.

#include "common/filekinds.h"
#include "fixture.h"
#include "patients/comments.h"
#include "patients/compaction.h"
#include "patients/export.h"
#include "patients/patientfiles.h"
#include "patients/tags.h"
#include "platform/files.h"

#include <gmock/gmock.h>

#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zel::patients;
using zel::patients::testing::DbFixture;
using zel::patients::testing::kNow;
using zel::testing::FileKind;

namespace {

const std::string kA(15, 'A'), kB(15, 'B'), kC(15, 'C'), kD(15, 'D');

class QuietCompaction : public CompactionObserver {};
class QuietExport : public ExportObserver {};

// Every operation on a database file, with what it returned.
std::map<std::string, FileStatus> EveryOperation(const DatabaseLocation& db,
                                                 const std::string& unique,
                                                 const std::string& target) {
    std::map<std::string, FileStatus> out;
    Patient p;
    p.record.SetName("X");
    out["append"] = AppendNewRecord(db, p, kNow);
    std::vector<ListEntry> list;
    out["list"] = ListPatients(db.path, list);
    out["find"] = FindPatient(db.path, unique, p);
    out["modify"] = UpdatePatient(db.path, unique, [](PatientRecord& r) { r.SetName("Y"); });
    out["delete"] = MarkDeleted(db.path, unique, kNow);
    QuietCompaction c;
    out["compact"] = CompactDatabase(db, c, kNow).status;
    QuietExport e;
    out["export"] = ExportPatient(db, unique, target, e, kNow);
    return out;
}

class DatabaseFileKinds : public DbFixture, public ::testing::WithParamInterface<FileKind> {};

// /dev/null, a FIFO, a directory or a socket is never taken for a database: nothing hangs and
// nothing claims to be stored.
TEST_P(DatabaseFileKinds, AreRefusedAndLeftAlone) {
    ASSERT_TRUE(zel::testing::MakeFileKind(m_db.path, GetParam(), ""));
    for (const auto& [op, st] : EveryOperation(m_db, kA, m_dir.File("out.bdm")))
        EXPECT_EQ(st, FileStatus::NotRegular) << op;
    struct stat st {};
    ASSERT_EQ(::lstat(m_db.path.c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode));
    EXPECT_FALSE(zel::platform::FileExists(m_dir.File("patients.bdt")));
    EXPECT_FALSE(zel::platform::FileExists(m_dir.File("out.bdm")));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DatabaseFileKinds,
                         ::testing::Values(FileKind::DeviceLink, FileKind::Fifo,
                                           FileKind::Directory, FileKind::Socket),
                         [](const auto& info) { return FileKindName(info.param); });

TEST_F(DbFixture, ALogThatIsNoFileNeitherBlocksNorStopsTheCreation) {
    ASSERT_EQ(::mkfifo(m_dir.File("patients.bdt").c_str(), 0644), 0);
    Patient p = Create("DUPONT", "Jean", kNow, Names({kA}));
    EXPECT_EQ(p.position, 0u);
    EXPECT_EQ(Bytes("patients.bdm").size(), 256u);
}

struct Damage {
    const char* label;
    std::function<void(std::string& bytes)> apply;  // on a file of records A, B (deleted), C
};

class NotADatabase : public DbFixture, public ::testing::WithParamInterface<Damage> {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        Create("DUPONT", "Jean", kNow, Names({kA}));
        Create("MARTIN", "Paul", kNow, Names({kB}));
        Create("DURAND", "Luc", kNow, Names({kC}));
        ASSERT_EQ(MarkDeleted(m_db.path, kB, kNow), FileStatus::Ok);
        for (const std::string& u : {kA, kB, kC}) m_dir.Write(u + ".CAL", "data");
        std::string bytes = Bytes("patients.bdm");
        GetParam().apply(bytes);
        m_dir.Write("patients.bdm", bytes);
    }
};

// A file whose records cannot be patient records changes in no way and names no file.
TEST_P(NotADatabase, IsRefusedChangingNothing) {
    const std::string before = Bytes("patients.bdm");
    for (const auto& [op, st] : EveryOperation(m_db, kA, m_dir.File("out/out.bdm")))
        EXPECT_EQ(st, FileStatus::NotDatabase) << op;
    EXPECT_EQ(Bytes("patients.bdm"), before);
    for (const std::string& u : {kA, kB, kC}) EXPECT_EQ(Bytes(u + ".CAL"), "data") << u;
    EXPECT_FALSE(zel::platform::FileExists(m_dir.File("out/out.bdm")));
}

void Put(std::string& b, std::size_t at, std::string_view s) {
    b.replace(at, s.size(), s);
}
void PutU32(std::string& b, std::size_t at, std::uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Damages, NotADatabase,
    ::testing::Values(
        Damage{"RandomBytes",
               [](std::string& b) {
                   std::uint32_t x = 12345;
                   for (char& c : b) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
               }},
        Damage{"StateZero", [](std::string& b) { PutU32(b, 256 + 128, 0); }},
        Damage{"UnknownStateBit", [](std::string& b) { PutU32(b, 512 + 128, 1 | 16); }},
        Damage{"LowerCaseUniqueName", [](std::string& b) { Put(b, 256 + 4, "zelmoraaaaaaaaa"); }},
        Damage{"ShortUniqueName",
               [](std::string& b) { Put(b, 256 + 4, std::string("ZELMORA\0\0\0\0\0\0\0\0", 15)); }},
        Damage{"UnterminatedUniqueName", [](std::string& b) { Put(b, 4 + 15, "A"); }},
        Damage{"UnterminatedName", [](std::string& b) { Put(b, 512 + 20, std::string(40, 'N')); }},
        Damage{"UnterminatedSex", [](std::string& b) { Put(b, 105, std::string(20, 'S')); }},
        Damage{"TargetOfAPath", [](std::string& b) { Put(b, 256 + 4, "../../etc/passw"); }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DbFixture, ExportIntoAFileThatIsNotADatabaseLeavesBothAlone) {
    Create("DUPONT", "Jean", kNow, Names({kA}));
    std::string text;
    for (int i = 0; i < 20; ++i) text += "a line of a text file that is no database at all\n";
    m_dir.Write("out/other.bdm", text);
    const std::string before = Bytes("patients.bdm");
    QuietExport e;
    EXPECT_EQ(ExportPatient(m_db, kA, m_dir.File("out/other.bdm"), e, kNow),
              FileStatus::NotDatabase);
    EXPECT_EQ(Bytes("patients.bdm"), before);
    EXPECT_EQ(Bytes("out/other.bdm"), text);
}

// The database's own files match "unique name + .*" when the database bears a patient's name.
TEST_F(DbFixture, DatabaseNamedLikeAPatientKeepsItsOwnFiles) {
    const DatabaseLocation db = SplitDatabasePath(m_dir.File(kB + ".bdm"));
    Patient a, b;
    a.record.SetName("DUPONT");
    b.record.SetName("MARTIN");
    ASSERT_EQ(AppendNewRecord(db, a, kNow, Names({kA})), FileStatus::Ok);
    ASSERT_EQ(AppendNewRecord(db, b, kNow, Names({kB})), FileStatus::Ok);
    m_dir.Write(kB + ".CAL", "data");
    m_dir.Write("out/.keep", "");
    QuietExport e;
    ASSERT_EQ(ExportPatient(db, kB, m_dir.File("out/x.bdm"), e, kNow), FileStatus::Ok);
    EXPECT_TRUE(zel::platform::FileExists(m_dir.File("out/" + kB + ".CAL")));
    EXPECT_FALSE(zel::platform::FileExists(m_dir.File("out/" + kB + ".bdm")));
    EXPECT_FALSE(zel::platform::FileExists(m_dir.File("out/" + kB + ".bdt")));
    ASSERT_EQ(MarkDeleted(db.path, kB, kNow), FileStatus::Ok);
    QuietCompaction c;
    EXPECT_EQ(CompactDatabase(db, c, kNow).removed, 1);
    EXPECT_EQ(Bytes(kB + ".bdm").size(), 256u);
    EXPECT_FALSE(Bytes(kB + ".bdt").empty());
    EXPECT_FALSE(zel::platform::FileExists(m_dir.File(kB + ".CAL")));
}

// A test's eye video is one of the patient's files: export copies it whole (a file of many
// copy buffers), compaction removes it with a deleted patient.
TEST_F(DbFixture, ExportAndCompactionCarryTheTestsEyeVideo) {
    const DatabaseLocation db = SplitDatabasePath(m_dir.File("base.bdm"));
    Patient a;
    a.record.SetName("DUPONT");
    ASSERT_EQ(AppendNewRecord(db, a, kNow, Names({kA})), FileStatus::Ok);
    std::string video(3 * 65536 + 17, '\0');
    for (std::size_t i = 0; i < video.size(); ++i) video[i] = static_cast<char>(i * 31 % 251);
    m_dir.Write(kA + ".CD3.mkv", video);
    m_dir.Write("out/.keep", "");
    QuietExport e;
    ASSERT_EQ(ExportPatient(db, kA, m_dir.File("out/x.bdm"), e, kNow), FileStatus::Ok);
    EXPECT_EQ(Bytes("out/" + kA + ".CD3.mkv"), video);
    ASSERT_EQ(MarkDeleted(db.path, kA, kNow), FileStatus::Ok);
    QuietCompaction c;
    EXPECT_EQ(CompactDatabase(db, c, kNow).removed, 1);
    EXPECT_FALSE(zel::platform::FileExists(m_dir.File(kA + ".CD3.mkv")));
}

// A record in memory whose name is not a unique name never becomes a path.
TEST_F(DbFixture, CommentsAndTagsOfAnInvalidUniqueNameTouchNoFile) {
    m_dir.Write("zelmora.cfg", "[DEVICEDLL]\ndir=/opt\n");
    for (const char* bad : {"zelmora", "", "../../tmp/xxxxx", "ABCDEFGHIJKLMN"}) {
        PatientRecord r;
        r.SetUnique(bad);
        r.SetName("DUPONT");
        EXPECT_EQ(CommentPath(m_db, r), "") << bad;
        EXPECT_EQ(TagPath(m_db, r), "") << bad;
        bool started = false;
        EXPECT_EQ(OpenCommentEditor(
                      m_db, r, kGeneralComment, true,
                      [&](const std::string&) { return started = true; }, kNow),
                  FileStatus::InvalidName);
        EXPECT_FALSE(started);
        TagEntry t;
        t.SetKey("ATCD");
        t.SetValue("x");
        EXPECT_EQ(SaveTag(TagPath(m_db, r), t), FileStatus::InvalidName);
        EXPECT_EQ(LoadTag(TagPath(m_db, r), t), FileStatus::InvalidName);
    }
    EXPECT_EQ(Bytes("zelmora.cfg"), "[DEVICEDLL]\ndir=/opt\n");
    EXPECT_FALSE(zel::platform::FileExists(m_dir.File("zelmora.cmt")));
    EXPECT_FALSE(zel::platform::FileExists(m_dir.File(".cmt")));
    EXPECT_FALSE(zel::platform::FileExists(m_dir.File(".TAG")));
}

// Another workstation compacted the file since the patient was found: the position it had is
// another patient's now, or past the end.
TEST_F(DbFixture, WritesFindThePatientAgainByUniqueName) {
    Create("DUPONT", "Jean", kNow, Names({kA}));
    Create("MARTIN", "Paul", kNow, Names({kB}));
    Patient c = Create("DURAND", "Luc", kNow, Names({kC}));
    ASSERT_EQ(c.position, 512u);
    ASSERT_EQ(MarkDeleted(m_db.path, kB, kNow), FileStatus::Ok);
    QuietCompaction quiet;
    ASSERT_EQ(CompactDatabase(m_db, quiet, kNow).removed, 1);

    c.record.SetFirstName("Lucien");
    ASSERT_EQ(RewriteRecord(m_db.path, c, kNow + 1), FileStatus::Ok);
    EXPECT_EQ(c.position, 256u);
    ASSERT_EQ(UpdatePatient(m_db.path, kC, [](PatientRecord& r) { r.SetBirth("1950"); }),
              FileStatus::Ok);
    std::vector<Patient> all;
    ASSERT_EQ(ReadAllRecords(m_db.path, all), FileStatus::Ok);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].record.Unique(), kA);
    EXPECT_EQ(all[0].record.FirstName(), "Jean");
    EXPECT_EQ(all[1].record.Unique(), kC);
    EXPECT_EQ(all[1].record.FirstName(), "Lucien");
    EXPECT_EQ(all[1].record.Birth(), "1950");
    EXPECT_EQ(Bytes("patients.bdm").size(), 512u);
    EXPECT_EQ(MarkDeleted(m_db.path, kB, kNow), FileStatus::NotFound);
    EXPECT_EQ(UpdatePatient(m_db.path, "nope", [](PatientRecord&) {}), FileStatus::InvalidName);
}

// A patient exported twice into one file has two records: every operation acts on both.
class DuplicatedPatient : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        Create("DUPONT", "Jean", kNow, Names({kA}));
        Create("MARTIN", "Paul", kNow, Names({kB}));
        const std::string f = Bytes("patients.bdm");
        m_dir.Write("patients.bdm", f + f.substr(256));  // B at 256 and 512
        m_dir.Write(kB + ".CAL", "data");
        m_dir.Write("out/.keep", "");
    }
    std::vector<Patient> All() {
        std::vector<Patient> all;
        EXPECT_EQ(ReadAllRecords(m_db.path, all), FileStatus::Ok);
        return all;
    }
};

TEST_F(DuplicatedPatient, DeletingMarksEveryCopySoItNeverComesBack) {
    ASSERT_EQ(MarkDeleted(m_db.path, kB, kNow + 1), FileStatus::Ok);
    EXPECT_TRUE(All()[1].record.IsDeleted());
    EXPECT_TRUE(All()[2].record.IsDeleted());
    QuietCompaction quiet;
    EXPECT_EQ(CompactDatabase(m_db, quiet, kNow + 2).removed, 2);
    ASSERT_EQ(All().size(), 1u);
    EXPECT_EQ(All()[0].record.Unique(), kA);
    EXPECT_FALSE(zel::platform::FileExists(m_dir.File(kB + ".CAL")));
}

TEST_F(DuplicatedPatient, ModifyingChangesEveryCopy) {
    Patient found;
    ASSERT_EQ(
        UpdatePatient(
            m_db.path, kB, [](PatientRecord& r) { r.SetFirstName("Pierre"); }, kNow + 1, &found),
        FileStatus::Ok);
    EXPECT_EQ(found.position, 256u);
    EXPECT_EQ(All()[1].record.FirstName(), "Pierre");
    EXPECT_EQ(All()[2].record.FirstName(), "Pierre");
    // Without a deleted record compaction changes nothing: both copies stay.
    QuietCompaction quiet;
    EXPECT_EQ(CompactDatabase(m_db, quiet, kNow + 2).removed, 0);
    ASSERT_EQ(All().size(), 3u);
    EXPECT_EQ(All()[2].record.FirstName(), "Pierre");
}

TEST_F(DuplicatedPatient, ExportingMarksEveryCopyAndAppendsOne) {
    QuietExport e;
    ASSERT_EQ(ExportPatient(m_db, kB, m_dir.File("out/x.bdm"), e, kNow + 1), FileStatus::Ok);
    EXPECT_EQ(All()[1].record.state, 1u | 8u);
    EXPECT_EQ(All()[2].record.state, 1u | 8u);
    EXPECT_EQ(Bytes("out/x.bdm").size(), 256u);
    EXPECT_EQ(Bytes("out/x.bdm"), Bytes("patients.bdm").substr(256, 256));
}

// A database whose next record would start beyond what a 32-bit position holds takes no more
// patients, and is refused before it is read.
TEST_F(DbFixture, FullDatabaseIsRefused) {
    for (std::uint64_t size : {std::uint64_t{1} << 32, (std::uint64_t{1} << 32) + 100}) {
        int fd = ::open(m_db.path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            ::close(fd);
            GTEST_SKIP() << "no sparse file of 4 GiB here";
        }
        ::close(fd);
        Patient p;
        p.record.SetName("DUPONT");
        EXPECT_EQ(AppendNewRecord(m_db, p, kNow, Names({kA})), FileStatus::TooLarge);
        EXPECT_EQ(AppendRecordTo(p, m_db.path), FileStatus::TooLarge);
        struct stat st {};
        ASSERT_EQ(::stat(m_db.path.c_str(), &st), 0);
        EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), size);
        EXPECT_FALSE(zel::platform::FileExists(m_dir.File("patients.bdt")));
    }
    EXPECT_EQ(kMaxRecordPosition, 0xFFFFFF00u);
    ::truncate(m_db.path.c_str(), 0);
}

TEST_F(DbFixture, ExportToTheDatabaseItselfIsRefused) {
    Create("DUPONT", "Jean", kNow, Names({kA}));
    m_dir.Write(kA + ".CAL", "data");
    ASSERT_EQ(::link(m_db.path.c_str(), m_dir.File("hard.bdm").c_str()), 0);
    const std::string before = Bytes("patients.bdm");
    QuietExport e;
    for (const std::string& target :
         {m_db.path, m_dir.Path() + "/./patients.bdm", m_dir.File("hard.bdm")})
        EXPECT_EQ(ExportPatient(m_db, kA, target, e, kNow), FileStatus::SameFile) << target;
    EXPECT_EQ(Bytes("patients.bdm"), before);
}

TEST_F(DbFixture, ControlCharactersNeverReachTheRecordOrTheLog) {
    Patient p;
    p.record.SetName("DU\tPONT\r\nX\tY\tZZZZZZZZZZZZZZZ\tMon Jan 01 00:00:00 2000");
    p.record.SetFirstName("Jean\x1b[2J\x7f");
    p.record.SetBirth("01/02\n1950");
    p.record.SetSex(
        "F\xC2\x85\xC2\x9F"
        "eminin");  // C1 controls
    ASSERT_EQ(AppendNewRecord(m_db, p, kNow, Names({kA})), FileStatus::Ok);
    EXPECT_EQ(p.record.Name(), "DUPONTXYZZZZZZZZZZZZZZZMon Jan 01 00:0");
    EXPECT_EQ(p.record.FirstName(), "Jean[2J");
    EXPECT_EQ(p.record.Birth(), "01/021950");
    EXPECT_EQ(p.record.Sex(), "Feminin");
    const std::string log = Bytes("patients.bdt");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\t'), 3);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);  // the time text's and the line's
    EXPECT_TRUE(HasControlCharacters("a\tb"));
    EXPECT_TRUE(HasControlCharacters("\xC2\x80"));
    EXPECT_FALSE(HasControlCharacters("Hélène Œ €"));
    EXPECT_EQ(RemoveControlCharacters("Hé\x01l\x7f\xC2\x9Fène"), "Hélène");
}

}  // namespace
