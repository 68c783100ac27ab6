#include "stimulation/device.h"

#include "core/config.h"
#include "core/errors.h"
#include "platform/files.h"
#include "platform/systemdir.h"
#include "stimulation/pluginapi.h"

#include <cstring>
#include <vector>

namespace zel::stimulation {

namespace {

constexpr std::array<const char*, kEntryCount> kNames = {
    "initdevice",    "finitdevice", "readtop",      "initcalib",  "calib",        "finitcalib",
    "initpursuit",   "pursuit",     "finitpursuit", "fixationon", "fixationoff",  "irrigationon",
    "irrigationoff", "readval",     "initsaccade",  "saccade",    "finitsaccade", "initopto",
    "opto",          "finitopto",   "info",
};

std::int32_t CallVersion(const platform::DynamicLibrary& library) {
    void* fn = library.Symbol(kInterfaceVersionEntryName);
    return fn ? reinterpret_cast<ZelEntry0>(fn)() : kUnknownInterfaceVersion;
}

std::string CallText(void* fn) {
    if (!fn) return {};
    std::vector<char> buf(kInfoTextSize, '\0');
    reinterpret_cast<ZelTextEntry>(fn)(buf.data(), static_cast<std::int32_t>(buf.size()));
    buf.back() = '\0';  // a plug-in that fills the whole buffer still ends here
    return std::string(buf.data());
}

}  // namespace

const char* EntryName(Entry e) {
    return kNames[static_cast<int>(e)];
}

std::optional<Entry> EntryByName(std::string_view name) {
    for (int i = 0; i < kEntryCount; ++i)
        if (name == kNames[i]) return static_cast<Entry>(i);
    return std::nullopt;
}

int EntryArity(Entry e) {
    switch (e) {
        case Entry::initdevice:
        case Entry::initcalib:
        case Entry::initpursuit:
        case Entry::initsaccade:
        case Entry::saccade:
        case Entry::initopto:
            return 4;
        case Entry::finitdevice:
        case Entry::finitcalib:
        case Entry::finitpursuit:
        case Entry::finitsaccade:
        case Entry::finitopto:
            return 2;
        case Entry::info:
            return -1;
        default:
            return 0;
    }
}

std::int32_t StimulatorDevice::Call(Entry e, std::int32_t a, std::int32_t b, std::int32_t c,
                                    std::int32_t d) {
    void* fn = m_entries[static_cast<int>(e)];
    if (!fn) return 0;
    switch (EntryArity(e)) {
        case 4:
            return reinterpret_cast<ZelEntry4>(fn)(a, b, c, d);
        case 2:
            return reinterpret_cast<ZelEntry2>(fn)(a, b);
        case 0:
            return reinterpret_cast<ZelEntry0>(fn)();
        default:
            Info();
            return 0;
    }
}

std::string StimulatorDevice::Info() {
    return CallText(m_entries[static_cast<int>(Entry::info)]);
}

std::string StimulatorDevice::VersionInfo() {
    return CallText(m_versionEntry);
}

std::int32_t InterfaceVersion() {
    return ZEL_PLUGIN_INTERFACE_VERSION;
}

bool InterfaceVersionAccepted(std::int32_t stated) {
    return stated >= 0 && stated / 100 <= ZEL_PLUGIN_INTERFACE_MAJOR;
}

std::string InterfaceVersionText(std::int32_t version) {
    if (version == kUnknownInterfaceVersion) return "unknown";
    if (version < 0) return std::to_string(version);
    return std::to_string(version / 100) + "." + std::to_string(version % 100);
}

PluginFileInfo ReadPluginFile(const std::string& path) {
    PluginFileInfo info;
    platform::DynamicLibrary library;
    info.loaded = library.Load(path);
    if (!info.loaded) return info;
    info.interfaceVersion = CallVersion(library);
    info.accepted = InterfaceVersionAccepted(info.interfaceVersion);
    if (info.accepted) {
        if (void* e = library.Symbol(kVersionEntryName)) info.versionText = CallText(e);
        if (void* e = library.Symbol(EntryName(Entry::info))) info.infoText = CallText(e);
    }
    library.Unload();
    return info;
}

std::string DeviceDirectory() {
    std::string dir = core::ReadStringKey("DEVICEDLL", "dir", kDefaultDeviceDir, 255,
                                          core::ConfigPath(core::kMainConfigFile));
    if (core::EqualsNoCase(dir, kDefaultDeviceDir)) return platform::SystemDirectory() + "/system";
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

bool IsPlainDeviceName(std::string_view name) {
    if (name.empty()) return false;
    if (name.find_first_of("/\\") != std::string_view::npos) return false;
    return name.find("..") == std::string_view::npos;
}

std::optional<std::string> PluginPath(const std::string& directory, std::string_view fileName) {
    const std::string path =
        platform::DynamicLibrary::WithDefaultExtension(directory + "/" + std::string(fileName));
    if (!platform::IsRegularFileInside(path, directory)) return std::nullopt;
    return platform::ResolvedPath(path);
}

std::unique_ptr<StimulatorDevice> CreateStimulatorDevice(std::string_view name) {
    auto device = std::make_unique<StimulatorDevice>();
    device->m_name = std::string(name);
    // Plug-ins load only from the configured directory: a name, or a symbolic link, that would
    // step out of it is refused like a library that does not load.
    std::optional<std::string> path;
    if (IsPlainDeviceName(name)) path = PluginPath(DeviceDirectory(), name);
    bool loaded = path && device->m_library.Load(*path);
    if (!loaded) {
        core::ReportError(core::kCritical, 41, "SYS.STM.DLL.000");
        return device;
    }
    device->m_interfaceVersion = CallVersion(device->m_library);
    if (!InterfaceVersionAccepted(device->m_interfaceVersion)) {
        // Its entries may take other arguments than ours pass: none is looked up.
        device->m_library.Unload();
        core::ReportError(core::kCritical, 103, "SYS.STM.DLL.002");
        return device;
    }
    for (int i = 0; i < kEntryCount; ++i)
        device->m_entries[i] = device->m_library.Symbol(kNames[i]);
    device->m_versionEntry = device->m_library.Symbol(kVersionEntryName);
    return device;
}

void DestroyStimulatorDevice(std::unique_ptr<StimulatorDevice> device) {
    if (!device) return;
    device->m_entries.fill(nullptr);
    device->m_versionEntry = nullptr;
    StimulatorDevice* expected = device.get();
    CurrentDevice().compare_exchange_strong(expected, nullptr);
    if (!device->m_library.Unload()) core::ReportError(core::kError, 99, "SYS.STM.DLL.001");
}

std::atomic<StimulatorDevice*>& CurrentDevice() {
    static std::atomic<StimulatorDevice*> current{nullptr};
    return current;
}

int ReadCapability(std::string_view device, std::string_view key) {
    return core::ReadIntKey(device, key, 0, core::ConfigPath(kCapabilityFile));
}

std::string ReadCapabilityText(std::string_view device, std::string_view key,
                               std::string_view def) {
    return core::ReadStringKey(device, key, def, 255, core::ConfigPath(kCapabilityFile));
}

}  // namespace zel::stimulation

namespace zel::stimulation {

std::int32_t Hundredths(float value) {
    const float v = value * 100.0f;
    // Out of the 32-bit range (or not a number) the conversion would be undefined.
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
    return static_cast<std::int32_t>(v);
}

std::int32_t InitCalib(StimulatorDevice& device, float period, float amplitude, bool vertical,
                       int rate) {
    return device.Call(Entry::initcalib, Hundredths(period), rate, Hundredths(amplitude / 2.0f),
                       vertical ? 1 : 0);
}

std::int32_t InitPursuit(StimulatorDevice& device, float period, float amplitude, int movement,
                         bool vertical) {
    return device.Call(Entry::initpursuit, Hundredths(period), Hundredths(amplitude), movement,
                       vertical ? 1 : 0);
}

}  // namespace zel::stimulation
