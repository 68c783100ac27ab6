// Several workstations on one database at once: threads of this process and zelmora-cli
// processes create, modify, delete, export and compact in parallel. Afterwards every patient is
// there exactly once with its last change, every deleted one is gone with its files, and every
// export reached the target.

#include "common/runprogram.h"
#include "common/tempdir.h"
#include "patients/comments.h"
#include "patients/compaction.h"
#include "patients/database.h"
#include "patients/export.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

using namespace zel::patients;

namespace {

struct Expected {
    std::string firstName;
    bool deleted = false;
    bool hasComment = false;
};

class Book {
public:
    void Created(const std::string& u, const std::string& first, bool comment) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_patients[u] = {first, false, comment};
    }
    void Modified(const std::string& u, const std::string& first) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_patients[u].firstName = first;
    }
    void Deleted(const std::string& u) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_patients[u].deleted = true;
    }
    void Exported(const std::string& u) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_exports[u];
    }
    std::map<std::string, Expected> Patients() const { return m_patients; }
    std::map<std::string, int> Exports() const { return m_exports; }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Expected> m_patients;
    std::map<std::string, int> m_exports;
};

class Quiet : public CompactionObserver, public ExportObserver {};

// An action drawn by weight: create, modify, delete, export, compact (create alone while the
// worker has no patient).
int Draw(std::mt19937& rng, bool any, std::initializer_list<double> weights) {
    if (!any) return 0;
    std::discrete_distribution<int> d(weights);
    return d(rng);
}

// Retries while another workstation holds the file.
template <typename Fn>
FileStatus Patiently(Fn fn) {
    FileStatus st;
    while ((st = fn()) == FileStatus::Busy) std::this_thread::yield();
    return st;
}

class ConcurrentWorkstations : public ::testing::Test {
protected:
    void SetUp() override {
        LockWaitMs() = 60000;
        m_db = SplitDatabasePath(m_dir.File("p.bdm"));
        m_dir.Write("out/.keep", "");
        m_target = m_dir.File("out/x.bdm");
    }
    void TearDown() override { LockWaitMs() = kDefaultLockWaitMs; }

    // A workstation of this process: its own patients only, so that what it expects is known.
    void ThreadWorker(int id, int steps) {
        std::mt19937 rng(static_cast<std::uint32_t>(1000 + id));
        std::vector<std::string> mine;
        for (int step = 0; step < steps; ++step) {
            // Many deletions and compactions: records keep moving under the other workers.
            const int what = Draw(rng, !mine.empty(), {3, 2, 2, 1, 2});
            const std::string u = mine.empty() ? "" : mine[rng() % mine.size()];
            if (what == 0) {
                Patient p;
                p.record.SetName("T" + std::to_string(id));
                p.record.SetFirstName("t" + std::to_string(step));
                ASSERT_EQ(Patiently([&] { return AppendNewRecord(m_db, p); }), FileStatus::Ok);
                ASSERT_EQ(Patiently([&] {
                              return AppendCommentStamp(CommentPath(m_db, p.record), p.record);
                          }),
                          FileStatus::Ok);
                m_book.Created(p.record.Unique(), p.record.FirstName(), true);
                mine.push_back(p.record.Unique());
            } else if (what == 1) {
                const std::string first = "m" + std::to_string(id) + "-" + std::to_string(step);
                ASSERT_EQ(Patiently([&] {
                              return UpdatePatient(
                                  m_db.path, u, [&](PatientRecord& r) { r.SetFirstName(first); });
                          }),
                          FileStatus::Ok);
                m_book.Modified(u, first);
            } else if (what == 2) {
                ASSERT_EQ(Patiently([&] { return MarkDeleted(m_db.path, u); }), FileStatus::Ok);
                m_book.Deleted(u);
                std::erase(mine, u);
            } else if (what == 3) {
                Quiet quiet;
                ASSERT_EQ(Patiently([&] { return ExportPatient(m_db, u, m_target, quiet); }),
                          FileStatus::Ok);
                m_book.Exported(u);
            } else {
                Quiet quiet;
                ASSERT_EQ(Patiently([&] { return CompactDatabase(m_db, quiet).status; }),
                          FileStatus::Ok);
            }
        }
    }

