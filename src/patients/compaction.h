#pragma once
// Compaction: removes the records marked deleted, deletes their patients' files and shortens
// the record file, in an order that a process killed at any moment never loses a live patient.

#include "patients/database.h"

#include <ctime>
#include <string>

namespace zel::patients {

class CompactionObserver {
public:
    virtual ~CompactionObserver() = default;
    // The path of each file about to be deleted (the status window shows it).
    virtual void Deleting(const std::string& /*path*/) {}
    // A file that could not be deleted; first is set for the first such file of its patient.
    virtual void DeleteFailed(const std::string& /*path*/, bool /*first*/) {}
    // After every change on disk: a file deleted, a record written, the file cut.
    virtual void Changed() {}
};

struct CompactionResult {
    FileStatus status = FileStatus::Ok;
    int removed = 0;  // records removed from the file
};

// The whole compaction runs under the record file's lock.
//  1. Delete the files of every patient marked deleted (state exactly 2) unless a live record
//     carries the same unique name. The records stay marked: a rerun finds nothing more.
//  2. Fill each hole from the front with the last live record, rewritten with a new
//     modification time, then mark the original deleted. A journal beside the file (N + ".cpk")
//     names the move in progress, so that a rerun after a kill between the two writes marks
//     the original and keeps the copy.
//  3. Cut the file after the live records.
// A database without deleted records is left as it is, whatever it holds: two records of one
// patient (exported twice into one file) both stay.
CompactionResult CompactDatabase(const DatabaseLocation& db, CompactionObserver& observer,
                                 std::time_t now = std::time(nullptr));

}  // namespace zel::patients
