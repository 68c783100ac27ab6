#pragma once
// The patient record of the .bdm file and the in-memory patient object.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace zel::patients {

static_assert(std::endian::native == std::endian::little, "records are stored little-endian");

inline constexpr std::size_t kRecordSize = 256;
inline constexpr std::size_t kUniqueLength = 15;

// A record's byte offset in its file. 64 bits here; the patient object of the stored layout
// keeps it in 32, so no record may start beyond kMaxRecordPosition.
using RecordPosition = std::uint64_t;
inline constexpr RecordPosition kMaxRecordPosition = 0xFFFFFFFFu / kRecordSize * kRecordSize;

// Character limits of the texts (the fields keep one byte more for the NUL, at least).
inline constexpr std::size_t kNameMax = 38;
inline constexpr std::size_t kFirstNameMax = 23;
inline constexpr std::size_t kBirthMax = 18;
inline constexpr std::size_t kSexMax = 18;

enum StateBits : std::uint32_t {
    kStateNormal = 1,
    kStateDeleted = 2,  // exactly 2 marks a deleted record; the bit alone shows "[D] "
    kStateArchived = 4,
    kStateExported = 8,
};

// Byte image of one record; texts in code page 1252, NUL-terminated inside their field.
struct PatientRecord {
    std::uint32_t reserved0 = 0;
    char unique[16] = {};
    char name[40] = {};
    char firstName[25] = {};
    char birth[20] = {};
    char sex[20] = {};
    char reserved1[3] = {};
    std::uint32_t state = 0;
    std::uint32_t reserved2 = 0;
    std::uint32_t modified = 0;
    std::uint32_t created = 0;
    char reserved3[112] = {};

    // UTF-8 views of the texts; setters cut at the character limit, never past the field, and
    // drop control characters.
    std::string Unique() const;
    std::string Name() const;
    std::string FirstName() const;
    std::string Birth() const;
    std::string Sex() const;
    void SetUnique(std::string_view text);
    void SetName(std::string_view text);
    void SetFirstName(std::string_view text);
    void SetBirth(std::string_view text);
    void SetSex(std::string_view text);

    bool IsDeleted() const { return state == kStateDeleted; }
};
static_assert(sizeof(PatientRecord) == kRecordSize);
static_assert(offsetof(PatientRecord, name) == 20 && offsetof(PatientRecord, firstName) == 60 &&
              offsetof(PatientRecord, birth) == 85 && offsetof(PatientRecord, sex) == 105 &&
              offsetof(PatientRecord, state) == 128 && offsetof(PatientRecord, modified) == 136 &&
              offsetof(PatientRecord, created) == 140);

struct Patient {
    RecordPosition position = 0;  // byte offset of the record in its file
    PatientRecord record;
};

// Whether 256 bytes can be a record the system wrote: a state made only of the known bits
// (1, 2, 4, 8) and not 0, every text NUL-terminated inside its field, and a unique name of 15
// capitals. Reserved bytes are not looked at.
bool IsPatientRecord(const PatientRecord& record);

// Control characters (C0, DEL, C1: line breaks and tabs among them) forge lines of the log and
// the comment file: patient texts never hold them.
bool HasControlCharacters(std::string_view utf8);
std::string RemoveControlCharacters(std::string_view utf8);
// The code page bytes of a text field up to its NUL, without control bytes: what the creation
// log and the comment header take from a record, whatever the file held.
std::string FieldText(const char* field, std::size_t size);

// "Nom, Prénom  " followed by the state markers.
std::string ListLine(const PatientRecord& record);

// Letters to capitals as the "Nom" edit shows them (code page 1252 letters included).
std::string ToCapitals(std::string_view utf8);

// The C library's time text of a local time: "Wed Jan 02 02:03:55 1980\n", English names,
// two-digit day, independent of the process locale.
std::string TimeText(std::time_t t);

// "Zelmora - NAME FIRST" while a patient is open.
std::string PatientTitle(const PatientRecord& record);
inline constexpr const char* kNoPatientTitle = "Zelmora";

}  // namespace zel::patients