    // zelmora-cli, as another workstation would run it; 3 means locked: again.
    zel::testing::ProgramResult Cli(const std::string& args) {
        zel::testing::ProgramResult r;
        do {
            r = zel::testing::RunCommand("'" + zel::testing::BinaryDir() +
                                         "/bin/zelmora-cli' patients " + args + " --db '" +
                                         m_db.path + "' 2>/dev/null");
        } while (r.status == 3);
        return r;
    }

    void ProcessWorker(int id, int steps) {
        std::mt19937 rng(static_cast<std::uint32_t>(2000 + id));
        std::vector<std::string> mine;
        for (int step = 0; step < steps; ++step) {
            const int what = Draw(rng, !mine.empty(), {3, 4, 1, 1, 1});
            const std::string u = mine.empty() ? "" : mine[rng() % mine.size()];
            if (what == 0) {
                const std::string first = "p" + std::to_string(step);
                auto r = Cli("create --name P" + std::to_string(id) + " --first-name " + first);
                ASSERT_EQ(r.status, 0);
                // Read by hand: std::regex shares a locale cache between threads unguarded.
                const std::string tag = "\"unique\":\"";
                const std::size_t at = r.out.find(tag);
                ASSERT_NE(at, std::string::npos) << r.out;
                const std::string created = r.out.substr(at + tag.size(), 15);
                m_book.Created(created, first, false);
                mine.push_back(created);
            } else if (what == 1) {
                const std::string first = "q" + std::to_string(id) + "-" + std::to_string(step);
                ASSERT_EQ(Cli("modify " + u + " --first-name " + first).status, 0);
                m_book.Modified(u, first);
            } else if (what == 2) {
                ASSERT_EQ(Cli("delete " + u).status, 0);
                m_book.Deleted(u);
                std::erase(mine, u);
            } else if (what == 3) {
                ASSERT_EQ(Cli("export " + u + " --to '" + m_target + "'").status, 0);
                m_book.Exported(u);
            } else {
                ASSERT_EQ(Cli("compact").status, 0);
            }
        }
    }

    zel::testing::TempDir m_dir;
    DatabaseLocation m_db;
    std::string m_target;
    Book m_book;
};

TEST_F(ConcurrentWorkstations, EveryPatientOnceWithItsLastChange) {
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) workers.emplace_back([this, i] { ThreadWorker(i, 60); });
    for (int i = 0; i < 2; ++i) workers.emplace_back([this, i] { ProcessWorker(i, 20); });
    for (std::thread& t : workers) t.join();
    if (HasFatalFailure()) return;

    Quiet quiet;
    ASSERT_EQ(CompactDatabase(m_db, quiet).status, FileStatus::Ok);
    std::vector<Patient> all;
    ASSERT_EQ(ReadAllRecords(m_db.path, all), FileStatus::Ok);
    std::map<std::string, int> seen;
    for (const Patient& p : all) ++seen[p.record.Unique()];

    const std::map<std::string, Expected> expected = m_book.Patients();
    const std::map<std::string, int> exports = m_book.Exports();
    std::size_t live = 0;
    for (const auto& [u, e] : expected) {
        if (e.deleted) {
            EXPECT_EQ(seen.count(u), 0u) << u << " was deleted";
            EXPECT_FALSE(zel::platform::FileExists(m_dir.File(u + ".cmt"))) << u;
            continue;
        }
        ++live;
        ASSERT_EQ(seen[u], 1) << u << " must be there exactly once";
        for (const Patient& p : all) {
            if (p.record.Unique() != u) continue;
            EXPECT_EQ(p.record.FirstName(), e.firstName) << u;
            EXPECT_EQ((p.record.state & kStateExported) != 0, exports.count(u) != 0) << u;
        }
        EXPECT_EQ(zel::platform::FileExists(m_dir.File(u + ".cmt")), e.hasComment) << u;
    }
    EXPECT_EQ(all.size(), live) << "a patient nobody created";

    std::vector<Patient> exported;
    ASSERT_EQ(ReadAllRecords(m_target, exported), FileStatus::Ok);
    std::map<std::string, int> arrived;
    for (const Patient& p : exported) ++arrived[p.record.Unique()];
    EXPECT_EQ(arrived, exports);
    const std::string log = m_dir.Read("p.bdt");
    EXPECT_EQ(static_cast<std::size_t>(std::count(log.begin(), log.end(), '\r')), expected.size());
}

}  // namespace
