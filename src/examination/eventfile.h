#pragma once
// Event files: the list's events, 12 bytes each, in order, with no header. The pendular form
// follows them with the chair curve. Event bands: the events drawn under the traces.

#include "display/devicecontext.h"
#include "examination/eventlist.h"
#include "examination/testdescriptor.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel::examination {

inline constexpr std::size_t kEventRecordSize = 12;

std::string EncodeEvents(const std::vector<EventRecord>& events);

// Replaces the file whole with the list's events; a list that keeps no empty file
// (WritesEmptyFile) writes nothing when it has no event. False when the file cannot be
// written.
bool WriteEventFile(const EventList& list, const std::string& path);
bool WriteEventFile(const EventList& list, const TestLocation& where, std::string_view extension,
                    char suffix);
// Sets the events to the file's, file size / 12 of them and at most kMaxEvents. A missing file
// gives no event and false.
bool ReadEventFile(EventList& list, const std::string& path);
bool ReadEventFile(EventList& list, const TestLocation& where, std::string_view extension,
                   char suffix);

// The pendular list's chair curve: [SYSTEM] sizebufferinpoint samples. Without the key the
// creation is reported (EVE.PEN.SZB.000) and the curve is empty.
std::vector<std::int16_t> CreateChairCurve();

// The events (the last one the end event added at save), then n chair samples after the
// first two were set to the third. Samples the curve lacks are written as 0.
bool WritePendularEventFile(const EventList& list, std::vector<std::int16_t>& chairCurve,
                            std::size_t n, const std::string& path);
// Events up to the end event (or the end of the file, or kMaxEvents), then the rest of the
// file into the curve, as much as it holds. A rest that is not n samples is reported
// (EVE.PEN.REA.000) and what was read stays. A missing file gives no event and false.
bool ReadPendularEventFile(EventList& list, std::vector<std::int16_t>& chairCurve, std::size_t n,
                           const std::string& path);

// The pen of the band that starts at an event of that type; none draws no band.
using BandPen = std::optional<display::Pen> (*)(std::int32_t type);
// 100 cyan, 101 white, 103 yellow, any other green.
std::optional<display::Pen> CaloricBandPen(std::int32_t type);
// 108 yellow, any other none.
std::optional<display::Pen> PendularBandPen(std::int32_t type);

// For each pair of consecutive events, two lines at y and y + 1 from the first's position to
// the second's, positions × time scale / 1000, with the pen of the first's type.
void DrawEventBands(const EventList& list, display::DeviceContext& dc, int y, int timeScale,
                    BandPen pen);

}  // namespace zel::examination
