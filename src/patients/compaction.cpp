#include "patients/compaction.h"

#include "patients/patientfiles.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <unordered_set>

#include <unistd.h>

namespace zel::patients {
namespace {

std::string Identity(const PatientRecord& r) {
    return r.Unique() + '\0' + std::to_string(r.created);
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

    std::vector<bool> keep(count, false);
    std::unordered_set<std::string> seen;
    std::unordered_set<std::string> liveNames;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (recs[i].IsDeleted()) continue;
        if (!seen.insert(Identity(recs[i])).second) continue;  // left twice by a kill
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

    // 2. Holes from the front, live records from the back.
    std::size_t front = 0;
    std::size_t back = count;
    auto nextHole = [&] {
        while (front < count && keep[front]) ++front;
    };
    auto prevLive = [&] {
        while (back > 0 && !keep[back - 1]) --back;
    };
    nextHole();
    prevLive();
    while (front < count && back > 0 && front < back - 1) {
        PatientRecord moved = recs[back - 1];
        moved.modified = static_cast<std::uint32_t>(now);
        if (!file.WriteAt(&moved, kRecordSize, front * kRecordSize)) {
            result.status = FileStatus::Failed;
            return result;
        }
        observer.Changed();
        keep[front] = true;
        keep[back - 1] = false;
        nextHole();
        prevLive();
    }

    // 3. Every live record now lies before the cut; make the moves durable first.
    file.Sync();
    if (!file.Truncate(kept * kRecordSize)) {
        result.status = FileStatus::Failed;
        return result;
    }
    observer.Changed();
    return result;
}

}  // namespace zel::patients
