#include "results/resultset.h"

#include "display/testinfo.h"
#include "examination/zonefile.h"

#include <cstdio>

namespace zel::results {

using examination::Signal;

std::string SlotPrefix(int slot) {
    char text[16];
    std::snprintf(text, sizeof text, "<%d> ", slot);
    return text;
}

std::string ResultLabel(int slot, const examination::TestHeader& header) {
    return SlotPrefix(slot) + display::DescribeTest(header);
}

std::optional<Signal> AnalysedSignal(std::uint32_t flags) {
    std::optional<Signal> chosen;
    for (Signal s : examination::kAllSignals)
        if (examination::SignalSelected(flags, s)) chosen = s;
    return chosen;
}

std::string ZoneExtension(const examination::TestDescriptor& test, Signal s) {
    return test.Extension(examination::ZoneFileOf(s));
}

bool LoadResultSet(ResultSet& set) {
    examination::TestDescriptor* test = set.FirstTest();
    if (!test) return false;
    const std::optional<Signal> s = AnalysedSignal(set.signalFlags);
    if (!s) return false;
    examination::TraceData trace;
    if (!examination::LoadTrace(*test, trace)) return false;
    set.signal = examination::SamplesOf(trace, *s);
    set.sampleCount = static_cast<int>(set.signal.size());
    set.slotPrefix = SlotPrefix(set.slot);
    set.label = ResultLabel(set.slot, test->header);
    examination::ReadZoneFile(set.zones, test->location, ZoneExtension(*test, *s),
                              test->header.SuffixChar());
    set.factor = examination::CalibrationFactorOf(test->header, *s);
    return true;
}

bool SaveResultZones(ResultSet& set) {
    examination::TestDescriptor* test = set.FirstTest();
    if (set.printOnly || !test) return false;
    const std::optional<Signal> s = AnalysedSignal(set.signalFlags);
    if (!s) return false;
    return examination::WriteZoneFile(set.zones, test->location, ZoneExtension(*test, *s),
                                      test->header.SuffixChar());
}

}  // namespace zel::results
