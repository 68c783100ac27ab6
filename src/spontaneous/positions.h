#pragma once
// The head positions of the spontaneous and positional test: the list of zelposition.cfg
// offered by the position dialog, and what a name says about storing results.

#include "examination/testdescriptor.h"

#include <string>
#include <string_view>
#include <vector>

namespace zel::spontaneous {

inline constexpr const char* kFirstPosition = "Spontané *";
inline constexpr const char* kDefaultPositionList = "rien";
inline constexpr std::size_t kPositionListChars = 2047;
inline constexpr std::size_t kDefaultPositionChars = 29;

// "Spontané *" first, then each name of the list split at ",", blanks at its start removed,
// in file order. An empty list is "rien".
std::vector<std::string> ParsePositionList(std::string_view list);
// [POSITION] list of zelposition.cfg (the instance's when path is empty).
std::vector<std::string> ReadPositionList(const std::string& path = {});

// The entry that begins with the current name, case ignored, searched from the second entry
// to the last and then the first; -1 when none.
int FindPositionEntry(const std::vector<std::string>& entries, std::string_view current);

// 1 when the name holds no "*": only the name is stored and shown.
std::uint32_t NoResultsFlag(std::string_view position);

// Sets the block's position name and its no-results flag.
void SetPosition(examination::SpontaneousBlock& block, std::string_view position);
std::string PositionOf(const examination::SpontaneousBlock& block);

// The defaults particular to a new spontaneous test, from [SPONTANEOUS] of zelmora.cfg (the
// instance's when path is empty): the calibration device of default_calibration ("device_0"
// to "device_3", case ignored; any other value keeps the device), and the position of
// default_position, at most 29 characters. An absent default_position is reported
// (4, 63, "SPO.DEF.POS.000") and the test starts in "Spontané *".
void ApplySpontaneousDefaults(examination::SpontaneousTest& test, const std::string& path = {});

}  // namespace zel::spontaneous
