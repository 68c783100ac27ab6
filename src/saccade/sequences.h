#pragma once
// The saccade sequences of zelsaccade.cfg: [LIST] names them, one section each holds the
// target steps "P, D" (position in degrees, duration in tenths of a second).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zel::saccade {

inline constexpr const char* kSequenceFile = "zelsaccade.cfg";
// The name lives in a 28-byte field of the test's block, with its terminator.
inline constexpr std::size_t kMaxSequenceName = 27;

struct SaccadeStep {
    std::int32_t position = 0;  // degrees, sign by the stimulator's convention
    std::int32_t duration = 0;  // tenths of a second
    friend bool operator==(const SaccadeStep&, const SaccadeStep&) = default;
};

// zelsaccade.cfg of the configuration directory.
std::string SequenceFilePath();

// The names of [LIST] in key order "0", "1", ... up to the first missing key. A name longer
// than the block's field holds (or empty) cannot be stored with a test: it is not offered.
std::vector<std::string> ReadSequenceNames(const std::string& path = SequenceFilePath());

// The steps of one sequence, keys "0", "1", ... up to the first missing key.
std::vector<SaccadeStep> ReadSequenceSteps(const std::string& name,
                                           const std::string& path = SequenceFilePath());

// One value "P, D": P the first token (blanks and commas separate), D the second, each read
// as a leading decimal integer (0 when there is none).
SaccadeStep ParseStep(std::string_view value);

// The first name that begins with `name` (-1 for none), as the parameter dialog selects it.
int FindSequenceEntry(const std::vector<std::string>& names, std::string_view name);

// "[P :  10° ]  [D: 1.5 sec ]", as the lists show a step.
std::string FormatStep(const SaccadeStep& step);

}  // namespace zel::saccade
