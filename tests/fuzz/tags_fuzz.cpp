// A tag file as found on disk, and any key and value: a value stored reads back, the file grows
// by at most one record, and no other record changes.
//
// Input: a byte n, n bytes of key, a byte m, m bytes of value, then the file's bytes.

#include "fuzz/target.h"
#include "patients/tags.h"
#include "platform/files.h"

#include <cstring>

namespace {

using namespace zel::patients;
using zel::fuzz::Require;
using zel::fuzz::Take;

std::string_view Counted(std::string_view& in) {
    const std::string_view n = Take(in, 1);
    return Take(in, n.empty() ? 0 : static_cast<unsigned char>(n[0]));
}

}  // namespace

ZEL_FUZZ_TARGET(data, size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string key(Counted(in));
    const std::string value(Counted(in));
    const std::string old(in);
    const std::string path = zel::fuzz::PutFile("KQWMRTZBALXHPEN.TAG", old);

    TagEntry e;
    e.SetKey(key);
    Require(LoadTag(path, e) == FileStatus::Ok, "a tag file reads");
    Require(std::memchr(e.tag.value, '\0', sizeof e.tag.value) != nullptr,
            "a loaded value is terminated");
    Require(e.Value().size() <= 4 * kTagValueMax, "a loaded value fits its field");
    Require(zel::platform::ReadWholeFile(path) == old, "loading changes nothing");

    TagEntry stored = e;
    stored.SetValue(value);
    Require(SaveTag(path, stored) == FileStatus::Ok, "a tag is stored");
    const std::string now = zel::platform::ReadWholeFile(path).value_or("");
    if (stored.tag.value[0] == '\0') {
        Require(now == old, "an empty value is not stored");
        return 0;
    }
    const std::size_t whole = old.size() / kTagRecordSize * kTagRecordSize;
    Require(now.size() == old.size() || now.size() == whole + kTagRecordSize,
            "a store replaces a record or adds one");
    TagEntry back;
    back.SetKey(key);
    Require(LoadTag(path, back) == FileStatus::Ok && back.Value() == stored.Value(),
            "a stored value reads back");
    // Every record but the one written keeps its bytes.
    for (std::size_t pos = 0; pos + kTagRecordSize <= whole; pos += kTagRecordSize) {
        if (pos == back.position) continue;
        Require(now.compare(pos, kTagRecordSize, old, pos, kTagRecordSize) == 0,
                "no other record changes");
    }
    return 0;
}
