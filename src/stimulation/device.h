#pragma once
// Stimulator plug-ins: a library found by name in the configured directory and its 21 entry
// points, looked up by name. Callers call the entry points without testing for them: a missing
// entry, or any entry of a plug-in that could not be loaded, does nothing and returns 0.

#include "platform/dynlib.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zel::stimulation {

enum class Entry : int {
    initdevice,
    finitdevice,
    readtop,
    initcalib,
    calib,
    finitcalib,
    initpursuit,
    pursuit,
    finitpursuit,
    fixationon,
    fixationoff,
    irrigationon,
    irrigationoff,
    readval,
    initsaccade,
    saccade,
    finitsaccade,
    initopto,
    opto,
    finitopto,
    info,
};
inline constexpr int kEntryCount = 21;

// The exported name of an entry, and back (exact, lower case).
const char* EntryName(Entry e);
std::optional<Entry> EntryByName(std::string_view name);
// How many integer arguments the entry takes (0, 2 or 4); info takes a text buffer (-1).
int EntryArity(Entry e);

// Our extra entry: name and version of the plug-in, for the information window.
inline constexpr const char* kVersionEntryName = "versioninfo";
// Size of the buffer handed to info and versioninfo.
inline constexpr std::size_t kInfoTextSize = 1024;

// Our optional entry through which a plug-in states the interface version it was built for
// (major x 100 + minor); 0 stands for a plug-in that states none.
inline constexpr const char* kInterfaceVersionEntryName = "zel_plugin_interface_version";
inline constexpr std::int32_t kUnknownInterfaceVersion = 0;
std::int32_t InterfaceVersion();  // the system's own
// Unknown, or a major version no newer than ours; a negative statement is no version at all.
bool InterfaceVersionAccepted(std::int32_t stated);
// "1.0", "unknown" for 0.
std::string InterfaceVersionText(std::int32_t version);

// What the information window and the console tell about a plug-in file: it is loaded for
// these calls only. The text entries are called only when the version is accepted.
struct PluginFileInfo {
    bool loaded = false;
    std::int32_t interfaceVersion = kUnknownInterfaceVersion;
    bool accepted = false;
    std::optional<std::string> versionText;  // versioninfo, when exported
    std::optional<std::string> infoText;     // info, when exported
};
PluginFileInfo ReadPluginFile(const std::string& path);

// Movement types of initpursuit.
enum PursuitMovement : int { kSine = 2, kLinear = 3, kSawtooth = 4 };

class StimulatorDevice {
public:
    StimulatorDevice() = default;
    StimulatorDevice(const StimulatorDevice&) = delete;
    StimulatorDevice& operator=(const StimulatorDevice&) = delete;

    const std::string& Name() const { return m_name; }
    bool Loaded() const { return m_library.Loaded(); }
    bool Has(Entry e) const { return m_entries[static_cast<int>(e)] != nullptr; }

    // Calls an integer entry with as many of the arguments as it takes.
    std::int32_t Call(Entry e, std::int32_t a = 0, std::int32_t b = 0, std::int32_t c = 0,
                      std::int32_t d = 0);
    // info: the plug-in's description (empty when it has no info entry).
    std::string Info();
    // versioninfo, or empty text.
    std::string VersionInfo();
    // What the library states through zel_plugin_interface_version (0 when nothing).
    std::int32_t StatedInterfaceVersion() const { return m_interfaceVersion; }

    // The calls the Parts name, spelled as their callers use them.
    std::int32_t InitDevice() { return Call(Entry::initdevice, 0, 0, 0, 0); }
    std::int32_t FinitDevice() { return Call(Entry::finitdevice, 0, 0); }
    std::int32_t ReadTop() { return Call(Entry::readtop); }
    std::int32_t ReadVal() { return Call(Entry::readval); }

private:
    friend std::unique_ptr<StimulatorDevice> CreateStimulatorDevice(std::string_view name);
    friend void DestroyStimulatorDevice(std::unique_ptr<StimulatorDevice> device);

    std::string m_name;
    platform::DynamicLibrary m_library;
    std::array<void*, kEntryCount> m_entries{};
    void* m_versionEntry = nullptr;
    std::int32_t m_interfaceVersion = kUnknownInterfaceVersion;
};

// The directory plug-ins load from: [DEVICEDLL] dir of the main configuration file. Its
// Windows default "c:\windows\system" stands for <system directory>/system.
inline constexpr const char* kDefaultDeviceDir = "c:\\windows\\system";
std::string DeviceDirectory();

// A plug-in name must be a plain file name: no path separator, no "..", not empty.
bool IsPlainDeviceName(std::string_view name);

// The file of a plug-in named fileName (".so" added when it has no extension) in directory, with
// every symbolic link resolved: only a regular file that lies inside the directory once resolved,
// otherwise nothing.
std::optional<std::string> PluginPath(const std::string& directory, std::string_view fileName);

// Loads PluginPath(DeviceDirectory(), name) and looks up the entry points. A library that
// cannot be loaded, a name that is not plain, or a file that is not a regular file inside the
// directory is reported (8, 41, "SYS.STM.DLL.000"); one built for a newer major interface
// version is unloaded and reported (8, 103, "SYS.STM.DLL.002"). Either way the device is
// returned all the same, with no entry points.
std::unique_ptr<StimulatorDevice> CreateStimulatorDevice(std::string_view name);
// Unloads the library; a failure is reported (4, 99, "SYS.STM.DLL.001").
void DestroyStimulatorDevice(std::unique_ptr<StimulatorDevice> device);

// The running examination's device: set at recording start, cleared at its end. Not owned.
std::atomic<StimulatorDevice*>& CurrentDevice();

// Capabilities of a plug-in in zeldevice.cfg of the configuration directory (section = the
// plug-in's name); a missing key reads as 0, or as the given default text.
inline constexpr const char* kCapabilityFile = "zeldevice.cfg";
int ReadCapability(std::string_view device, std::string_view key);
std::string ReadCapabilityText(std::string_view device, std::string_view key, std::string_view def);

}  // namespace zel::stimulation

namespace zel::stimulation {

// Periods in seconds and amplitudes in degrees travel as value × 100, truncated, computed in
// single precision.
std::int32_t Hundredths(float value);

// initcalib(period × 100, rate, amplitude / 2 × 100, vertical) and
// initpursuit(period × 100, amplitude × 100, movement, vertical) as the examinations call them.
std::int32_t InitCalib(StimulatorDevice& device, float period, float amplitude, bool vertical,
                       int rate = 50);
std::int32_t InitPursuit(StimulatorDevice& device, float period, float amplitude, int movement,
                         bool vertical);

}  // namespace zel::stimulation
