#include "caloric/recording.h"

#include "caloric/defaults.h"
#include "caloric/sequence.h"
#include "examination/eventfile.h"
#include "examination/zonefile.h"
#include "platform/files.h"
#include "platform/lebytes.h"

#include <unistd.h>
#include <algorithm>

namespace zel::caloric {

void RemoveNoteMarks(examination::EventList& list) {
    std::vector<examination::EventRecord> events = list.Events();
    std::erase_if(events, [](const examination::EventRecord& e) {
        return e.type == examination::kEventNoteMark;
    });
    list.SetEvents(events.data(), static_cast<int>(events.size()));
}

std::int32_t CutLeadingPause(examination::EventList& list, std::span<std::int16_t> horizontal,
                             std::span<std::int16_t> vertical, std::int32_t& sampleCount) {
    std::vector<examination::EventRecord> events = list.Events();
    if (events.empty() || events.front().type != examination::kEventPause) return 0;
    events.erase(events.begin());
    list.SetEvents(events.data(), static_cast<int>(events.size()));
    if (events.empty()) {
        const std::int32_t cut = sampleCount;
        sampleCount = 0;
        return cut;
    }
    const std::int32_t s = std::clamp(events.front().position, 0, std::max(sampleCount, 0));
    for (examination::EventRecord& e : events) e.position -= s;
    list.SetEvents(events.data(), static_cast<int>(events.size()));
    for (std::span<std::int16_t> a : {horizontal, vertical}) {
        const std::size_t n =
            std::min<std::size_t>(a.size(), static_cast<std::size_t>(sampleCount));
        if (static_cast<std::size_t>(s) < n) std::copy(a.begin() + s, a.begin() + n, a.begin());
    }
    sampleCount -= s;
    return s;
}

bool WriteManualCount(const examination::TestLocation& where, char suffix, std::int32_t count) {
    const std::string path = examination::TestFilePath(where, kManualCountExtension, suffix);
    if (path.empty()) return false;
    platform::LeWriter w;
    w.I32(count);
    return platform::WriteFileAtomic(path, w.Data());
}

std::optional<std::int32_t> ReadManualCount(const examination::TestLocation& where, char suffix) {
    const std::string path = examination::TestFilePath(where, kManualCountExtension, suffix);
    if (path.empty()) return std::nullopt;
    const std::optional<std::string> bytes = platform::ReadWholeFile(path);
    if (!bytes || bytes->size() != 4) return std::nullopt;
    platform::LeReader r(*bytes);
    return r.I32();
}

std::int32_t FinishCaloricRecording(examination::EventList& list,
                                    std::span<std::int16_t> horizontal,
                                    std::span<std::int16_t> vertical, std::int32_t& sampleCount) {
    if (sampleCount <= 0) return 0;
    RemoveNoteMarks(list);
    const std::int32_t cut = CutLeadingPause(list, horizontal, vertical, sampleCount);
    if (sampleCount > 0) list.AddEvent(sampleCount, kStepEnd, 0);
    return cut;
}

bool WriteCaloricTestFiles(const examination::TestDescriptor& d, const examination::EventList& list,
                           std::string_view sequence, std::optional<std::int32_t> manualCount,
                           const std::string& sequencesPath) {
    const char suffix = d.header.SuffixChar();
    if (!examination::WriteEventFile(list, d.location, d.Extension(examination::FileKind::Events),
                                     suffix))
        return false;
    examination::ZoneList zones;
    LoadSequenceZones(zones, sequence, sequencesPath);
    for (examination::FileKind k : examination::RecordedZoneFiles(d.header.signalFlags)) {
        if (!examination::WriteZoneFile(zones, d.location, d.Extension(k), suffix)) return false;
    }
    if (manualCount) return WriteManualCount(d.location, suffix, *manualCount);
    const std::string stale = examination::TestFilePath(d.location, kManualCountExtension, suffix);
    if (!stale.empty()) ::unlink(stale.c_str());
    return true;
}

CaloricSaveResult SaveCaloricRecording(examination::CaloricTest& test, examination::EventList& list,
                                       std::string_view sequence,
                                       std::span<std::int16_t> horizontal,
                                       std::span<std::int16_t> vertical, std::int32_t sampleCount,
                                       std::optional<std::int32_t> manualCount, std::uint32_t now,
                                       const std::string& sequencesPath,
                                       const std::string& mainPath) {
    CaloricSaveResult result;
    result.cut = FinishCaloricRecording(list, horizontal, vertical, sampleCount);
    if (sampleCount <= 0) return result;
    result.samples = sampleCount;
    test.header.sampleCount = static_cast<std::uint32_t>(sampleCount);
    examination::TraceArrays arrays;
    arrays.firstH = horizontal.data();
    arrays.firstV = vertical.data();
    arrays.available =
        std::min({horizontal.size(), vertical.size(), static_cast<std::size_t>(sampleCount)});
    const std::string seq(sequence);
    result.status = examination::SaveTest(
        test, arrays,
        [&](const examination::TestDescriptor& d) {
            return WriteCaloricTestFiles(d, list, seq, manualCount, sequencesPath);
        },
        now);
    result.saved = result.status == examination::TestFileStatus::Ok;
    if (result.saved) WriteLastDone(test.block.irrigation, mainPath);
    return result;
}

}  // namespace zel::caloric
