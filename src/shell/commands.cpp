#include "shell/commands.h"

#include <array>
#include <mutex>

namespace zel::shell {
namespace {

struct Range {
    std::uint32_t first, last;
    CommandOwner owner;
};

// The routing table of the main window.
constexpr Range kRoutes[] = {
    {40004, 40004, CommandOwner::Patient}, {40003, 40003, CommandOwner::Patient},
    {40233, 40233, CommandOwner::Patient}, {40326, 40326, CommandOwner::Patient},
    {40328, 40328, CommandOwner::Patient}, {40230, 40230, CommandOwner::Patient},
    {40316, 40316, CommandOwner::Patient}, {40162, 40162, CommandOwner::Patient},
    {40267, 40267, CommandOwner::Patient}, {40231, 40231, CommandOwner::Patient},
    {40100, 40100, CommandOwner::Patient}, {40232, 40232, CommandOwner::Patient},
    {40327, 40327, CommandOwner::Patient},
    {40343, 40343, CommandOwner::NoAction},
    {40005, 40005, CommandOwner::Shell},
    {40064, 40064, CommandOwner::VideoCalibration}, {40048, 40050, CommandOwner::VideoCalibration},
    {40061, 40062, CommandOwner::VideoCalibration}, {40007, 40007, CommandOwner::VideoCalibration},
    {40012, 40015, CommandOwner::VideoCalibration}, {40018, 40019, CommandOwner::VideoCalibration},
    {40022, 40022, CommandOwner::VideoCalibration}, {40032, 40033, CommandOwner::VideoCalibration},
    {40137, 40137, CommandOwner::VideoCalibration}, {40268, 40268, CommandOwner::VideoCalibration},
    {40344, 40344, CommandOwner::VideoCalibration},
    {40060, 40060, CommandOwner::EyeCalibration}, {40068, 40072, CommandOwner::EyeCalibration},
    {40074, 40075, CommandOwner::EyeCalibration}, {40076, 40079, CommandOwner::EyeCalibration},
    {40073, 40073, CommandOwner::EyeCalibration}, {40195, 40199, CommandOwner::EyeCalibration},
    {40236, 40237, CommandOwner::Saccade}, {40285, 40292, CommandOwner::Saccade},
    {40309, 40309, CommandOwner::Saccade},
    {40026, 40026, CommandOwner::Pursuit}, {40080, 40080, CommandOwner::Pursuit},
    {40201, 40202, CommandOwner::Pursuit}, {40229, 40229, CommandOwner::Pursuit},
    {40272, 40277, CommandOwner::Pursuit},
    {40238, 40238, CommandOwner::NoAction}, {40241, 40241, CommandOwner::NoAction},
    {40239, 40239, CommandOwner::NoAction}, {40242, 40242, CommandOwner::NoAction},
    {40325, 40325, CommandOwner::NoAction}, {40235, 40235, CommandOwner::NoAction},
    {40205, 40215, CommandOwner::Spontaneous},
    {40218, 40228, CommandOwner::Pendular}, {40245, 40245, CommandOwner::Pendular},
    {40090, 40090, CommandOwner::Caloric}, {40093, 40093, CommandOwner::Caloric},
    {40200, 40200, CommandOwner::Caloric}, {40204, 40204, CommandOwner::Caloric},
    {101, 106, CommandOwner::Caloric}, {115, 115, CommandOwner::Caloric},
    {40246, 40246, CommandOwner::ChairCalibration},
    {40340, 40340, CommandOwner::Console},
    {40330, 40332, CommandOwner::Shell}, {40342, 40342, CommandOwner::Shell},
    {40132, 40136, CommandOwner::Shell},
    {40168, 40169, CommandOwner::Shell}, {40082, 40082, CommandOwner::Shell},
};

std::mutex g_mutex;
std::array<CommandEntry, kCommandOwnerCount> g_entries;

}  // namespace

CommandOwner OwnerOfCommand(std::uint32_t word) {
    const std::uint32_t id = CommandId(word);
    for (const Range& r : kRoutes)
        if (id >= r.first && id <= r.last) return r.owner;
    return CommandOwner::Unknown;
}

const char* OwnerName(CommandOwner owner) {
    switch (owner) {
        case CommandOwner::Unknown: return "unknown";
        case CommandOwner::NoAction: return "none";
        case CommandOwner::Shell: return "shell";
        case CommandOwner::Patient: return "patient";
        case CommandOwner::VideoCalibration: return "video calibration";
        case CommandOwner::EyeCalibration: return "eye calibration";
        case CommandOwner::Saccade: return "saccade";
        case CommandOwner::Pursuit: return "pursuit";
        case CommandOwner::Spontaneous: return "spontaneous";
        case CommandOwner::Pendular: return "pendular";
        case CommandOwner::Caloric: return "caloric";
        case CommandOwner::ChairCalibration: return "chair calibration";
        case CommandOwner::Console: return "console";
    }
    return "unknown";
}

void SetCommandEntry(CommandOwner owner, CommandEntry entry) {
    std::lock_guard lock(g_mutex);
    g_entries[static_cast<std::size_t>(owner)] = std::move(entry);
}

bool HasCommandEntry(CommandOwner owner) {
    std::lock_guard lock(g_mutex);
    return static_cast<bool>(g_entries[static_cast<std::size_t>(owner)]);
}

void ClearCommandEntries() {
    std::lock_guard lock(g_mutex);
    for (auto& e : g_entries) e = nullptr;
}

bool RouteCommand(std::uint32_t word) {
    CommandOwner owner = OwnerOfCommand(word);
    if (owner == CommandOwner::Unknown || owner == CommandOwner::NoAction ||
        owner == CommandOwner::Shell)
        return false;
    CommandEntry entry;
    {
        std::lock_guard lock(g_mutex);
        entry = g_entries[static_cast<std::size_t>(owner)];
    }
    if (!entry) return false;
    entry(word);  // outside the lock: an entry may open dialogs and route further commands
    return true;
}

ShellHooks& Hooks() {
    static ShellHooks hooks;
    return hooks;
}

}  // namespace zel::shell
