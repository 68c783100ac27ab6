#include "fixture.h"
#include "patients/record.h"

#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>

using namespace zel::patients;
using zel::patients::testing::DbFixture;
using zel::patients::testing::kNow;

namespace {

using PatientRecords = DbFixture;

TEST_F(PatientRecords, ThreePatientsGiveThreeRecordsAndThreeLogLines) {
    Patient a = Create("DUPONT", "Jean", kNow, Names({"AAAAAAAAAAAAAAA"}));
    Patient b = Create("MARTIN", "Zoé", kNow + 1, Names({"BBBBBBBBBBBBBBB"}));
    Patient c = Create("DURAND", "Luc", kNow + 2, Names({"CCCCCCCCCCCCCCC"}));
    EXPECT_EQ(a.position, 0u);
    EXPECT_EQ(b.position, 256u);
    EXPECT_EQ(c.position, 512u);
    EXPECT_EQ(Bytes("patients.bdm").size(), 768u);
    EXPECT_EQ(Bytes("patients.bdt"),
              "DUPONT\tJean\tAAAAAAAAAAAAAAA\tFri Dec 18 11:42:20 2026\n \r\n"
              "MARTIN\tZo\xE9\tBBBBBBBBBBBBBBB\tFri Dec 18 11:42:21 2026\n \r\n"
              "DURAND\tLuc\tCCCCCCCCCCCCCCC\tFri Dec 18 11:42:22 2026\n \r\n");
}

TEST_F(PatientRecords, CreatedRecordLayout) {
    Patient p;
    p.record.SetName("DUPONT");
    p.record.SetFirstName("Hélène");
    p.record.SetBirth("01/02/1950");
    p.record.SetSex("Féminin");
    std::memset(p.record.reserved3, 0x55, sizeof p.record.reserved3);  // left-overs are cleared
    ASSERT_EQ(AppendNewRecord(m_db, p, kNow), FileStatus::Ok);
    const std::string f = Bytes("patients.bdm");
    ASSERT_EQ(f.size(), 256u);
    auto u32 = [&](std::size_t off) {
        std::uint32_t v;
        std::memcpy(&v, f.data() + off, 4);
        return v;
    };
    EXPECT_EQ(u32(0), 0u);
    for (int i = 4; i < 19; ++i) EXPECT_TRUE(f[i] >= 'A' && f[i] <= 'Z') << i;
    EXPECT_EQ(f[19], '\0');
    EXPECT_EQ(f.substr(20, 7), std::string("DUPONT\0", 7));
    EXPECT_EQ(f.substr(60, 7), std::string("H\xE9l\xE8ne\0", 7));
    EXPECT_EQ(f.substr(85, 11), std::string("01/02/1950\0", 11));
    EXPECT_EQ(f.substr(105, 8), std::string("F\xE9minin\0", 8));
    EXPECT_EQ(f.substr(125, 3), std::string(3, '\0'));
    EXPECT_EQ(u32(128), 1u);
    EXPECT_EQ(u32(132), 0u);
    EXPECT_EQ(u32(136), static_cast<std::uint32_t>(kNow));
    EXPECT_EQ(u32(140), static_cast<std::uint32_t>(kNow));
    EXPECT_EQ(f.substr(144), std::string(112, '\0'));
}

TEST_F(PatientRecords, RewriteChangesOnlyTheEditedFieldsAndTheModificationTime) {
    Patient p = Create("DUPONT", "Jean");
    Create("MARTIN", "Paul");
    const std::string before = Bytes("patients.bdm");
    p.record.SetFirstName("Jacques");
    ASSERT_EQ(RewriteRecord(m_db.path, p, kNow + 60), FileStatus::Ok);
    std::string after = Bytes("patients.bdm");
    ASSERT_EQ(after.size(), before.size());
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i]) changed.push_back(i);
    for (std::size_t i : changed)
        EXPECT_TRUE((i >= 60 && i < 85) || (i >= 136 && i < 140)) << "byte " << i;
    Patient back;
    back.position = 0;
    ASSERT_EQ(ReadRecord(m_db.path, back), FileStatus::Ok);
    EXPECT_EQ(back.record.FirstName(), "Jacques");
    EXPECT_EQ(back.record.modified, static_cast<std::uint32_t>(kNow + 60));
    EXPECT_EQ(back.record.created, static_cast<std::uint32_t>(kNow));
}

