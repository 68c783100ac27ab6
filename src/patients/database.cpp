#include "patients/database.h"

#include "core/uniquename.h"
#include "platform/cp1252.h"
#include "platform/files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <random>
#include <unordered_set>

#include <fcntl.h>
#include <unistd.h>

namespace zel::patients {
namespace {

DatabaseLocation& Db() {
    static DatabaseLocation db;
    return db;
}

Patient& Current() {
    static Patient p;
    return p;
}

bool AppendLine(const std::string& path, const std::string& line) {
    // A FIFO in its place would block the creation, the database's lock held.
    platform::FileResult why;
    int fd = platform::OpenRegularFile(path, O_WRONLY | O_APPEND | O_CREAT, why, 0666);
    if (fd < 0) return false;
    // One write: concurrent appenders never split a line.
    ssize_t n;
    do {
        n = ::write(fd, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    return n == static_cast<ssize_t>(line.size());
}

// Just after the last whole record: a partial tail left by a crash is overwritten.
RecordPosition NextPosition(const LockedFile& file) {
    return file.Size() / kRecordSize * kRecordSize;
}

// Sorting key of one code page 1252 byte: letters to their capital without accent.
constexpr std::array<unsigned char, 256> MakeFold() {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
    for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 32);
    const char* upper =
        "AAAAAAACEEEEIIIIDNOOOOO\xD7OUUUUY\xDESAAAAAAACEEEEIIIIDNOOOOO\xF7OUUUUY\xFEY";
    for (int i = 0; i < 64; ++i) t[0xC0 + i] = static_cast<unsigned char>(upper[i]);
    t[0x8A] = t[0x9A] = 'S';
    t[0x8C] = t[0x9C] = 'O';
    t[0x8E] = t[0x9E] = 'Z';
    t[0x9F] = 'Y';
    return t;
}
constexpr std::array<unsigned char, 256> kFold = MakeFold();

}  // namespace

DatabaseLocation SplitDatabasePath(std::string_view path) {
    DatabaseLocation db;
    db.path = std::string(path);
    std::size_t slash = path.find_last_of('/');
    std::string_view file = path;
    if (slash != std::string_view::npos) {
        db.directory = std::string(path.substr(0, slash + 1));
        file = path.substr(slash + 1);
    }
    std::size_t dot = file.find_last_of('.');
    db.name = std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
    return db;
}

std::string LogPathOf(const DatabaseLocation& db) {
    return db.directory + db.name + ".bdt";
}

const DatabaseLocation& CurrentDatabase() {
    return Db();
}
void SetCurrentDatabase(std::string_view path) {
    Db() = SplitDatabasePath(path);
}
Patient& CurrentPatient() {
    return Current();
}
void ResetPatientState() {
    Db() = DatabaseLocation{};
    Current() = Patient{};
}

std::string DrawUniqueName() {
    thread_local std::mt19937_64 gen = [] {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
        return std::mt19937_64(seq);
    }();
    std::uniform_int_distribution<int> letter(0, 25);
    std::string name(kUniqueLength, 'A');
    for (char& c : name) c = static_cast<char>('A' + letter(gen));
    return name;
}

FileStatus OpenDatabaseFile(const std::string& dbPath, LockedFile& file) {
    return file.Open(dbPath, LockedFile::kCreate);
}

FileStatus ReadRecords(const LockedFile& file, std::vector<Patient>& out) {
    out.clear();
    std::optional<std::string> data = file.ReadAll();
    if (!data) return FileStatus::Failed;
    const std::size_t count = data->size() / kRecordSize;
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i].position = i * kRecordSize;
        std::memcpy(&out[i].record, data->data() + i * kRecordSize, kRecordSize);
        if (!IsPatientRecord(out[i].record)) {
            out.clear();
            return FileStatus::NotDatabase;
        }
    }
    return FileStatus::Ok;
}

