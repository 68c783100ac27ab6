#include "patients/record.h"

#include "core/uniquename.h"
#include "platform/cp1252.h"

#include <cstdio>
#include <cstring>

namespace zel::patients {
namespace {

// StoreCp1252Field keeps size - 1 bytes; one byte per character in the code page.
void Store(std::string_view text, char* field, std::size_t fieldSize, std::size_t maxChars) {
    std::size_t keep = std::min(fieldSize, maxChars + 1);
    platform::StoreCp1252Field(RemoveControlCharacters(text), field, keep);
    for (std::size_t i = keep; i < fieldSize; ++i) field[i] = '\0';
}

bool Terminated(const char* field, std::size_t size) {
    return std::memchr(field, '\0', size) != nullptr;
}

// Length of the UTF-8 control character at s[i], 0 when there is none.
std::size_t ControlAt(std::string_view s, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) return 1;
    // U+0080 .. U+009F
    if (c == 0xC2 && i + 1 < s.size()) {
        unsigned char n = static_cast<unsigned char>(s[i + 1]);
        if (n >= 0x80 && n <= 0x9F) return 2;
    }
    return 0;
}

constexpr const char* kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

bool IsPatientRecord(const PatientRecord& r) {
    if (r.state == 0 || (r.state & ~0xFu) != 0) return false;
    if (r.unique[kUniqueLength] != '\0' ||
        !core::IsValidUniqueName(std::string_view(r.unique, kUniqueLength)))
        return false;
    return Terminated(r.name, sizeof r.name) && Terminated(r.firstName, sizeof r.firstName) &&
           Terminated(r.birth, sizeof r.birth) && Terminated(r.sex, sizeof r.sex);
}

bool HasControlCharacters(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size(); ++i)
        if (ControlAt(utf8, i)) return true;
    return false;
}

std::string RemoveControlCharacters(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        if (std::size_t n = ControlAt(utf8, i)) {
            i += n;
            continue;
        }
        out.push_back(utf8[i++]);
    }
    return out;
}

std::string FieldText(const char* field, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size && field[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        if (c >= 0x20 && c != 0x7F) out.push_back(field[i]);
    }
    return out;
}

std::string PatientRecord::Unique() const {
    return platform::LoadCp1252Field(unique, sizeof unique);
}
std::string PatientRecord::Name() const {
    return platform::LoadCp1252Field(name, sizeof name);
}
std::string PatientRecord::FirstName() const {
    return platform::LoadCp1252Field(firstName, sizeof firstName);
}
std::string PatientRecord::Birth() const {
    return platform::LoadCp1252Field(birth, sizeof birth);
}
std::string PatientRecord::Sex() const {
    return platform::LoadCp1252Field(sex, sizeof sex);
}

void PatientRecord::SetUnique(std::string_view text) {
    Store(text, unique, sizeof unique, kUniqueLength);
}
void PatientRecord::SetName(std::string_view text) {
    Store(text, name, sizeof name, kNameMax);
}
void PatientRecord::SetFirstName(std::string_view text) {
    Store(text, firstName, sizeof firstName, kFirstNameMax);
}
void PatientRecord::SetBirth(std::string_view text) {
    Store(text, birth, sizeof birth, kBirthMax);
}
void PatientRecord::SetSex(std::string_view text) {
    Store(text, sex, sizeof sex, kSexMax);
}

std::string ListLine(const PatientRecord& record) {
    std::string line = record.Name() + ", " + record.FirstName() + "  ";
    if (record.state & kStateDeleted) line += "[D] ";
    if (record.state & kStateArchived) line += "[A] ";
    if (record.state & kStateExported) line += "[X] ";
    return line;
}

std::string ToCapitals(std::string_view utf8) {
    std::string out(utf8);
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 32);
            continue;
        }
        if (i + 1 >= out.size()) break;
        unsigned char n = static_cast<unsigned char>(out[i + 1]);
        if (c == 0xC3 && n >= 0xA0 && n <= 0xBE && n != 0xB7) {  // à .. þ, not ÷
            out[i + 1] = static_cast<char>(n - 0x20);
        } else if (c == 0xC3 && n == 0xBF) {  // ÿ -> Ÿ
            out[i] = static_cast<char>(0xC5);
            out[i + 1] = static_cast<char>(0xB8);
        } else if (c == 0xC5 && (n == 0xA1 || n == 0x93 || n == 0xBE)) {  // š œ ž
            out[i + 1] = static_cast<char>(n - 1);
        }
        if (c >= 0xC0) ++i;  // skip the continuation byte just examined
    }
    return out;
}

std::string TimeText(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %s %02d %02d:%02d:%02d %04d\n", kWeekdays[tm.tm_wday % 7],
                  kMonths[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  tm.tm_year + 1900);
    return buf;
}

std::string PatientTitle(const PatientRecord& record) {
    return "Zelmora - " + record.Name() + " " + record.FirstName();
}

}  // namespace zel::patients
