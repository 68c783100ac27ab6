#pragma once
// The caloric sequences file zelcaloric.cfg: the list of sequences, their timed steps and the
// compute stretches of their COMPUTE sections.

#include "examination/eventlist.h"
#include "examination/zonelist.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel::caloric {

inline constexpr const char* kSequencesFile = "zelcaloric.cfg";
inline constexpr int kSamplesPerSecond = 50;
// The step table holds 99 steps and the end marker.
inline constexpr int kMaxSequenceSteps = examination::kMaxSteps - 1;

// The step types; their codes are the events the steps leave.
enum StepCode : std::int32_t {
    kStepIrrigation = examination::kEventIrrigation,  // "IRRIG"
    kStepPause = examination::kEventPause,            // "PAUSE"
    kStepNormal = examination::kEventNormal,          // "NORMAL"
    kStepEyesOpen = examination::kEventEyesOpen,      // "EYEOPEN"
    kStepEnd = examination::kEventCaloricEnd,         // end of the sequence
};

// The live-trace pens of the steps (RGB).
inline constexpr std::uint32_t kPenCyan = 0x00ffff;
inline constexpr std::uint32_t kPenWhite = 0xffffff;
inline constexpr std::uint32_t kPenGreen = 0x00ff00;
inline constexpr std::uint32_t kPenYellow = 0xffff00;

// The six prompts.
inline constexpr const char* kPromptPause = "CAL_SND_PAUSE";
inline constexpr const char* kPromptIrrigation = "CAL_SND_IRRIG";
inline constexpr const char* kPromptEndIrrigation = "CAL_SND_END_IRRIG";
inline constexpr const char* kPromptFixation = "CAL_SND_FIX";
inline constexpr const char* kPromptEndFixation = "CAL_SND_END_FIX";
inline constexpr const char* kPromptEnd = "CAL_SND_FIN";

// The code of a type word, matched exactly ("IRRIG", "PAUSE", "NORMAL", "EYEOPEN").
std::optional<std::int32_t> StepCodeOf(std::string_view word);

// A value split at its first comma or blank: the word before, and the whole number of seconds
// after the separators (0 when there is none; a negative number counts as 0).
struct StepText {
    std::string word;
    std::int32_t seconds = 0;
};
StepText SplitStepText(std::string_view value);

// The sequences file of the configuration directory, or the one given.
std::string SequencesPath(const std::string& path = {});

// [LIST] "0", "1", ... up to the first missing key.
std::vector<std::string> SequenceNames(const std::string& path = {});
// The steps of a sequence as written ("IRRIG, 40"), keys "0", "1", ... up to the first missing.
std::vector<std::string> SequenceStepTexts(std::string_view sequence, const std::string& path = {});

// Whether the prompts of the sequence play: its sound key "on" and [SYSTEM] sound of the main
// configuration file not "off".
bool SequencePromptsEnabled(std::string_view sequence, const std::string& path = {},
                            const std::string& mainPath = {});

// Fills the list's step table with the sequence's steps and the end marker (type 104,
// duration 0); durations in samples. An unknown type word is reported (EVE.CAL.TYP.000) and the
// step takes the type of the step before it (the first step: PAUSE). Steps beyond 99 are left
// out with a warning (EVE.CAL.STP.000). Returns the sum of the durations in samples: the
// recording's sample limit.
std::int32_t LoadSequenceSteps(examination::EventList& list, std::string_view sequence,
                               const std::string& path = {});

// The compute zones of the sequence's COMPUTE section, in samples from the start of the saved
// recording. A word other than COMPUTE or NOCOMPUTE is reported at severity 8
// (CAL.ZCA.SEQ.000) and ends the reading. Zones beyond the 30 a list holds are left out.
void LoadSequenceZones(examination::ZoneList& zones, std::string_view sequence,
                       const std::string& path = {});

}  // namespace zel::caloric
