#include "patients/compaction.h"

#include "patients/patientfiles.h"
#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>

#include <unistd.h>

namespace zel::patients {
namespace {

std::string Identity(const PatientRecord& r) {
    return r.Unique() + '\0' + std::to_string(r.created);
}

// The move in progress: record positions "front back", written before the move and removed
// once the original is marked deleted. Two live copies of one patient without it are the
// operator's (a patient exported twice into one file) and stay.
std::string JournalPath(const DatabaseLocation& db) {
    return DirectoryPrefix(db.directory) + db.name + ".cpk";
}

std::optional<std::pair<std::size_t, std::size_t>> ReadJournal(const std::string& path) {
    std::optional<std::string> text = platform::ReadWholeFile(path);
    if (!text) return std::nullopt;
    unsigned long long front = 0, back = 0;
    if (std::sscanf(text->c_str(), "%llu %llu", &front, &back) != 2) return std::nullopt;
    return std::make_pair(static_cast<std::size_t>(front), static_cast<std::size_t>(back));
}

// A kill between the copy and the marking left the moved patient twice: the original goes.
bool FinishInterruptedMove(const DatabaseLocation& db, LockedFile& file,
                           std::vector<PatientRecord>& recs) {
    const std::string journal = JournalPath(db);
    auto move = ReadJournal(journal);
    if (!move) {
        if (platform::FileExists(journal)) ::unlink(journal.c_str());
        return true;
    }
    const auto [front, back] = *move;
    if (front < back && back < recs.size() && !recs[front].IsDeleted() && !recs[back].IsDeleted() &&
        Identity(recs[front]) == Identity(recs[back])) {
        recs[back].state = kStateDeleted;
        if (!file.WriteAt(&recs[back], kRecordSize, back * kRecordSize) || !file.Sync())
            return false;
    }
    return ::unlink(journal.c_str()) == 0 || errno == ENOENT;
}

}  // namespace

CompactionResult CompactDatabase(const DatabaseLocation& db, CompactionObserver& observer,
                                 std::time_t now) {
    CompactionResult result;
    LockedFile file;
    result.status = OpenDatabaseFile(db.path, file);
    if (result.status != FileStatus::Ok) return result;
    // A file that is not a database is left as it is: its "names" would pick files to delete.
    std::vector<Patient> all;
    result.status = ReadRecords(file, all);
    if (result.status != FileStatus::Ok) return result;
    const std::size_t count = all.size();
    std::vector<PatientRecord> recs(count);
    for (std::size_t i = 0; i < count; ++i) recs[i] = all[i].record;
    if (!FinishInterruptedMove(db, file, recs)) {
        result.status = FileStatus::Failed;
        return result;
    }

    std::vector<bool> keep(count, false);
    std::unordered_set<std::string> liveNames;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (recs[i].IsDeleted()) continue;
        keep[i] = true;
        liveNames.insert(recs[i].Unique());
        ++kept;
    }
    result.removed = static_cast<int>(count - kept);
    if (result.removed == 0) return result;

    // 1. Files of the deleted patients, while their records still say so.
    const std::string dir = DirectoryPrefix(db.directory);
    std::map<std::string, std::vector<std::string>> files = FilesByPatient(db);
    std::set<std::string> done;
    for (std::size_t i = 0; i < count; ++i) {
        if (!recs[i].IsDeleted()) continue;
        const std::string unique = recs[i].Unique();
        if (liveNames.count(unique) || !done.insert(unique).second) continue;
        auto it = files.find(unique);
        if (it == files.end()) continue;
        bool first = true;
        for (const std::string& name : it->second) {
            const std::string path = dir + name;
            observer.Deleting(path);
            if (::unlink(path.c_str()) != 0 && errno != ENOENT)
                observer.DeleteFailed(path, first);
            else
                observer.Changed();
            first = false;
        }
    }

    // 2. Holes from the front, live records from the back: the copy is written, then the
    //    original marked deleted, the journal telling a rerun which of the two goes.
    const std::string journal = JournalPath(db);
    std::size_t front = 0;
    std::size_t back = count;
    auto nextHole = [&] {
        while (front < count && keep[front]) ++front;
    };
    auto prevLive = [&] {
        while (back > 0 && !keep[back - 1]) --back;
    };
    auto fail = [&] {
        result.status = FileStatus::Failed;
        return result;
    };
    nextHole();
    prevLive();
    while (front < count && back > 0 && front < back - 1) {
        const std::size_t from = back - 1;
        if (!platform::WriteFileAtomic(journal,
                                       std::to_string(front) + " " + std::to_string(from) + "\n"))
            return fail();
        observer.Changed();
        PatientRecord moved = recs[from];
        moved.modified = static_cast<std::uint32_t>(now);
        if (!file.WriteAt(&moved, kRecordSize, front * kRecordSize) || !file.Sync()) return fail();
        observer.Changed();
        PatientRecord original = recs[from];
        original.state = kStateDeleted;
        if (!file.WriteAt(&original, kRecordSize, from * kRecordSize) || !file.Sync())
            return fail();
        observer.Changed();
        keep[front] = true;
        keep[from] = false;
        nextHole();
        prevLive();
    }
    ::unlink(journal.c_str());

    // 3. Every live record now lies before the cut.
    if (!file.Truncate(kept * kRecordSize)) return fail();
    observer.Changed();
    return result;
}

}  // namespace zel::patients
