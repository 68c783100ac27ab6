#pragma once
// Private-profile (INI) files: case-insensitive sections and keys, the caller's default for
// whatever is missing, values cut to a maximum length, writes that take effect at once.
//
// Files are UTF-8 text. A write rewrites the file through a temporary file and a rename, under
// an advisory lock on the file's directory, so a reader never sees a half-written file and two
// writers (threads or processes) never lose each other's keys.

#include "platform/files.h"

#include <optional>
#include <string>
#include <string_view>

namespace zel::platform {

// Names and values a file can hold and give back: a section name without "]", a key without
// "=" that does not begin with ";", "#" or "[", neither empty nor with blanks at its ends nor
// with control characters; a value without line breaks (or NUL).
bool IsValidProfileSection(std::string_view section);
bool IsValidProfileKey(std::string_view key);
bool IsValidProfileValue(std::string_view value);

struct ProfileValue {
    FileResult file = FileResult::Missing;  // Ok, Missing, or why the file could not be read
    std::optional<std::string> value;       // the value when file is Ok and the key is there
};
// One key, telling a missing file from one that cannot be read.
ProfileValue ReadProfileValue(std::string_view section, std::string_view key,
                              const std::string& path);

// Returns the value of key in section, or def when the file, section or key is missing (or the
// file cannot be read: ReadProfileValue tells that apart). The result is cut to at most maxChars
// characters (never in the middle of a UTF-8 sequence).
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view def, std::size_t maxChars,
                                    const std::string& path);

// The decimal integer of the value (leading sign and digits; 0 when there are none), or def
// when the key is missing or its value is empty.
int GetPrivateProfileInt(std::string_view section, std::string_view key, int def,
                         const std::string& path);

// The integer of a value as GetPrivateProfileInt reads it, def for an empty one.
int ParseProfileInt(std::string_view value, int def);

// Sets key = value in section, creating the file and the section as needed and keeping every
// other line of the file. An empty optional removes the key. Refused (nothing written) for a
// name or value the file cannot hold; a file that exists but cannot be read is never written.
// A symbolic link is written through to its target.
FileResult WriteProfileString(std::string_view section, std::string_view key,
                              std::optional<std::string_view> value, const std::string& path);
// The same, true when done.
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
