#include "patients/export.h"

#include "core/uniquename.h"
#include "patients/patientfiles.h"

#include <cstring>

#include <sys/stat.h>

namespace zel::patients {

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

FileStatus ExportPatient(const DatabaseLocation& db, std::string_view unique,
                         const std::string& targetDbPath, ExportObserver& observer,
                         std::time_t now) {
    if (!core::IsValidUniqueName(unique)) return FileStatus::InvalidName;
    if (SameFile(db.path, targetDbPath)) return FileStatus::SameFile;
    LockedFile file;
    FileStatus st = OpenDatabaseFile(db.path, file);
    std::vector<Patient> named;
    if (st == FileStatus::Ok) st = RecordsOf(file, unique, named);
    if (st != FileStatus::Ok) return st;

    Patient copy = named.front();
    copy.record.state |= kStateExported;
    copy.record.modified = static_cast<std::uint32_t>(now);
    {
        // The copy goes first, so a target that cannot be written leaves the source unmarked;
        // both records get the same bytes.
        LockedFile target;
        st = target.Open(targetDbPath, LockedFile::kCreate | LockedFile::kNoFollow);
        if (st != FileStatus::Ok) return st;
        // Checked again on the open file: a link or a rename may have made it the same.
        if (SameFile(db.path, targetDbPath)) return FileStatus::SameFile;
        if ((st = AppendRecordTo(copy, target)) != FileStatus::Ok) return st;
    }
    for (Patient& p : named) {
        p.record.state |= kStateExported;
        p.record.modified = static_cast<std::uint32_t>(now);
        if (!file.WriteAt(&p.record, kRecordSize, p.position)) return FileStatus::Failed;
    }
    observer.PatientExported(copy.record.Name() + ", " + copy.record.FirstName() + ", " +
                             copy.record.Unique() + ", " +
                             std::to_string(copy.position / kRecordSize));

    // Still under the database's lock: a compaction cannot delete the files being copied.
    const std::string from = DirectoryPrefix(db.directory);
    const std::string to = DirectoryPrefix(SplitDatabasePath(targetDbPath).directory);
    int index = 0;
    for (const std::string& name : PatientFiles(db, unique)) {
        if (CopyFileExclusive(from + name, to + name))
            observer.FileCopied(from + name, to + name, index);
        else
            observer.CopyFailed(from + name, to + name, index == 0);
        ++index;
    }
    return FileStatus::Ok;
}

}  // namespace zel::patients
