#include "platform/ports.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define ZEL_HAVE_X86_PORTS 1
#endif

namespace zel::platform {
namespace {

struct PortState {
    std::mutex mutex;
    std::map<unsigned, std::uint8_t> values;
    std::vector<PortAccess> log;
    std::string logFile;
};

PortState& State() {
    static PortState state;
    return state;
}

std::atomic<bool> g_real{false};

void Record(const PortAccess& a) {
    PortState& s = State();
    s.log.push_back(a);
    if (s.log.size() > 100000) s.log.erase(s.log.begin(), s.log.begin() + 50000);
    if (s.logFile.empty()) return;
    if (std::FILE* f = std::fopen(s.logFile.c_str(), "a")) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
        std::fprintf(f, "%lld %s 0x%03x 0x%02x\n", static_cast<long long>(ms),
                     a.write ? "OUT" : "IN", a.address, a.value);
        std::fclose(f);
    }
}

}  // namespace

void OutPortByte(unsigned address, std::uint8_t value) {
#ifdef ZEL_HAVE_X86_PORTS
    if (g_real.load()) {
        outb(value, static_cast<unsigned short>(address));
        return;
    }
#endif
    std::lock_guard<std::mutex> lock(State().mutex);
    State().values[address] = value;
    Record({true, address, value});
}

std::uint8_t InPortByte(unsigned address) {
#ifdef ZEL_HAVE_X86_PORTS
    if (g_real.load()) return inb(static_cast<unsigned short>(address));
#endif
    std::lock_guard<std::mutex> lock(State().mutex);
    auto it = State().values.find(address);
    std::uint8_t v = it == State().values.end() ? 0 : it->second;
    Record({false, address, v});
    return v;
}

bool EnableRealPorts() {
#ifdef ZEL_HAVE_X86_PORTS
    if (ioperm(0, 0x400, 1) == 0 || iopl(3) == 0) {
        g_real = true;
        return true;
    }
#endif
    return false;
}

bool RealPortsEnabled() {
    return g_real.load();
}

std::vector<PortAccess> PortLog() {
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().log;
}

void SetSimulatedPort(unsigned address, std::uint8_t value) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().values[address] = value;
}

void SetPortLogFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().logFile = path;
}

void ResetPorts() {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().values.clear();
    State().log.clear();
    State().logFile.clear();
    g_real = false;
}

}  // namespace zel::platform
