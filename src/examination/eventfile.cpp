#include "examination/eventfile.h"

#include "core/config.h"
#include "core/errors.h"
#include "display/graph.h"
#include "examination/testfiles.h"
#include "platform/files.h"
#include "platform/lebytes.h"

#include <algorithm>

namespace zel::examination {
namespace {

// Reads whole records until stop says so; never more than kMaxEvents.
template <class Stop>
std::vector<EventRecord> ReadRecords(platform::LeReader& r, Stop stop) {
    std::vector<EventRecord> out;
    while (out.size() < kMaxEvents && r.Remaining() >= kEventRecordSize) {
        EventRecord e;
        e.position = r.I32();
        e.type = r.I32();
        e.value = r.I32();
        out.push_back(e);
        if (stop(e)) break;
    }
    return out;
}

}  // namespace

std::string EncodeEvents(const std::vector<EventRecord>& events) {
    platform::LeWriter w(events.size() * kEventRecordSize);
    for (const EventRecord& e : events) w.I32(e.position).I32(e.type).I32(e.value);
    return w.Take();
}

bool WriteEventFile(const EventList& list, const std::string& path) {
    const std::vector<EventRecord> events = list.Events();
    if (events.empty() && !list.WritesEmptyFile()) return true;
    return !path.empty() && platform::WriteFileAtomic(path, EncodeEvents(events));
}

bool WriteEventFile(const EventList& list, const TestLocation& where, std::string_view extension,
                    char suffix) {
    return WriteEventFile(list, TestFilePath(where, extension, suffix));
}

bool ReadEventFile(EventList& list, const std::string& path) {
    list.SetEvents(nullptr, 0);
    const std::optional<std::string> data =
        path.empty() ? std::nullopt
                     : platform::ReadFileRange(path, 0, kMaxEvents * kEventRecordSize);
    if (!data) return false;
    platform::LeReader r(*data);
    const std::vector<EventRecord> events =
        ReadRecords(r, [](const EventRecord&) { return false; });
    list.SetEvents(events.data(), static_cast<int>(events.size()));
    return true;
}

bool ReadEventFile(EventList& list, const TestLocation& where, std::string_view extension,
                   char suffix) {
    return ReadEventFile(list, TestFilePath(where, extension, suffix));
}

std::vector<std::int16_t> CreateChairCurve() {
    const int size =
        core::ReadIntKey("SYSTEM", "sizebufferinpoint", 0, core::ConfigPath(core::kMainConfigFile));
    if (size <= 0) {
        core::ReportError(core::kCritical, 58, "EVE.PEN.SZB.000");
        return {};
    }
    return std::vector<std::int16_t>(static_cast<std::size_t>(size), 0);
}

bool WritePendularEventFile(const EventList& list, std::vector<std::int16_t>& curve, std::size_t n,
                            const std::string& path) {
    if (path.empty()) return false;
    if (n >= 3 && curve.size() >= 3) curve[0] = curve[1] = curve[2];
    platform::LeWriter w;
    const std::string events = EncodeEvents(list.Events());
    w.Bytes(events.data(), events.size());
    const std::size_t have = std::min(n, curve.size());
    w.I16Array(curve.data(), have).Zeros(2 * (n - have));
    return platform::WriteFileAtomic(path, w.Data());
}

bool ReadPendularEventFile(EventList& list, std::vector<std::int16_t>& curve, std::size_t n,
                           const std::string& path) {
    list.SetEvents(nullptr, 0);
    const std::optional<std::uint64_t> size =
        path.empty() ? std::nullopt : platform::FileSize(path);
    // The events and at most the curve's buffer: nothing beyond is ever read.
    const std::optional<std::string> data =
        size ? platform::ReadFileRange(path, 0, kMaxEvents * kEventRecordSize + 2 * curve.size())
             : std::nullopt;
    if (!data) return false;
    platform::LeReader r(*data);
    const std::vector<EventRecord> events =
        ReadRecords(r, [](const EventRecord& e) { return e.type == kEventPendularEnd; });
    list.SetEvents(events.data(), static_cast<int>(events.size()));
    const std::uint64_t rest = *size - r.Position();
    if (rest != 2 * static_cast<std::uint64_t>(n))
        core::ReportError(core::kError, 59, "EVE.PEN.REA.000");
    r.I16Array(curve.data(), std::min<std::size_t>(curve.size(), r.Remaining() / 2));
    return true;
}

std::optional<display::Pen> CaloricBandPen(std::int32_t type) {
    const display::SharedPenSet& pens = display::SharedPens();
    switch (type) {
        case kEventIrrigation:
            return pens.cyan;
        case kEventPause:
            return display::WhitePen();
        case kEventEyesOpen:
            return pens.yellow;
        default:
            return pens.green;
    }
}

std::optional<display::Pen> PendularBandPen(std::int32_t type) {
    if (type == kEventFixationOn) return display::SharedPens().yellow;
    return std::nullopt;
}

void DrawEventBands(const EventList& list, display::DeviceContext& dc, int y, int timeScale,
                    BandPen pen) {
    const std::vector<EventRecord> events = list.Events();
    const display::Pen old = dc.CurrentPen();
    auto x = [timeScale](std::int32_t position) {
        return static_cast<int>(std::int64_t{position} * timeScale / 1000);
    };
    for (std::size_t k = 0; k + 1 < events.size(); ++k) {
        const std::optional<display::Pen> p = pen ? pen(events[k].type) : std::nullopt;
        if (!p) continue;
        dc.SelectPen(*p);
        const int x1 = x(events[k].position), x2 = x(events[k + 1].position);
        dc.MoveTo(x1, y);
        dc.LineTo(x2, y);
        dc.MoveTo(x1, y + 1);
        dc.LineTo(x2, y + 1);
    }
    dc.SelectPen(old);
}

}  // namespace zel::examination
