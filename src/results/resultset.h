#pragma once
// What every examination's result set holds: one opened test, its analysed signal and the
// compute zones the operator drags on it. Each examination derives its own record from it.

#include "examination/eventlist.h"
#include "examination/lifecycle.h"
#include "examination/testdescriptor.h"
#include "examination/testfiles.h"
#include "examination/zonelist.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel::results {

inline constexpr int kSlotCount = examination::kResultSlotCount;

// The analysis the life cycle puts in a result slot (slot, print-only flag: no window, class,
// menu or file; signal of interest: one eye bit and one axis bit; the opened tests).
struct ResultSet : examination::Analysis {
    // The opened test (the first one of the caloric tests opened together), or null.
    examination::TestDescriptor* FirstTest() const {
        return tests.empty() ? nullptr : tests.front().get();
    }
    void SetTest(std::unique_ptr<examination::TestDescriptor> t) {
        tests.clear();
        tests.push_back(std::move(t));
    }

    examination::ZoneList zones;       // kept at the trace window's time zoom
    std::vector<std::int16_t> signal;  // the analysed signal, tracker units
    int sampleCount = 0;
    int signalRange = 3000;
    float factor = 0.0f;  // degrees per tracker unit
    std::string slotPrefix;
    std::string label;
    std::unique_ptr<examination::EventList> events;
};

// A result set of type Set on a stored test, put in the first free of the slots; null when
// no test is given or all five are taken. The opening is the caller's.
template <class Set>
Set* OccupyFreeSlot(examination::ResultSlots& held,
                    std::unique_ptr<examination::TestDescriptor> test, std::uint32_t signalFlags,
                    bool printOnly) {
    const int slot = held.FindFree();
    if (!test || slot < 0) return nullptr;
    auto set = std::make_unique<Set>();
    set->printOnly = printOnly;
    set->signalFlags = signalFlags;
    set->SetTest(std::move(test));
    return static_cast<Set*>(&held.Occupy(slot, std::move(set)));
}

// "<%d> ".
std::string SlotPrefix(int slot);
// "<", the slot, "> " and the test description.
std::string ResultLabel(int slot, const examination::TestHeader& header);

// The analysed signal of the flags: of right-horizontal, right-vertical, left-horizontal and
// left-vertical, the last one selected; none when no eye and axis pair is.
std::optional<examination::Signal> AnalysedSignal(std::uint32_t signalFlags);
// The zone file extension of that signal for the test's type.
std::string ZoneExtension(const examination::TestDescriptor& test, examination::Signal s);

// Opening steps shared by every examination, for a result set whose test, slot, print-only
// flag and signal flags are set: reads the analysed signal (false when the trace cannot be
// read or no signal is selected), builds the slot prefix and label, reads the zone file and
// takes the header's calibration factor for that signal.
bool LoadResultSet(ResultSet& set);

// Writes the zone list to the zone file of the analysed signal (nothing when print-only).
bool SaveResultZones(ResultSet& set);

}  // namespace zel::results