FileStatus ReadRecord(const std::string& dbPath, Patient& patient) {
    LockedFile file;
    FileStatus st = OpenDatabaseFile(dbPath, file);
    if (st != FileStatus::Ok) return st;
    PatientRecord rec;
    if (!file.ReadAt(&rec, kRecordSize, patient.position)) return FileStatus::Failed;
    if (!IsPatientRecord(rec)) return FileStatus::NotDatabase;
    patient.record = rec;
    return FileStatus::Ok;
}

FileStatus RecordsOf(const LockedFile& file, std::string_view unique, std::vector<Patient>& named) {
    named.clear();
    if (!core::IsValidUniqueName(unique)) return FileStatus::InvalidName;
    std::vector<Patient> all;
    if (FileStatus st = ReadRecords(file, all); st != FileStatus::Ok) return st;
    std::vector<Patient> deleted;
    for (Patient& p : all) {
        if (p.record.Unique() != unique) continue;
        (p.record.IsDeleted() ? deleted : named).push_back(p);
    }
    named.insert(named.end(), deleted.begin(), deleted.end());
    return named.empty() ? FileStatus::NotFound : FileStatus::Ok;
}

FileStatus FindPatient(const std::string& dbPath, std::string_view unique, Patient& out) {
    if (!core::IsValidUniqueName(unique)) return FileStatus::InvalidName;
    LockedFile file;
    FileStatus st = OpenDatabaseFile(dbPath, file);
    std::vector<Patient> named;
    if (st == FileStatus::Ok) st = RecordsOf(file, unique, named);
    if (st == FileStatus::Ok) out = named.front();
    return st;
}

FileStatus UpdatePatient(const std::string& dbPath, std::string_view unique, const RecordEdit& edit,
                         std::time_t now, Patient* found) {
    if (!core::IsValidUniqueName(unique)) return FileStatus::InvalidName;
    LockedFile file;
    FileStatus st = OpenDatabaseFile(dbPath, file);
    std::vector<Patient> named;
    if (st == FileStatus::Ok) st = RecordsOf(file, unique, named);
    if (st != FileStatus::Ok) return st;
    for (Patient& p : named) {
        edit(p.record);
        p.record.modified = static_cast<std::uint32_t>(now);
        if (!file.WriteAt(&p.record, kRecordSize, p.position)) return FileStatus::Failed;
    }
    if (found) *found = named.front();
    return FileStatus::Ok;
}

FileStatus RewriteRecord(const std::string& dbPath, Patient& patient, std::time_t now) {
    const PatientRecord record = patient.record;
    return UpdatePatient(
        dbPath, record.Unique(), [&record](PatientRecord& r) { r = record; }, now, &patient);
}

FileStatus AppendNewRecord(const DatabaseLocation& db, Patient& patient, std::time_t now,
                           const UniqueNameSource& source) {
    LockedFile file;
    FileStatus st = OpenDatabaseFile(db.path, file);
    if (st != FileStatus::Ok) return st;
    // Refused before anything is read: such a file is never read whole.
    const RecordPosition position = NextPosition(file);
    if (position > kMaxRecordPosition) return FileStatus::TooLarge;
    std::vector<Patient> existing;
    if ((st = ReadRecords(file, existing)) != FileStatus::Ok) return st;
    std::unordered_set<std::string> taken;
    taken.reserve(existing.size() * 2);
    for (const Patient& p : existing) taken.insert(p.record.Unique());
    std::string unique;
    // 26^15 names: a source that keeps colliding is broken, not unlucky.
    for (int attempt = 0; attempt < 1000 && (unique.empty() || taken.count(unique)); ++attempt) {
        unique = source();
        if (!core::IsValidUniqueName(unique)) unique.clear();
    }
    if (unique.empty() || taken.count(unique)) return FileStatus::Failed;

    PatientRecord& r = patient.record;
    r.reserved0 = 0;
    r.SetUnique(unique);
    std::memset(r.reserved1, 0, sizeof r.reserved1);
    r.state = kStateNormal;
    r.reserved2 = 0;
    r.modified = r.created = static_cast<std::uint32_t>(now);
    std::memset(r.reserved3, 0, sizeof r.reserved3);
    patient.position = position;
    if (!file.WriteAt(&r, kRecordSize, patient.position)) return FileStatus::Failed;

    std::string line = FieldText(r.name, sizeof r.name) + "\t" +
                       FieldText(r.firstName, sizeof r.firstName) + "\t" + unique + "\t" +
                       TimeText(now) + " \r\n";
    // Written under the record file's lock, so log lines keep the order of the records.
    AppendLine(LogPathOf(db), line);
    return FileStatus::Ok;
}

