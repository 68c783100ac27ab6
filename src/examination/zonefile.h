#pragma once
// Zone files: the compute zones of one signal of a test, count 32-bit starts then count 32-bit
// ends, in sample positions.

#include "examination/testdescriptor.h"
#include "examination/zonelist.h"

#include <string>
#include <string_view>

namespace zel::examination {

// The file's bytes for a list at scale 1000.
std::string EncodeZoneFile(const ZoneList& list);
// count = (size / 2) / 4, starts from the first half, ends from the second; at most kMaxZones
// are taken, so an odd, damaged or oversized file never writes past the list. Scale 1000.
void DecodeZoneFile(std::string_view bytes, ZoneList& list);

// Converts the list to sample positions, replaces the file whole, and converts the list back
// to its scale. False when the file cannot be written.
bool WriteZoneFile(ZoneList& list, const std::string& path);
bool WriteZoneFile(ZoneList& list, const TestLocation& where, std::string_view extension,
                   char suffix);
// A missing file reads as an empty list.
void ReadZoneFile(ZoneList& list, const std::string& path);
void ReadZoneFile(ZoneList& list, const TestLocation& where, std::string_view extension,
                  char suffix);

// The zone files of a recording in the order they are written (right-horizontal,
// left-horizontal, right-vertical, left-vertical): those whose eye bit or axis bit the flags
// hold.
std::vector<FileKind> RecordedZoneFiles(std::uint32_t signalFlags);

// The zone list of a recording that covers it whole: one zone from 0 to n.
ZoneList WholeRecordingZones(std::int32_t sampleCount);

}  // namespace zel::examination
