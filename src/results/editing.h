#pragma once
// What the operator's mouse does to an analysis: compute zones dragged on a trace, nystagmus
// beats drawn by hand, toggled or deleted, and the calibration factor of the resolution
// dialog. Pure: the windows convert the mouse and call these.

#include "display/drawobjects.h"
#include "examination/zonelist.h"
#include "nystagmus/beats.h"

#include <cstdint>
#include <span>
#include <string>

namespace zel::results {

// Bounds of the selection rectangle of a zone drag, in display units.
struct ZoneSelection {
    int start = 0;
    int end = 0;
    int top = 0;
    int bottom = 0;
};

// The zone dragged from start to end (display units) goes into the list (at the time zoom's
// scale): a click without drag inside a zone removes it, a drag shorter than 10 samples adds
// nothing, a drag over zones replaces them.
void DropZone(examination::ZoneList& zones, int start, int end);

// Sets the compute-zone bit of the beats whose two ends lie in one zone.
void ApplyZones(nystagmus::NystagmusList& beats, const examination::ZoneList& zones);

inline constexpr int kBeatOffSignal = 80;          // tracker units from the trace
inline constexpr int kMinBeatLengthSquared = 576;  // 24 units

enum class ManualBeat {
    Added,
    OffSignal,  // an end further than 80 units from the trace at its time (or off the recording)
    TooShort,   // shorter than 24 units: ignored
    Full,       // the list holds 1024 beats
};

// A beat drawn from a to b (recording units: sample index, tracker units): checked against
// the signal, then inserted as drawn by hand with the slope of its two ends.
ManualBeat AddManualBeat(nystagmus::NystagmusList& beats, std::span<const std::int16_t> signal,
                         display::Point a, display::Point b);

// A control-click at recording position p: a hand-drawn beat there is deleted, a detected one
// rejected or retained again. The index affected, or -1.
int ToggleBeat(nystagmus::NystagmusList& beats, display::Point p);

// The resolution dialog shows the factor × 4 ("%.3f" for saccades, "%.2f" otherwise) and
// takes a number back, divided by 4. False for a text that is not a number, or not a finite
// positive one: the factor is left as it was.
std::string FormatResolution(float factor, bool saccade);
bool ParseResolution(const std::string& text, float& factor);

}  // namespace zel::results