TEST_F(PatientRecords, UnreadableRecordLeavesTheObject) {
    Create("DUPONT", "Jean");
    Patient p;
    p.position = 256;  // past the end
    p.record.SetName("KEPT");
    EXPECT_EQ(ReadRecord(m_db.path, p), FileStatus::Failed);
    EXPECT_EQ(p.record.Name(), "KEPT");
}

TEST_F(PatientRecords, CollidingUniqueNameIsDrawnAgain) {
    Create("A", "a", kNow, Names({"QQQQQQQQQQQQQQQ"}));
    // The same name twice, an invalid draw, then a free name.
    Patient p = Create("B", "b", kNow,
                       Names({"QQQQQQQQQQQQQQQ", "QQQQQQQQQQQQQQQ", "short", "RRRRRRRRRRRRRRR"}));
    EXPECT_EQ(p.record.Unique(), "RRRRRRRRRRRRRRR");
    // A source that only ever collides creates nothing.
    Patient q;
    EXPECT_EQ(AppendNewRecord(m_db, q, kNow, Names({"QQQQQQQQQQQQQQQ"})), FileStatus::Failed);
    EXPECT_EQ(Bytes("patients.bdm").size(), 512u);
}

TEST(PatientUniqueNames, DrawnNamesAreFifteenCapitalsAndDiffer) {
    std::string a = DrawUniqueName(), b = DrawUniqueName();
    EXPECT_THAT(a, ::testing::MatchesRegex("[A-Z]{15}"));
    EXPECT_NE(a, b);
}

TEST_F(PatientRecords, PartialTailIsIgnoredAndOverwrittenByTheNextRecord) {
    Create("DUPONT", "Jean");
    Create("MARTIN", "Paul");
    {
        std::string f = Bytes("patients.bdm") + std::string(100, 'x');
        m_dir.Write("patients.bdm", f);
    }
    std::vector<ListEntry> list;
    ASSERT_EQ(ListPatients(m_db.path, list), FileStatus::Ok);
    EXPECT_EQ(list.size(), 2u);
    Patient c = Create("DURAND", "Luc");
    EXPECT_EQ(c.position, 512u);
    EXPECT_EQ(Bytes("patients.bdm").size(), 768u);
    ASSERT_EQ(ListPatients(m_db.path, list), FileStatus::Ok);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].line, "DURAND, Luc  ");
}

TEST_F(PatientRecords, MissingDatabaseListsNothing) {
    std::vector<ListEntry> list;
    EXPECT_EQ(ListPatients(m_db.path, list), FileStatus::Ok);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(ListPatients(m_dir.File("no/such/dir.bdm"), list), FileStatus::Failed);
    EXPECT_TRUE(list.empty());
}

TEST_F(PatientRecords, DeletedPatientIsListedAndStillReadable) {
    Create("DUPONT", "Jean");
    Patient p = Create("MARTIN", "Paul");
    ASSERT_EQ(MarkDeleted(m_db.path, p.record.Unique(), kNow + 5), FileStatus::Ok);
    std::vector<ListEntry> list;
    ASSERT_EQ(ListPatients(m_db.path, list), FileStatus::Ok);
    EXPECT_EQ(list[1].line, "MARTIN, Paul  [D] ");
    Patient back;
    back.position = list[1].position;
    ASSERT_EQ(ReadRecord(m_db.path, back), FileStatus::Ok);
    EXPECT_EQ(back.record.state, 2u);
    EXPECT_EQ(back.record.modified, static_cast<std::uint32_t>(kNow + 5));
}

