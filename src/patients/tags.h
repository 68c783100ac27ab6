#pragma once
// Additional patient fields: keys and labels from [DATABASECONDARY] of the main configuration,
// values in the patient's tag file U + ".TAG" of 136-byte records.

#include "patients/database.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zel::patients {

inline constexpr std::size_t kTagRecordSize = 136;
inline constexpr std::size_t kTagKeyMax = 7;
inline constexpr std::size_t kTagValueMax = 127;

struct TagRecord {
    char key[8] = {};
    char value[128] = {};
};
static_assert(sizeof(TagRecord) == kTagRecordSize);

struct TagEntry {
    std::uint32_t position = 0;  // of the key's record; meaningful only when one was found
    TagRecord tag;

    // UTF-8; line breaks stay "\r\n" as stored. Keys longer than 7 characters are cut.
    std::string Key() const;
    std::string Value() const;
    void SetKey(std::string_view key);
    void SetValue(std::string_view value);  // cut at 127 characters
};

// Empty for a record whose unique name is not valid: LoadTag and SaveTag then say InvalidName.
std::string TagPath(const DatabaseLocation& db, const PatientRecord& patient);

// Keys of listfield, split at blanks and commas.
std::vector<std::string> SplitFieldList(std::string_view listfield);

struct TagField {
    std::string key;
    std::string label;
};
// The configured fields in display order (listfield read at most 199 characters, each label
// at most 99); configPath is the main configuration file.
std::vector<TagField> ListTagFields(const std::string& configPath);
// One zeroed entry per field, keyed from listfield read at most 249 characters.
std::vector<TagEntry> MakeTagEntries(const std::string& configPath, std::size_t fieldCount);

// Fills position and value from the first record whose key matches without regard to case;
// an empty value when none does. Creates an empty tag file when there is none.
FileStatus LoadTag(const std::string& path, TagEntry& entry);
// Stores a non-empty value over the matching record, or at the end; an empty value leaves the
// file untouched.
FileStatus SaveTag(const std::string& path, const TagEntry& entry);

// Keys compare without regard to case.
bool SameTagKey(const char* a, const char* b);

}  // namespace zel::patients
