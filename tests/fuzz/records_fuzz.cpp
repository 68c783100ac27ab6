// A patient database file as found on disk: either every operation refuses it and leaves it as
// it is, or every operation works, compaction keeps each live record (a patient exported twice
// into the file keeps its two), and no file but a patient's is ever deleted.
//
// Input: the bytes of the .bdm file.

#include "fuzz/target.h"
#include "patients/compaction.h"
#include "patients/database.h"
#include "patients/export.h"
#include "platform/files.h"

#include <filesystem>
#include <map>

namespace {

using namespace zel::patients;
using zel::fuzz::Require;

class Quiet : public CompactionObserver, public ExportObserver {};

std::string Identity(const PatientRecord& r) {
    return r.Unique() + "/" + std::to_string(r.created);
}

void RefusedEverywhere(const DatabaseLocation& db, const std::string& bytes,
                       const std::string& target) {
    Patient p;
    std::vector<ListEntry> list;
    Quiet quiet;
    Require(AppendNewRecord(db, p, 1000) == FileStatus::NotDatabase, "no append to garbage");
    Require(ListPatients(db.path, list) == FileStatus::NotDatabase && list.empty(),
            "garbage lists nothing");
    Require(MarkDeleted(db.path, "AAAAAAAAAAAAAAA", 1000) == FileStatus::NotDatabase,
            "no delete in garbage");
    Require(CompactDatabase(db, quiet, 1000).status == FileStatus::NotDatabase,
            "no compaction of garbage");
    Require(ExportPatient(db, "AAAAAAAAAAAAAAA", target, quiet, 1000) == FileStatus::NotDatabase,
            "no export from garbage");
    Require(zel::platform::ReadWholeFile(db.path) == bytes, "garbage is left as it is");
}

}  // namespace

ZEL_FUZZ_TARGET(data, size) {
    namespace fs = std::filesystem;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string& dir = zel::fuzz::Scratch();
    std::error_code ec;
    fs::remove_all(dir + "/out", ec);
    fs::remove(dir + "/fuzz.bdt", ec);
    fs::create_directories(dir + "/out");
    const DatabaseLocation db = SplitDatabasePath(zel::fuzz::PutFile("fuzz.bdm", bytes));
    const std::string target = dir + "/out/x.bdm";
    // Files that are nobody's: a damaged record must never name them.
    for (const char* keep : {"zelmora.cfg", "notes.txt", "fuzz.bdt", "ZELMORA.cfg"})
        zel::fuzz::PutFile(keep, "keep");

    std::vector<Patient> all;
    FileStatus st = ReadAllRecords(db.path, all);
    if (st == FileStatus::NotDatabase) {
        RefusedEverywhere(db, bytes, target);
        return 0;
    }
    Require(st == FileStatus::Ok, "a regular file reads");
    std::vector<ListEntry> lines = ListLines(all);
    SortList(lines);
    for (const Patient& p : all) {
        Require(IsPatientRecord(p.record), "only patient records are read");
        FindPrefix(lines, p.record.Name().substr(0, 2));
    }

    std::map<std::string, int> live;  // identity -> copies, of the live records at the end
    std::string chosen;
    if (!all.empty()) {
        chosen = all[static_cast<unsigned char>(bytes[0]) % all.size()].record.Unique();
        Quiet quiet;
        Require(UpdatePatient(
                    db.path, chosen, [](PatientRecord& r) { r.SetFirstName("Zoé"); }, 2000) ==
                    FileStatus::Ok,
                "a listed patient can be modified");
        Patient found;
        Require(FindPatient(db.path, chosen, found) == FileStatus::Ok &&
                    found.record.FirstName() == "Zoé",
                "a modified patient is found with its change");
        Require(ExportPatient(db, chosen, target, quiet, 2000) == FileStatus::Ok,
                "a listed patient can be exported");
        if (bytes.size() > 1 && (bytes[1] & 1))
            Require(MarkDeleted(db.path, chosen, 2000) == FileStatus::Ok,
                    "a listed patient can be deleted");
    }
    all.clear();
    Require(ReadAllRecords(db.path, all) == FileStatus::Ok, "still a database");
    std::map<std::string, int> before;
    for (const Patient& p : all)
        if (!p.record.IsDeleted()) {
            live[Identity(p.record)] = 0;
            ++before[Identity(p.record)];
        }

    Quiet quiet;
    CompactionResult c = CompactDatabase(db, quiet, 3000);
    Require(c.status == FileStatus::Ok, "a database compacts");
    all.clear();
    Require(ReadAllRecords(db.path, all) == FileStatus::Ok, "still a database after compaction");
    for (const Patient& p : all) {
        Require(!p.record.IsDeleted(), "compaction leaves no deleted record");
        auto it = live.find(Identity(p.record));
        Require(it != live.end(), "compaction invents no patient");
        ++it->second;
    }
    // A patient exported twice into one file has two records: both stay.
    for (const auto& [identity, copies] : live)
        Require(copies == before[identity], "compaction keeps every live record");
    for (const char* keep : {"zelmora.cfg", "notes.txt", "fuzz.bdt", "ZELMORA.cfg"})
        Require(fs::exists(dir + "/" + keep), "compaction deletes only patients' files");

    Patient added;
    added.record.SetName("NOUVEAU");
    Require(AppendNewRecord(db, added, 4000) == FileStatus::Ok, "a database takes a patient");
    std::vector<Patient> after;
    Require(ReadAllRecords(db.path, after) == FileStatus::Ok && after.size() == all.size() + 1,
            "the new patient is there");
    return 0;
}
