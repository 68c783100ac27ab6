#pragma once
// Digital lines: one bit of an I/O board, used to switch the camera spot lamps. Ports go
// through the platform's port layer, which is simulated unless real access was enabled.

#include <cstdint>
#include <string>
#include <string_view>

namespace zel::stimulation {

enum DigitalLineType : int { kLineNone = 0, kLinePcl = 1, kLineLpt = 2, kLineDom = 3 };

struct DigitalLine;
using DigitalRead = std::uint8_t (*)(const DigitalLine&);
using DigitalWrite = void (*)(const DigitalLine&, std::uint8_t);

struct DigitalLine {
    DigitalRead read = nullptr;    // null: the line has no port, reading gives 0
    DigitalWrite write = nullptr;  // null: writing does nothing
    unsigned address = 0;
    int type = kLineNone;
    int line = 0;
    unsigned port = 0;
    unsigned mask = 0;
};

// Reads linedev<suffix>, lineadr<suffix> and linenum<suffix> of section in the given file.
// Only "PCL" lines get operations; "LPT" and "DOM" are accepted without any. Reports: linedev
// missing (8, 62, "SYS.DIG.INV.000"), another type (8, 61, "SYS.DIG.INV.001"), lineadr not
// hexadecimal (8, 64, "SYS.DIG.ADR.000").
DigitalLine CreateDigitalLine(const std::string& configFile, std::string_view section,
                              std::string_view suffix);
void WriteDigitalLine(const DigitalLine& line, std::uint8_t value);
std::uint8_t ReadDigitalLine(const DigitalLine& line);

// The camera spot lamps' line, [SPOT] linedev0, lineadr0 and linenum0 of the given file: its
// output byte 255 switches the lamp on, 0 off. What the acquisition's hosts call.
void WriteSpotLamp(const std::string& configFile, bool on);

// "%x" as the C library reads it: leading blanks, an optional "0x", then hexadecimal digits
// up to the first other character. False when there is no digit.
bool ScanHex(std::string_view text, unsigned& out);

}  // namespace zel::stimulation
