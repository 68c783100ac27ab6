#include "patients/compaction.h"
#include "common/killat.h"
#include "fixture.h"
#include "platform/files.h"

#include <gmock/gmock.h>

#include <csignal>
#include <cstring>
#include <map>
#include <set>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zel::patients;
using zel::patients::testing::DbFixture;
using zel::patients::testing::kNow;

namespace {

// Patient k has unique name "k" repeated and three files of its own.
std::string UniqueOf(char letter) {
    return std::string(15, letter);
}
const char* const kExtensions[] = {".CAL", ".cmt", ".TAG"};

class Recorder : public CompactionObserver {
public:
    void Deleting(const std::string& path) override { deleting.push_back(path); }
    void DeleteFailed(const std::string& path, bool first) override {
        failed.emplace_back(path, first);
    }
    std::vector<std::string> deleting;
    std::vector<std::pair<std::string, bool>> failed;
};

class PatientCompaction : public DbFixture {
protected:
    // One patient per letter of states' order: 'A', 'B', ... with the given states.
    void Build(const std::vector<std::uint32_t>& states) {
        for (std::size_t i = 0; i < states.size(); ++i) {
            const char letter = static_cast<char>('A' + i);
            Patient p = Create(std::string(1, letter), "x", kNow, Names({UniqueOf(letter)}));
            for (const char* ext : kExtensions) m_dir.Write(UniqueOf(letter) + ext, "data");
            if (states[i] != 1) {
                p.record.state = states[i];
                ASSERT_EQ(RewriteRecord(m_db.path, p, kNow), FileStatus::Ok);
            }
        }
    }
    std::string Letters() {
        std::vector<Patient> all;
        EXPECT_EQ(ReadAllRecords(m_db.path, all), FileStatus::Ok);
        std::string out;
        for (const Patient& p : all) out += p.record.Unique()[0];
        return out;
    }
    bool HasFiles(char letter) {
        for (const char* ext : kExtensions)
            if (!zel::platform::FileExists(m_dir.File(UniqueOf(letter) + ext))) return false;
        return true;
    }
    bool HasNoFiles(char letter) {
        for (const char* ext : kExtensions)
            if (zel::platform::FileExists(m_dir.File(UniqueOf(letter) + ext))) return false;
        return true;
    }
};

struct CompactCase {
    const char* label;
    std::vector<std::uint32_t> states;
    const char* after;  // letters of the records left, in file order
    int removed;
};

class PatientCompactionCases : public PatientCompaction,
                               public ::testing::WithParamInterface<CompactCase> {};

TEST_P(PatientCompactionCases, RemovesDeletedRecordsAndTheirFiles) {
    const CompactCase& c = GetParam();
    Build(c.states);
    const std::string before = Bytes("patients.bdm");
    Recorder rec;
    CompactionResult r = CompactDatabase(m_db, rec, kNow + 100);
    EXPECT_EQ(r.status, FileStatus::Ok);
    EXPECT_EQ(r.removed, c.removed);
    EXPECT_EQ(Letters(), c.after);
    EXPECT_EQ(Bytes("patients.bdm").size(), std::string(c.after).size() * 256);
    for (std::size_t i = 0; i < c.states.size(); ++i) {
        const char letter = static_cast<char>('A' + i);
        if (c.states[i] == 2)
            EXPECT_TRUE(HasNoFiles(letter)) << letter;
        else
            EXPECT_TRUE(HasFiles(letter)) << letter;
    }
    EXPECT_TRUE(rec.failed.empty());
    if (c.removed == 0) {
        EXPECT_EQ(Bytes("patients.bdm"), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, PatientCompactionCases,
                         ::testing::Values(CompactCase{"ABCD", {1, 2, 1, 2}, "AC", 2},
                                           CompactCase{"OnlyDeleted", {2}, "", 1},
                                           CompactCase{"NoneDeleted", {1, 1, 10}, "ABC", 0},
                                           CompactCase{"Empty", {}, "", 0},
                                           CompactCase{"AllDeleted", {2, 2, 2}, "", 3},
                                           CompactCase{"DeletedFirst", {2, 2, 1}, "C", 2},
                                           // state 10 is exported and marked, not deleted: kept
                                           CompactCase{"Mixed", {1, 2, 10, 1, 2, 2, 1}, "AGCD", 3}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(PatientCompaction, MovedRecordKeepsItsContentWithANewModificationTime) {
    Build({1, 2, 1, 2});
    Patient c;
    c.position = 512;
    ASSERT_EQ(ReadRecord(m_db.path, c), FileStatus::Ok);
    Recorder rec;
    CompactDatabase(m_db, rec, kNow + 100);
    Patient moved;
    moved.position = 256;
    ASSERT_EQ(ReadRecord(m_db.path, moved), FileStatus::Ok);
    PatientRecord expected = c.record;
    expected.modified = static_cast<std::uint32_t>(kNow + 100);
    EXPECT_EQ(std::memcmp(&moved.record, &expected, 256), 0);
    // The log is not changed.
    const std::string log = Bytes("patients.bdt");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\r'), 4);
    EXPECT_THAT(rec.deleting,
                ::testing::ElementsAre(
                    m_dir.File(UniqueOf('B') + ".CAL"), m_dir.File(UniqueOf('B') + ".TAG"),
                    m_dir.File(UniqueOf('B') + ".cmt"), m_dir.File(UniqueOf('D') + ".CAL"),
                    m_dir.File(UniqueOf('D') + ".TAG"), m_dir.File(UniqueOf('D') + ".cmt")));
}

TEST_F(PatientCompaction, UndeletableFileIsReportedFirstThenOthers) {
    Build({1, 2});
    // Entries that cannot be deleted as files, sorted first and among the others.
    ASSERT_EQ(::mkdir(m_dir.File(UniqueOf('B') + ".A").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(m_dir.File(UniqueOf('B') + ".Z").c_str(), 0755), 0);
    Recorder rec;
    CompactionResult r = CompactDatabase(m_db, rec, kNow);
    EXPECT_EQ(r.removed, 1);
    using P = std::pair<std::string, bool>;
    EXPECT_THAT(rec.failed, ::testing::ElementsAre(P{m_dir.File(UniqueOf('B') + ".A"), true},
                                                   P{m_dir.File(UniqueOf('B') + ".Z"), false}));
    EXPECT_TRUE(HasNoFiles('B'));  // the others are deleted all the same
    EXPECT_EQ(Letters(), "A");
}

TEST_F(PatientCompaction, PatientExportedTwiceIntoOneFileKeepsBothRecords) {
    Build({1, 1});
    // A, B, and a second record of B, as a second export of B into this file leaves it.
    std::string f = Bytes("patients.bdm");
    m_dir.Write("patients.bdm", f + f.substr(256));
    const std::string before = Bytes("patients.bdm");
    Recorder rec;
    CompactionResult r = CompactDatabase(m_db, rec, kNow + 100);
    EXPECT_EQ(r.status, FileStatus::Ok);
    EXPECT_EQ(r.removed, 0);
    EXPECT_EQ(Bytes("patients.bdm"), before);
    EXPECT_TRUE(HasFiles('B'));
    EXPECT_TRUE(rec.deleting.empty());
}

// A, C; then B deleted with C moved into its place and killed before C's original was marked.
TEST_F(PatientCompaction, MoveInterruptedBeforeTheMarkIsFinishedByTheRerun) {
    Build({1, 1, 1});
    std::string f = Bytes("patients.bdm");
    const std::string a = f.substr(0, 256), c = f.substr(512, 256);
    m_dir.Write("patients.bdm", a + c + c);
    m_dir.Write("patients.cpk", "1 2\n");
    Recorder rec;
    CompactionResult r = CompactDatabase(m_db, rec, kNow + 100);
    EXPECT_EQ(r.removed, 1);
    EXPECT_EQ(Letters(), "AC");
    EXPECT_TRUE(HasFiles('C'));
    EXPECT_FALSE(zel::platform::FileExists(m_dir.File("patients.cpk")));
}

TEST_F(PatientCompaction, BusyDatabaseIsLeftAlone) {
    Build({1, 2});
    LockWaitMs() = 10;
    LockedFile other;
    ASSERT_EQ(other.Open(m_db.path), FileStatus::Ok);
    Recorder rec;
    EXPECT_EQ(CompactDatabase(m_db, rec, kNow).status, FileStatus::Busy);
    other.Close();
    EXPECT_EQ(Letters(), "AB");
    EXPECT_TRUE(HasFiles('B'));
}

TEST_F(PatientCompaction, KilledAtAnyPointLosesNoLivePatient) {
    const std::vector<std::uint32_t> states = {1, 2, 1, 2, 2, 1, 1, 2, 1, 2};
    const std::string live = "ACFGI";
    const std::string deleted = "BDEHJ";
    Build(states);
    const std::string original = Bytes("patients.bdm");
    std::map<std::string, std::string> originalFiles;
    for (std::size_t i = 0; i < states.size(); ++i)
        for (const char* ext : kExtensions) {
            std::string name = UniqueOf(static_cast<char>('A' + i)) + ext;
            originalFiles[name] = "data";
        }

    int completedAt = 0;
    for (int n = 1; n < 200 && completedAt == 0; ++n) {
        // Start each run from the same database and files.
        m_dir.Write("patients.bdm", original);
        for (const auto& [name, text] : originalFiles) m_dir.Write(name, text);

        const zel::testing::ChildEnd end =
            zel::testing::RunKilledAt<CompactionObserver>(n, [this](CompactionObserver& killer) {
                CompactDatabase(m_db, killer, kNow + 100);
                return true;
            });
        ASSERT_NE(end, zel::testing::ChildEnd::Failed);
        if (end == zel::testing::ChildEnd::Completed) completedAt = n;

        // Every live patient is still in the file with all its files.
        const std::string letters = Letters();
        for (char c : live) {
            EXPECT_NE(letters.find(c), std::string::npos) << "patient " << c << " lost at " << n;
            EXPECT_TRUE(HasFiles(c)) << "files of " << c << " lost at " << n;
        }
        // A rerun completes the work.
        Recorder rec;
        CompactionResult r = CompactDatabase(m_db, rec, kNow + 200);
        ASSERT_EQ(r.status, FileStatus::Ok);
        std::string after = Letters();
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, live) << "after kill at " << n;
        for (char c : deleted) EXPECT_TRUE(HasNoFiles(c)) << c << " at " << n;
        for (char c : live) EXPECT_TRUE(HasFiles(c)) << c << " at " << n;
    }
    // 15 deletions, 3 moves of three steps (journal, copy, mark), the cut: the child was
    // stopped at every one of them.
    EXPECT_EQ(completedAt, 15 + 3 * 3 + 1 + 1);
}

}  // namespace
