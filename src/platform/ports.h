#pragma once
// Byte input and output on x86 I/O ports, for the digital lines of the stimulators.
//
// By default no real port is ever touched (this software may run as root): every write and
// read goes to an in-memory port image and a log, optionally mirrored to a file, so that tests
// and the demo can see a spot lamp switch. Real access needs EnableRealPorts(), which the
// workstation calls only when its configuration asks for it explicitly.

#include <cstdint>
#include <string>
#include <vector>

namespace zel::platform {

struct PortAccess {
    bool write = false;
    unsigned address = 0;
    std::uint8_t value = 0;
};

void OutPortByte(unsigned address, std::uint8_t value);
std::uint8_t InPortByte(unsigned address);

// Asks for real port access (ioperm over 0..0x3ff or iopl beyond); false when refused, and
// the ports stay simulated.
bool EnableRealPorts();
bool RealPortsEnabled();

// The simulated ports: the log of accesses since the last reset, the value a port holds
// (last written, or set by a test to simulate an input), the mirror file.
std::vector<PortAccess> PortLog();
void SetSimulatedPort(unsigned address, std::uint8_t value);
void SetPortLogFile(const std::string& path);
void ResetPorts();

}  // namespace zel::platform
