#include "patients/export.h"

#include "patients/patientfiles.h"

#include <cstdio>

namespace zel::patients {

FileStatus ExportPatient(const DatabaseLocation& db, std::uint32_t position,
                         const std::string& targetDbPath, ExportObserver& observer,
                         std::time_t now) {
    Patient patient;
    patient.position = position;
    FileStatus st = ReadRecord(db.path, patient);
    if (st != FileStatus::Ok) return st;
    patient.record.state |= kStateExported;
    patient.record.modified = static_cast<std::uint32_t>(now);
    // The copy goes first, so a target that cannot be written leaves the source unmarked; both
    // records get the same bytes.
    Patient copy = patient;
    st = AppendRecordTo(copy, targetDbPath);
    if (st != FileStatus::Ok) return st;
    st = RewriteRecord(db.path, patient, now);
    if (st != FileStatus::Ok) return st;
    patient.position = copy.position;
    observer.PatientExported(patient.record.Name() + ", " + patient.record.FirstName() + ", " +
                             patient.record.Unique() + ", " +
                             std::to_string(patient.position / kRecordSize));

    const std::string unique = patient.record.Unique();
    const std::string from = DirectoryPrefix(db.directory);
    const std::string to = DirectoryPrefix(SplitDatabasePath(targetDbPath).directory);
    int index = 0;
    for (const std::string& name : PatientFiles(db.directory, unique)) {
        if (CopyFileExclusive(from + name, to + name))
            observer.FileCopied(from + name, to + name, index);
        else
            observer.CopyFailed(from + name, to + name, index == 0);
        ++index;
    }
    return FileStatus::Ok;
}

}  // namespace zel::patients
