#pragma once
// Private-profile (INI) files: case-insensitive sections and keys, the caller's default for
// whatever is missing, values cut to a maximum length, writes that take effect at once.
//
// Files are UTF-8 text. A write rewrites the file through a temporary file and a rename, under
// an advisory lock on the file's directory, so a reader never sees a half-written file and two
// writers (threads or processes) never lose each other's keys.

#include <optional>
#include <string>
#include <string_view>

namespace zel::platform {

// Returns the value of key in section, or def when the file, section or key is missing. The
// result is cut to at most maxChars characters (never in the middle of a UTF-8 sequence).
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view def, std::size_t maxChars,
                                    const std::string& path);

// The decimal integer of the value (leading sign and digits; 0 when there are none), or def
// when the key is missing or its value is empty.
int GetPrivateProfileInt(std::string_view section, std::string_view key, int def,
                         const std::string& path);

// Sets key = value in section, creating the file and the section as needed and keeping every
// other line of the file. An empty optional removes the key. Returns false when the file could
// not be written.
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::optional<std::string_view> value, const std::string& path);

// Pure text forms of the two operations, used by the file operations above and by tests.
std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key);
std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::optional<std::string_view> value);

// Cuts UTF-8 text to at most maxChars code points.
std::string CutToChars(std::string_view text, std::size_t maxChars);

}  // namespace zel::platform
