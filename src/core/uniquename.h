#pragma once
// Every file of a patient is named after the patient's unique name: 15 capitals "A" to "Z".
// A name read from a file is outside input; it becomes part of a path only once checked here,
// so that a damaged record can never name "zelmora.cfg", "../x" or the database itself.

#include <string>
#include <string_view>

namespace zel::core {

inline constexpr std::size_t kUniqueNameLength = 15;

bool IsValidUniqueName(std::string_view name);

// directory (a "/" added when it lacks one; empty for the current directory) + unique +
// suffix (".cmt", ".TAG", ".RG" ...); empty text when the name is not a valid unique name.
std::string PatientFilePath(std::string_view directory, std::string_view unique,
                            std::string_view suffix);

}  // namespace zel::core
