#include "patients/tags.h"

#include "core/config.h"
#include "core/uniquename.h"
#include "platform/cp1252.h"

#include <cstring>

namespace zel::patients {
namespace {

unsigned char Fold(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
    return c;
}

constexpr const char* kSection = "DATABASECONDARY";

}  // namespace

std::string TagEntry::Key() const {
    return platform::LoadCp1252Field(tag.key, sizeof tag.key);
}
std::string TagEntry::Value() const {
    return platform::LoadCp1252Field(tag.value, sizeof tag.value);
}
void TagEntry::SetKey(std::string_view key) {
    platform::StoreCp1252Field(key, tag.key, sizeof tag.key);
}
void TagEntry::SetValue(std::string_view value) {
    platform::StoreCp1252Field(value, tag.value, sizeof tag.value);
}

std::string TagPath(const DatabaseLocation& db, const PatientRecord& patient) {
    return core::PatientFilePath(db.directory, patient.Unique(), ".TAG");
}

bool SameTagKey(const char* a, const char* b) {
    for (std::size_t i = 0; i < 8; ++i) {
        unsigned char x = Fold(static_cast<unsigned char>(a[i]));
        unsigned char y = Fold(static_cast<unsigned char>(b[i]));
        if (x != y) return false;
        if (x == 0) return true;
    }
    return true;
}

std::vector<std::string> SplitFieldList(std::string_view listfield) {
    std::vector<std::string> keys;
    std::string cur;
    for (char c : listfield) {
        if (c == ' ' || c == ',' || c == '\t') {
            if (!cur.empty()) keys.push_back(std::move(cur));
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) keys.push_back(std::move(cur));
    return keys;
}

std::vector<TagField> ListTagFields(const std::string& configPath) {
    std::vector<TagField> fields;
    for (std::string& key :
         SplitFieldList(core::ReadStringKey(kSection, "listfield", "", 199, configPath))) {
        std::string label = core::ReadStringKey(kSection, key, "", 99, configPath);
        fields.push_back({std::move(key), std::move(label)});
    }
    return fields;
}

std::vector<TagEntry> MakeTagEntries(const std::string& configPath, std::size_t fieldCount) {
    std::vector<TagEntry> entries(fieldCount);
    std::vector<std::string> keys =
        SplitFieldList(core::ReadStringKey(kSection, "listfield", "", 249, configPath));
    for (std::size_t i = 0; i < fieldCount && i < keys.size(); ++i) entries[i].SetKey(keys[i]);
    return entries;
}

FileStatus LoadTag(const std::string& path, TagEntry& entry) {
    std::memset(entry.tag.value, 0, sizeof entry.tag.value);
    if (path.empty()) return FileStatus::InvalidName;
    LockedFile file;
    FileStatus st = file.Open(path);
    if (st != FileStatus::Ok) return st;
    const std::uint64_t size = file.Size();
    TagRecord rec;
    // Whole records only: a partial one at the end is ignored.
    for (std::uint64_t pos = 0; pos + kTagRecordSize <= size; pos += kTagRecordSize) {
        if (!file.ReadAt(&rec, kTagRecordSize, pos)) return FileStatus::Failed;
        rec.key[sizeof rec.key - 1] = '\0';
        if (SameTagKey(rec.key, entry.tag.key)) {
            entry.position = static_cast<std::uint32_t>(pos);
            rec.value[sizeof rec.value - 1] = '\0';
            std::memcpy(entry.tag.value, rec.value, sizeof rec.value);
            return FileStatus::Ok;
        }
    }
    return FileStatus::Ok;
}

FileStatus SaveTag(const std::string& path, const TagEntry& entry) {
    if (entry.tag.value[0] == '\0') return FileStatus::Ok;
    if (path.empty()) return FileStatus::InvalidName;
    LockedFile file;
    FileStatus st = file.Open(path);
    if (st != FileStatus::Ok) return st;
    const std::uint64_t size = file.Size();
    std::uint64_t pos = 0;
    TagRecord rec;
    for (; pos + kTagRecordSize <= size; pos += kTagRecordSize) {
        if (!file.ReadAt(&rec, kTagRecordSize, pos)) return FileStatus::Failed;
        rec.key[sizeof rec.key - 1] = '\0';
        if (SameTagKey(rec.key, entry.tag.key)) break;
    }
    // No match: pos is just after the last whole record, over any partial tail.
    TagRecord out = entry.tag;
    out.key[sizeof out.key - 1] = '\0';
    out.value[sizeof out.value - 1] = '\0';
    return file.WriteAt(&out, kTagRecordSize, pos) ? FileStatus::Ok : FileStatus::Failed;
}

}  // namespace zel::patients
