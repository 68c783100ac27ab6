#pragma once
// Text fields of the binary files are Windows code page 1252; everything in memory is UTF-8.

#include <string>
#include <string_view>

namespace zel::platform {

// UTF-8 to code page 1252; a character the code page lacks (or invalid UTF-8) becomes '?'.
std::string Utf8ToCp1252(std::string_view utf8);
// Code page 1252 to UTF-8. The five bytes the code page leaves undefined map to the C1
// controls of the same value, as Windows does, so they survive a round trip.
std::string Cp1252ToUtf8(std::string_view cp1252);

// Copies text (UTF-8) into a fixed NUL-terminated field of size bytes in code page 1252, cut
// so that at least one NUL ends it, the rest zero-filled.
void StoreCp1252Field(std::string_view utf8, char* field, std::size_t size);
// Reads such a field back as UTF-8, up to the first NUL or the end of the field.
std::string LoadCp1252Field(const char* field, std::size_t size);

}  // namespace zel::platform
