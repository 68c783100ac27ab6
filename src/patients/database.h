#pragma once
// The current database, the current patient, and the record operations on a .bdm file.

#include "patients/lockedfile.h"
#include "patients/record.h"

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zel::patients {

struct DatabaseLocation {
    std::string path;       // the .bdm file
    std::string directory;  // directory part, ending with "/" (empty for a bare file name)
    std::string name;       // file name without extension
};

DatabaseLocation SplitDatabasePath(std::string_view path);

// D + N + ".bdt", the creation log beside the record file.
std::string LogPathOf(const DatabaseLocation& db);

// Process-wide: the current database (start-up, database selection) and the current patient,
// valid while PatientOpen is set.
const DatabaseLocation& CurrentDatabase();
void SetCurrentDatabase(std::string_view path);
Patient& CurrentPatient();
// Forgets both (tests).
void ResetPatientState();

// Draws one unique-name candidate: 15 capitals "A".."Z".
using UniqueNameSource = std::function<std::string()>;
// Letters drawn uniformly from a generator seeded by the system's entropy source.
std::string DrawUniqueName();

// Opens the record file for reading and writing under its lock, creating it when missing. Only a
// regular file is opened.
FileStatus OpenDatabaseFile(const std::string& dbPath, LockedFile& file);

// Every whole record of an open database file; a partial record at the end is ignored. A file
// holding any record that cannot be a patient record (IsPatientRecord) is NotDatabase.
FileStatus ReadRecords(const LockedFile& file, std::vector<Patient>& out);

// Reads the 256 bytes at the patient's position; a record that cannot be read wholly, or that
// is not a patient record, leaves the object as it was.
FileStatus ReadRecord(const std::string& dbPath, Patient& patient);

// The records of that unique name in an open database file, live ones first, each group in
// file order: what every operation on one patient acts on. NotFound when there is none.
FileStatus RecordsOf(const LockedFile& file, std::string_view unique, std::vector<Patient>& named);

// Finds a patient by unique name under the file's lock: the first live record of that name,
// else the first record of it. A position is only good until the lock is released: every
// operation below finds its records again by unique name.
FileStatus FindPatient(const std::string& dbPath, std::string_view unique, Patient& out);

// Applies edit to every record of that unique name (a compaction that was killed may have left
// a patient twice), sets their modification time to now and writes them, all under one lock.
// found, when given, receives the first live record of the name as written.
using RecordEdit = std::function<void(PatientRecord&)>;
FileStatus UpdatePatient(const std::string& dbPath, std::string_view unique, const RecordEdit& edit,
                         std::time_t now = std::time(nullptr), Patient* found = nullptr);

// Writes the patient's record, with the modification time set to now, over every record of its
// unique name, and sets its position to the first of them.
FileStatus RewriteRecord(const std::string& dbPath, Patient& patient,
                         std::time_t now = std::time(nullptr));
// Completes the record (unique name not yet in the database, times, state 1) and appends it
// after the last whole record, then logs the creation in the .bdt file. A database whose next
// position lies beyond kMaxRecordPosition is TooLarge.
FileStatus AppendNewRecord(const DatabaseLocation& db, Patient& patient,
                           std::time_t now = std::time(nullptr),
                           const UniqueNameSource& source = DrawUniqueName);
// Writes the record unchanged after the last whole record of another database file (never
// through a symbolic link) and sets the patient's position there.
FileStatus AppendRecordTo(Patient& patient, const std::string& otherDbPath);
// The same into a database file already open and locked.
FileStatus AppendRecordTo(Patient& patient, LockedFile& other);

// Every whole record of the file; a partial record at the end is ignored.
FileStatus ReadAllRecords(const std::string& dbPath, std::vector<Patient>& out);

struct ListEntry {
    std::string line;  // "NAME, First  [D] "
    RecordPosition position = 0;
    std::string unique;
};

// One line per record in file order; an empty or missing file gives an empty list.
FileStatus ListPatients(const std::string& dbPath, std::vector<ListEntry>& out);
std::vector<ListEntry> ListLines(const std::vector<Patient>& patients);
// Alphabetical by line as the sorted list boxes show them: letters compare without regard to
// case or accents, ties in byte order.
void SortList(std::vector<ListEntry>& list);
// First line that begins with prefix, without regard to case; -1 when none.
int FindPrefix(const std::vector<ListEntry>& list, std::string_view prefix);

// Marks every record of that unique name deleted (state exactly 2).
FileStatus MarkDeleted(const std::string& dbPath, std::string_view unique,
                       std::time_t now = std::time(nullptr));

}  // namespace zel::patients