FileStatus AppendRecordTo(Patient& patient, LockedFile& file) {
    const RecordPosition pos = NextPosition(file);
    if (pos > kMaxRecordPosition) return FileStatus::TooLarge;
    // Never appended to a file that is not a database: its bytes are someone else's.
    std::vector<Patient> existing;
    if (FileStatus st = ReadRecords(file, existing); st != FileStatus::Ok) return st;
    if (!file.WriteAt(&patient.record, kRecordSize, pos)) return FileStatus::Failed;
    patient.position = pos;
    return FileStatus::Ok;
}

FileStatus AppendRecordTo(Patient& patient, const std::string& otherDbPath) {
    LockedFile file;
    FileStatus st = file.Open(otherDbPath, LockedFile::kCreate | LockedFile::kNoFollow);
    if (st != FileStatus::Ok) return st;
    return AppendRecordTo(patient, file);
}

FileStatus ReadAllRecords(const std::string& dbPath, std::vector<Patient>& out) {
    out.clear();
    LockedFile file;
    FileStatus st = OpenDatabaseFile(dbPath, file);
    if (st != FileStatus::Ok) return st;
    return ReadRecords(file, out);
}

std::vector<ListEntry> ListLines(const std::vector<Patient>& patients) {
    std::vector<ListEntry> out;
    out.reserve(patients.size());
    for (const Patient& p : patients)
        out.push_back({ListLine(p.record), p.position, p.record.Unique()});
    return out;
}

FileStatus ListPatients(const std::string& dbPath, std::vector<ListEntry>& out) {
    out.clear();
    std::vector<Patient> all;
    FileStatus st = ReadAllRecords(dbPath, all);
    if (st == FileStatus::Ok) out = ListLines(all);
    return st;
}

void SortList(std::vector<ListEntry>& list) {
    struct Keyed {
        std::string key;
        std::string bytes;
        std::size_t index;
    };
    std::vector<Keyed> keyed(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        keyed[i].bytes = platform::Utf8ToCp1252(list[i].line);
        keyed[i].key = keyed[i].bytes;
        for (char& c : keyed[i].key) c = static_cast<char>(kFold[static_cast<unsigned char>(c)]);
        keyed[i].index = i;
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) return a.key < b.key;
        if (a.bytes != b.bytes) return a.bytes < b.bytes;
        return a.index < b.index;
    });
    std::vector<ListEntry> sorted;
    sorted.reserve(list.size());
    for (const Keyed& k : keyed) sorted.push_back(std::move(list[k.index]));
    list = std::move(sorted);
}

int FindPrefix(const std::vector<ListEntry>& list, std::string_view prefix) {
    const std::string want = ToCapitals(prefix);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string& line = list[i].line;
        if (line.size() >= want.size() && ToCapitals(line.substr(0, want.size())) == want)
            return static_cast<int>(i);
    }
    return -1;
}

FileStatus MarkDeleted(const std::string& dbPath, std::string_view unique, std::time_t now) {
    return UpdatePatient(
        dbPath, unique, [](PatientRecord& r) { r.state = kStateDeleted; }, now);
}

}  // namespace zel::patients
