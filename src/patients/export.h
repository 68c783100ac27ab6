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

// Marks the record at position exported (state bit 8, RewriteRecord), appends it to the
// target database file and copies every file of the patient into the target's directory.
FileStatus ExportPatient(const DatabaseLocation& db, std::uint32_t position,
                         const std::string& targetDbPath, ExportObserver& observer,
                         std::time_t now = std::time(nullptr));

}  // namespace zel::patients
