#pragma once
// Command routing: every menu, accelerator and tool-bar command word goes to the entry
// operation of the subsystem that owns its identifier (low 16 bits). The routing table is
// fixed; the entries are registered by owner in a CommandEntries that the composition root
// owns and gives the main window (apps/zelmora/entries.cpp). An owner without an entry has
// no handler and its commands do nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace zel::core {

enum class CommandOwner {
    Unknown,           // not in the table: default handling, nothing happens
    NoAction,          // listed, deliberately without function
    Shell,             // handled by the main window itself
    Patient,           // PatientCommand
    VideoCalibration,  // video calibration entry
    EyeCalibration,    // eye calibration entry
    Saccade,
    Pursuit,
    Spontaneous,  // SpontaneousCommand
    Pendular,
    Caloric,
    ChairCalibration,  // modal dialog DLGCALCHAIR
    Console,           // the command console
};
inline constexpr int kCommandOwnerCount = 13;

inline constexpr std::uint32_t CommandId(std::uint32_t word) {
    return word & 0xFFFFu;
}

CommandOwner OwnerOfCommand(std::uint32_t word);
const char* OwnerName(CommandOwner owner);

// The entry receives the whole command word.
using CommandEntry = std::function<void(std::uint32_t word)>;

// The entry of each owner. Entries may be set while commands are routed from other threads.
class CommandEntries {
public:
    // An empty entry removes the owner's handler.
    void Set(CommandOwner owner, CommandEntry entry);
    bool Has(CommandOwner owner) const;
    void Clear();

    // Delivers the word to its owner's entry; false when nothing handled it (Unknown, NoAction,
    // Shell, or an owner without entry).
    bool Route(std::uint32_t word) const;

private:
    mutable std::mutex m_mutex;
    std::array<CommandEntry, kCommandOwnerCount> m_entries;
};

// Operations of other subsystems that the shell calls at fixed points; empty when the
// subsystem is not built. Set by the composition root before the start-up.
struct ShellHooks {
    std::function<void()> closePatient;        // before quitting
    std::function<void()> createSharedPens;    // start-up step 4
    std::function<void()> startGrabbers;       // start-up step 12
    std::function<void()> stopGrabbers;        // shutdown
    std::function<void()> updateVideoToolbar;  // idle update while VideoWindowOpen
};

}  // namespace zel::core
