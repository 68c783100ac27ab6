#include "examination/zonefile.h"

#include "examination/testfiles.h"
#include "platform/files.h"
#include "platform/lebytes.h"

#include <algorithm>

namespace zel::examination {

std::string EncodeZoneFile(const ZoneList& list) {
    const std::size_t count = static_cast<std::size_t>(std::clamp(list.count, 0, kMaxZones));
    platform::LeWriter w(8 * count);
    w.I32Array(list.start, count).I32Array(list.end, count);
    return w.Take();
}

namespace {

// The zones a file of that size holds, as many as the list can take.
std::size_t ZoneCount(std::uint64_t fileSize) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(fileSize / 2 / 4, kMaxZones));
}

void Fill(std::string_view starts, std::string_view ends, std::size_t count, ZoneList& list) {
    list = ZoneList{};
    platform::LeReader s(starts), e(ends);
    if (s.I32Array(list.start, count) == count && e.I32Array(list.end, count) == count)
        list.count = static_cast<std::int32_t>(count);
}

}  // namespace

void DecodeZoneFile(std::string_view bytes, ZoneList& list) {
    const std::size_t half = bytes.size() / 2;
    Fill(bytes.substr(0, half), bytes.substr(half), ZoneCount(bytes.size()), list);
}

bool WriteZoneFile(ZoneList& list, const std::string& path) {
    if (path.empty()) return false;
    const std::int32_t scale = list.scale;
    RescaleZones(list, 1000);
    const bool ok = platform::WriteFileAtomic(path, EncodeZoneFile(list));
    RescaleZones(list, scale);
    return ok;
}

bool WriteZoneFile(ZoneList& list, const TestLocation& where, std::string_view extension,
                   char suffix) {
    return WriteZoneFile(list, TestFilePath(where, extension, suffix));
}

void ReadZoneFile(ZoneList& list, const std::string& path) {
    list = ZoneList{};
    const std::optional<std::uint64_t> size =
        path.empty() ? std::nullopt : platform::FileSize(path);
    if (!size) return;
    // Only the bytes the list can hold: the first zones of each half.
    const std::size_t count = ZoneCount(*size);
    const std::optional<std::string> starts = platform::ReadFileRange(path, 0, 4 * count);
    const std::optional<std::string> ends = platform::ReadFileRange(path, *size / 2, 4 * count);
    if (starts && ends) Fill(*starts, *ends, count, list);
}

void ReadZoneFile(ZoneList& list, const TestLocation& where, std::string_view extension,
                  char suffix) {
    ReadZoneFile(list, TestFilePath(where, extension, suffix));
}

std::vector<FileKind> RecordedZoneFiles(std::uint32_t flags) {
    struct Signal {
        FileKind kind;
        std::uint32_t eye, axis;
    };
    static constexpr Signal kOrder[] = {{FileKind::ZonesRightH, kRightEye, kHorizontal},
                                        {FileKind::ZonesLeftH, kLeftEye, kHorizontal},
                                        {FileKind::ZonesRightV, kRightEye, kVertical},
                                        {FileKind::ZonesLeftV, kLeftEye, kVertical}};
    std::vector<FileKind> out;
    for (const Signal& s : kOrder)
        if ((flags & s.eye) || (flags & s.axis)) out.push_back(s.kind);
    return out;
}

ZoneList WholeRecordingZones(std::int32_t sampleCount) {
    ZoneList list;
    AddZone(list, 0, sampleCount);
    return list;
}

}  // namespace zel::examination
