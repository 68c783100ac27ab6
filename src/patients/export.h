#pragma once
// Export of patients to another database: the record appended there, the files copied beside.

#include "patients/database.h"

#include <ctime>
#include <string>

namespace zel::patients {

class ExportObserver {
public:
    virtual ~ExportObserver() = default;
    // "NAME, First, UNIQUE, index" once the record is appended.
    virtual void PatientExported(const std::string& /*line*/) {}
    // Each file copied; index counts the patient's files from 0.
    virtual void FileCopied(const std::string& /*from*/, const std::string& /*to*/, int /*index*/) {
    }
    // A file that could not be copied (it exists at the destination, or the copy failed);
    // first is set for the patient's first file.
    virtual void CopyFailed(const std::string& /*from*/, const std::string& /*to*/,
                            bool /*first*/) {}
};

// Under the database's lock from start to end: finds the patient by unique name, appends its
// record with state bit 8 and the new modification time to the target database file, marks
// every record of that name the same way, and copies every file of the patient into the
// target's directory. The database itself as the target is SameFile; a target that is not a
// database is NotDatabase and stays as it is.
FileStatus ExportPatient(const DatabaseLocation& db, std::string_view unique,
                         const std::string& targetDbPath, ExportObserver& observer,
                         std::time_t now = std::time(nullptr));

// Whether two paths name one file (the same inode); false when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace zel::patients
