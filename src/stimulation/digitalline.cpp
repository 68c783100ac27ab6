#include "stimulation/digitalline.h"

#include "core/config.h"
#include "core/errors.h"
#include "platform/ports.h"

#include <cctype>

namespace zel::stimulation {

namespace {

// A PCL board: inputs at base + 6, outputs at base + 13.
std::uint8_t PclRead(const DigitalLine& l) {
    return static_cast<std::uint8_t>(platform::InPortByte(l.port + 6) & l.mask);
}

void PclWrite(const DigitalLine& l, std::uint8_t value) {
    platform::OutPortByte(l.port + 13, value);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool ScanHex(std::string_view text, unsigned& out) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        HexDigit(text[i + 2]) >= 0)
        i += 2;
    unsigned v = 0;
    std::size_t digits = 0;
    for (; i < text.size() && HexDigit(text[i]) >= 0; ++i, ++digits)
        v = v * 16u + static_cast<unsigned>(HexDigit(text[i]));
    if (digits == 0) return false;
    out = v;
    return true;
}

DigitalLine CreateDigitalLine(const std::string& configFile, std::string_view section,
                              std::string_view suffix) {
    DigitalLine l;
    const std::string sfx(suffix);
    const std::string dev = core::ReadStringKey(section, "linedev" + sfx, "ERR", 31, configFile);
    const std::string adr = core::ReadStringKey(section, "lineadr" + sfx, "zzz", 31, configFile);
    l.line = core::ReadIntKey(section, "linenum" + sfx, 0, configFile);

    if (core::EqualsNoCase(dev, "PCL"))
        l.type = kLinePcl;
    else if (core::EqualsNoCase(dev, "LPT"))
        l.type = kLineLpt;
    else if (core::EqualsNoCase(dev, "DOM"))
        l.type = kLineDom;
    else if (core::EqualsNoCase(dev, "ERR"))
        core::ReportError(core::kCritical, 62, "SYS.DIG.INV.000");
    else
        core::ReportError(core::kCritical, 61, "SYS.DIG.INV.001");

    bool addressOk = ScanHex(adr, l.address);
    if (!addressOk) core::ReportError(core::kCritical, 64, "SYS.DIG.ADR.000");

    if (l.type == kLinePcl && addressOk) {
        const bool high = l.line > 7;
        l.port = l.address + (high ? 1u : 0u);
        // Lines 0..15 are the two bytes of the board; another number selects no bit.
        l.mask = (l.line >= 0 && l.line <= 15) ? ((1u << l.line) >> (high ? 8 : 0)) : 0u;
        l.read = PclRead;
        l.write = PclWrite;
    }
    return l;
}

void WriteDigitalLine(const DigitalLine& line, std::uint8_t value) {
    if (line.write) line.write(line, value);
}

std::uint8_t ReadDigitalLine(const DigitalLine& line) {
    return line.read ? line.read(line) : 0;
}

void WriteSpotLamp(const std::string& configFile, bool on) {
    WriteDigitalLine(CreateDigitalLine(configFile, "SPOT", "0"), on ? 255 : 0);
}

}  // namespace zel::stimulation