TEST_F(PatientRecords, LockedDatabaseIsReportedBusyAndLeftAlone) {
    Patient p = Create("DUPONT", "Jean");
    const std::string before = Bytes("patients.bdm");
    LockWaitMs() = 10;
    LockedFile other;
    ASSERT_EQ(other.Open(m_db.path), FileStatus::Ok);
    EXPECT_EQ(ReadRecord(m_db.path, p), FileStatus::Busy);
    EXPECT_EQ(RewriteRecord(m_db.path, p, kNow), FileStatus::Busy);
    EXPECT_EQ(MarkDeleted(m_db.path, p.record.Unique(), kNow), FileStatus::Busy);
    EXPECT_EQ(FindPatient(m_db.path, p.record.Unique(), p), FileStatus::Busy);
    EXPECT_EQ(AppendNewRecord(m_db, p, kNow), FileStatus::Busy);
    std::vector<ListEntry> list;
    EXPECT_EQ(ListPatients(m_db.path, list), FileStatus::Busy);
    EXPECT_EQ(Bytes("patients.bdm"), before);
    EXPECT_EQ(Bytes("patients.bdt").find("\n \r\n"), Bytes("patients.bdt").size() - 4);
    other.Close();
    EXPECT_EQ(ReadRecord(m_db.path, p), FileStatus::Ok);
}

TEST_F(PatientRecords, AnotherProcessHoldingTheDatabaseMakesUsWaitThenGiveUp) {
    Create("DUPONT", "Jean");
    LockWaitMs() = 10;
    int toChild[2], toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A second workstation: holds the file until told to let go.
        LockedFile mine;
        char c = mine.Open(m_db.path) == FileStatus::Ok ? 'L' : 'F';
        if (::write(toParent[1], &c, 1) != 1) ::_exit(2);
        if (::read(toChild[0], &c, 1) != 1) ::_exit(3);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    ASSERT_EQ(c, 'L');
    Patient p;
    p.record.SetName("MARTIN");
    EXPECT_EQ(AppendNewRecord(m_db, p, kNow), FileStatus::Busy);
    EXPECT_EQ(Bytes("patients.bdm").size(), 256u);
    c = 'x';
    ASSERT_EQ(::write(toChild[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(AppendNewRecord(m_db, p, kNow), FileStatus::Ok);
    EXPECT_EQ(Bytes("patients.bdm").size(), 512u);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) ::close(fd);
}

TEST_F(PatientRecords, AppendRecordToNeverFollowsASymbolicLink) {
    Patient p = Create("DUPONT", "Jean");
    m_dir.Write("victim.bdm", "keep");
    ASSERT_EQ(::symlink(m_dir.File("victim.bdm").c_str(), m_dir.File("link.bdm").c_str()), 0);
    EXPECT_EQ(AppendRecordTo(p, m_dir.File("link.bdm")), FileStatus::Failed);
    EXPECT_EQ(Bytes("victim.bdm"), "keep");
    ASSERT_EQ(AppendRecordTo(p, m_dir.File("other.bdm")), FileStatus::Ok);
    ASSERT_EQ(AppendRecordTo(p, m_dir.File("other.bdm")), FileStatus::Ok);
    EXPECT_EQ(p.position, 256u);
    EXPECT_EQ(Bytes("other.bdm").substr(256), Bytes("patients.bdm"));
}

TEST(PatientDatabasePath, Split) {
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
    };
    for (const Case& c : {Case{"/zelmora/data/patients.bdm", "/zelmora/data/", "patients"},
                          Case{"patients.bdm", "", "patients"}, Case{"/a/b.c/x", "/a/b.c/", "x"},
                          Case{"/a/x.tar.bdm", "/a/", "x.tar"}, Case{"", "", ""}}) {
        DatabaseLocation db = SplitDatabasePath(c.path);
        EXPECT_EQ(db.path, c.path);
        EXPECT_EQ(db.directory, c.dir) << c.path;
        EXPECT_EQ(db.name, c.name) << c.path;
    }
    EXPECT_EQ(LogPathOf(SplitDatabasePath("/d/x.bdm")), "/d/x.bdt");
}

struct MarkerCase {
    std::uint32_t state;
    const char* line;
};
class PatientMarkers : public ::testing::TestWithParam<MarkerCase> {};
TEST_P(PatientMarkers, ListLine) {
    PatientRecord r;
    r.SetName("DUPONT");
    r.SetFirstName("Jean");
    r.state = GetParam().state;
    EXPECT_EQ(ListLine(r), GetParam().line);
}
INSTANTIATE_TEST_SUITE_P(States, PatientMarkers,
                         ::testing::Values(MarkerCase{1, "DUPONT, Jean  "},
                                           MarkerCase{2, "DUPONT, Jean  [D] "},
                                           MarkerCase{4, "DUPONT, Jean  [A] "},
                                           MarkerCase{9, "DUPONT, Jean  [X] "},
                                           MarkerCase{10, "DUPONT, Jean  [D] [X] "},
                                           MarkerCase{14, "DUPONT, Jean  [D] [A] [X] "}));

struct CutCase {
    const char* text;
    std::string stored;  // code page 1252 bytes kept in the name field
};
class PatientNameField : public ::testing::TestWithParam<CutCase> {};
TEST_P(PatientNameField, CutAtTheCharacterLimitInsideTheField) {
    PatientRecord r;
    std::memset(r.firstName, 'z', sizeof r.firstName);
    r.SetName(GetParam().text);
    EXPECT_EQ(std::string(r.name, ::strnlen(r.name, sizeof r.name)), GetParam().stored);
    EXPECT_EQ(r.name[38], '\0');
    EXPECT_EQ(r.name[39], '\0');
    EXPECT_EQ(r.firstName[0], 'z');  // the next field is never touched
}
INSTANTIATE_TEST_SUITE_P(
    Texts, PatientNameField,
    ::testing::Values(CutCase{"DUPONT", "DUPONT"},
                      CutCase{"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ",
                              "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKL"},
                      // two-byte UTF-8 letters: one byte each in the code page
                      CutCase{"ÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉ",
                              std::string(38, '\xC9')},
                      CutCase{"€uro", "\x80uro"}, CutCase{"日本", "??"}));

TEST(PatientCapitals, TurnsLettersIntoCapitals) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : {Case{"dupont", "DUPONT"}, Case{"émile à l'œuvre", "ÉMILE À L'ŒUVRE"},
                          Case{"ÿ š ž", "Ÿ Š Ž"}, Case{"straße 12-b", "STRAßE 12-B"},
                          Case{"÷", "÷"}, Case{"日本x", "日本X"}})
        EXPECT_EQ(ToCapitals(c.in), c.out) << c.in;
}

