#pragma once
// The caloric part of stopping and saving a recording: note marks dropped, the leading pause
// cut, the save with its end event, event file, compute zones and manual count, and lastdone.

#include "examination/eventlist.h"
#include "examination/testdescriptor.h"
#include "examination/testfiles.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zel::caloric {

// Note marks are not saved with caloric tests: every event of type 107 goes, the others close
// up.
void RemoveNoteMarks(examination::EventList& list);

// A leading "PAUSE" event goes. When no event is left the recording is emptied (count 0);
// otherwise the recording starts at the new first event: the events move back by its position
// and both arrays move toward their start by as many samples. Returns the samples cut off.
std::int32_t CutLeadingPause(examination::EventList& list, std::span<std::int16_t> horizontal,
                             std::span<std::int16_t> vertical, std::int32_t& sampleCount);

// The count typed in "DLGMANUALCOUNT" after a recording, kept beside the test in the per-test
// file ".CM" + suffix (a little-endian i32; -1 when what was typed is not a number).
inline constexpr const char* kManualCountExtension = ".CM";
bool WriteManualCount(const examination::TestLocation& where, char suffix, std::int32_t count);
std::optional<std::int32_t> ReadManualCount(const examination::TestLocation& where, char suffix);

// The caloric finishing of a stopped recording, before its save: note marks removed, the
// leading pause cut (the arrays and the count change), and the end event (count, 104) when
// samples remain. Returns the samples cut off.
std::int32_t FinishCaloricRecording(examination::EventList& list,
                                    std::span<std::int16_t> horizontal,
                                    std::span<std::int16_t> vertical, std::int32_t& sampleCount);

// The per-test files of a caloric save, once the test has its suffix: the event file, the
// compute zones of the sequence for each recorded signal, the manual count when there is one
// (a count left by an earlier save cut off under the suffix is removed).
bool WriteCaloricTestFiles(const examination::TestDescriptor& d, const examination::EventList& list,
                           std::string_view sequence, std::optional<std::int32_t> manualCount,
                           const std::string& sequencesPath = {});

struct CaloricSaveResult {
    examination::TestFileStatus status = examination::TestFileStatus::Ok;
    bool saved = false;        // a test exists now
    std::int32_t cut = 0;      // leading samples cut off
    std::int32_t samples = 0;  // samples saved
};

// The whole save once the common stop has run: the finishing, then (when samples remain) the
// trace, the per-test files, the header entry, and [CALORIC] lastdone. Nothing is saved for a
// recording without samples. The arrays are the recording's, sampleCount samples each.
CaloricSaveResult SaveCaloricRecording(examination::CaloricTest& test, examination::EventList& list,
                                       std::string_view sequence,
                                       std::span<std::int16_t> horizontal,
                                       std::span<std::int16_t> vertical, std::int32_t sampleCount,
                                       std::optional<std::int32_t> manualCount, std::uint32_t now,
                                       const std::string& sequencesPath = {},
                                       const std::string& mainPath = {});

}  // namespace zel::caloric
