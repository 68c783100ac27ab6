#include "core/commands.h"

#include "core/commandids.h"

namespace zel::core {
namespace {

struct Range {
    std::uint32_t first, last;
    CommandOwner owner;
};

// The routing table of the main window.
constexpr Range kRoutes[] = {
    {kCmdCreatePatient, kCmdCreatePatient, CommandOwner::Patient},
    {kCmdOpenPatient, kCmdOpenPatient, CommandOwner::Patient},
    {kCmdClosePatient, kCmdClosePatient, CommandOwner::Patient},
    {kCmdComment, kCmdComment, CommandOwner::Patient},
    {kCmdMoreInfo, kCmdMoreInfo, CommandOwner::Patient},
    {kCmdModifyPatient, kCmdModifyPatient, CommandOwner::Patient},
    {kCmdExport, kCmdExport, CommandOwner::Patient},
    {kCmdPrintFile, kCmdPrintFile, CommandOwner::Patient},
    {kCmdPrintSetup, kCmdPrintSetup, CommandOwner::Patient},
    {kCmdDeletePatient, kCmdDeletePatient, CommandOwner::Patient},
    {kCmdSelectDatabase, kCmdSelectDatabase, CommandOwner::Patient},
    {kCmdCompactDatabase, kCmdCompactDatabase, CommandOwner::Patient},
    {kCmdPatientIgnored, kCmdPatientIgnored, CommandOwner::Patient},
    {kCmdPrintFilesSetup, kCmdPrintFilesSetup, CommandOwner::NoAction},
    {kCmdQuit, kCmdQuit, CommandOwner::Shell},
    {kCmdVideoNew, kCmdVideoNew, CommandOwner::VideoCalibration},
    {kCmdVideoGoggles, kCmdVideoHelmet, CommandOwner::VideoCalibration},
    {kCmdVideoRight, kCmdVideoLeft, CommandOwner::VideoCalibration},
    {kCmdVideoCalibration, kCmdVideoCalibration, CommandOwner::VideoCalibration},
    {kCmdVideoGain, kCmdVideoDefaults, CommandOwner::VideoCalibration},
    {kCmdVideoSaveClose, kCmdVideoOffset, CommandOwner::VideoCalibration},
    {kCmdVideoCloseNoSave, kCmdVideoCloseNoSave, CommandOwner::VideoCalibration},
    {kCmdVideoBinaryView, kCmdVideoThreeBandView, CommandOwner::VideoCalibration},
    {kCmdVideoAutoBox, kCmdVideoAutoBox, CommandOwner::VideoCalibration},
    {kCmdVideoDiameter, kCmdVideoDiameter, CommandOwner::VideoCalibration},
    {kCmdVideoValley, kCmdVideoValley, CommandOwner::VideoCalibration},
    {kCmdCalibNew, kCmdCalibNew, CommandOwner::EyeCalibration},
    {kCmdCalibGoggles, kCmdCalibLeft, CommandOwner::EyeCalibration},
    {kCmdHorizontal, kCmdVertical, CommandOwner::EyeCalibration},
    {kCmdDevice3, kCmdDevice0, CommandOwner::EyeCalibration},
    {kCmdCalibStart, kCmdCalibStart, CommandOwner::EyeCalibration},
    {kCmdCalibRecord, kCmdCalibDiscard, CommandOwner::EyeCalibration},
    {kCmdSaccadeNew, kCmdSaccadeOpen, CommandOwner::Saccade},
    {kCmdSaccadeSlot0, kCmdSaccadeRejectUp, CommandOwner::Saccade},
    {kCmdSaccadeWindow, kCmdSaccadeWindow, CommandOwner::Saccade},
    {kCmdPursuitNew, kCmdPursuitNew, CommandOwner::Pursuit},
    {kCmdPursuitOpen, kCmdPursuitOpen, CommandOwner::Pursuit},
    {kCmdPursuitRecord, kCmdPursuitStop, CommandOwner::Pursuit},
    {kCmdPursuitRejectUp, kCmdPursuitRejectUp, CommandOwner::Pursuit},
    {kCmdPursuitSlot0, kCmdPursuitWindow, CommandOwner::Pursuit},
    {kCmdOptoNew, kCmdOptoNew, CommandOwner::NoAction},
    {kCmdOptoOpen, kCmdOptoOpen, CommandOwner::NoAction},
    {kCmdHalmagyiNew, kCmdHalmagyiNew, CommandOwner::NoAction},
    {kCmdHalmagyiOpen, kCmdHalmagyiOpen, CommandOwner::NoAction},
    {kCmdGazeNew, kCmdGazeNew, CommandOwner::NoAction},
    {kCmdGazeOpen, kCmdGazeOpen, CommandOwner::NoAction},
    {kCmdSpontaneousNew, kCmdSpontaneousLast, CommandOwner::Spontaneous},
    {kCmdPendularNew, kCmdPendularStop, CommandOwner::Pendular},
    {kCmdPendularFixation, kCmdPendularFixation, CommandOwner::Pendular},
    {kCmdCaloricNew, kCmdCaloricNew, CommandOwner::Caloric},
    {kCmdCaloricOpen, kCmdCaloricOpen, CommandOwner::Caloric},
    {kCmdCaloricRecord, kCmdCaloricRecord, CommandOwner::Caloric},
    {kCmdCaloricNoteMark, kCmdCaloricNoteMark, CommandOwner::Caloric},
    {kCmdCaloricSlot0, kCmdCaloricRejectUp, CommandOwner::Caloric},
    {kCmdCaloricStop, kCmdCaloricStop, CommandOwner::Caloric},
    {kCmdChairCalibration, kCmdChairCalibration, CommandOwner::ChairCalibration},
    {kCmdConsole, kCmdConsole, CommandOwner::Console},
    {kCmdInfoToggle, kCmdInfoDockBottom, CommandOwner::Shell},
    {kCmdInfoRefresh, kCmdInfoRefresh, CommandOwner::Shell},
    {kCmdTileHorizontal, kCmdRestoreAll, CommandOwner::Shell},
    {kCmdHelp, kCmdHelpOnHelp, CommandOwner::Shell},
    {kCmdAbout, kCmdAbout, CommandOwner::Shell},
};

}  // namespace

CommandOwner OwnerOfCommand(std::uint32_t word) {
    const std::uint32_t id = CommandId(word);
    for (const Range& r : kRoutes)
        if (id >= r.first && id <= r.last) return r.owner;
    return CommandOwner::Unknown;
}

const char* OwnerName(CommandOwner owner) {
    switch (owner) {
        case CommandOwner::Unknown:
            return "unknown";
        case CommandOwner::NoAction:
            return "none";
        case CommandOwner::Shell:
            return "shell";
        case CommandOwner::Patient:
            return "patient";
        case CommandOwner::VideoCalibration:
            return "video calibration";
        case CommandOwner::EyeCalibration:
            return "eye calibration";
        case CommandOwner::Saccade:
            return "saccade";
        case CommandOwner::Pursuit:
            return "pursuit";
        case CommandOwner::Spontaneous:
            return "spontaneous";
        case CommandOwner::Pendular:
            return "pendular";
        case CommandOwner::Caloric:
            return "caloric";
        case CommandOwner::ChairCalibration:
            return "chair calibration";
        case CommandOwner::Console:
            return "console";
    }
    return "unknown";
}

void CommandEntries::Set(CommandOwner owner, CommandEntry entry) {
    std::lock_guard lock(m_mutex);
    m_entries[static_cast<std::size_t>(owner)] = std::move(entry);
}

bool CommandEntries::Has(CommandOwner owner) const {
    std::lock_guard lock(m_mutex);
    return static_cast<bool>(m_entries[static_cast<std::size_t>(owner)]);
}

void CommandEntries::Clear() {
    std::lock_guard lock(m_mutex);
    for (auto& e : m_entries) e = nullptr;
}

bool CommandEntries::Route(std::uint32_t word) const {
    CommandOwner owner = OwnerOfCommand(word);
    if (owner == CommandOwner::Unknown || owner == CommandOwner::NoAction ||
        owner == CommandOwner::Shell)
        return false;
    CommandEntry entry;
    {
        std::lock_guard lock(m_mutex);
        entry = m_entries[static_cast<std::size_t>(owner)];
    }
    if (!entry) return false;
    entry(word);  // outside the lock: an entry may open dialogs and route further commands
    return true;
}

}  // namespace zel::core