TEST_F(PatientRecords, TimeText) {
    EXPECT_EQ(TimeText(0), "Thu Jan 01 00:00:00 1970\n");
    EXPECT_EQ(TimeText(315626635), "Wed Jan 02 02:03:55 1980\n");
    EXPECT_EQ(TimeText(kNow).size(), 25u);
}

TEST(PatientTitleText, NameAndFirstName) {
    PatientRecord r;
    r.SetName("DUPONT");
    r.SetFirstName("Jean");
    EXPECT_EQ(PatientTitle(r), "Zelmora - DUPONT Jean");
}

TEST(PatientList, SortedByNameWithoutRegardToCaseOrAccents) {
    std::vector<ListEntry> list = {{"MARTIN, Paul  ", 0},       {"ÉMILE, Zoé  ", 256},
                                   {"DUPONT, Jean  [D] ", 512}, {"dupont, Anne  ", 768},
                                   {"EMMA, Léa  ", 1024},       {"DUPONT, Jean  ", 1280}};
    SortList(list);
    std::vector<std::uint32_t> order;
    for (const ListEntry& e : list) order.push_back(e.position);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{768, 1280, 512, 256, 1024, 0}));
}

TEST(PatientList, PrefixSearchWithoutRegardToCase) {
    std::vector<ListEntry> list = {
        {"DUPONT, Jean  ", 0}, {"DURAND, Luc  ", 256}, {"ÉMILE, x  ", 512}};
    struct Case {
        const char* prefix;
        int index;
    };
    for (const Case& c :
         {Case{"", 0}, Case{"du", 0}, Case{"dur", 1}, Case{"DURAND, L", 1}, Case{"émi", 2},
          Case{"emi", -1}, Case{"x", -1}, Case{"DUPONT, Jean  and more", -1}})
        EXPECT_EQ(FindPrefix(list, c.prefix), c.index) << c.prefix;
}

TEST_F(PatientRecords, CurrentDatabaseIsSplit) {
    SetCurrentDatabase("/zelmora/data/patients.bdm");
    EXPECT_EQ(CurrentDatabase().directory, "/zelmora/data/");
    EXPECT_EQ(CurrentDatabase().name, "patients");
    ResetPatientState();
    EXPECT_TRUE(CurrentDatabase().path.empty());
}

}  // namespace
