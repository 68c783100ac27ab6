#pragma once
// The process-wide word of application state flags. Threads read it while the main thread
// writes it, so it is atomic; every change is one atomic read-modify-write of the whole word.

#include <atomic>
#include <cstdint>

namespace zel::core {

enum AppFlag : std::uint64_t {
    LiveVideoOn = 0x1,
    BoxDragging = 0x2,
    BoxShown = 0x4,
    GainDialogOpen = 0x8,
    OffsetDialogOpen = 0x10,
    MenuRefresh = 0x20,
    VideoWindowOpen = 0x40,
    QuitRequested = 0x80,
    BinaryView = 0x100,
    ThreeBandView = 0x200,
    ThresholdDialogOpen = 0x400,
    SliderPlacement = 0x800,
    AcquisitionRunning = 0x1000,
    GogglesPresent = 0x2000,
    FreeFieldPresent = 0x4000,
    HelmetPresent = 0x8000,
    GogglesSelected = 0x10000,
    FreeFieldSelected = 0x20000,
    HelmetSelected = 0x40000,
    RightEyeSelected = 0x80000,
    LeftEyeSelected = 0x100000,
    Binocular = 0x200000,
    RecordingInProgress = 0x400000,
    HorizontalSelected = 0x800000,
    VerticalSelected = 0x1000000,
    CalibDevice0Selected = 0x2000000,
    CalibDevice1Selected = 0x4000000,
    CalibDevice2Selected = 0x8000000,
    CalibDevice3Selected = 0x10000000,
    DiameterDialogOpen = 0x20000000,
    PatientOpen = 1ULL << 33,
    AutoBoxSearch = 1ULL << 34,
    Board0Started = 1ULL << 35,
    Board1Started = 1ULL << 36,
};

std::atomic<std::uint64_t>& AppState();

inline bool TestFlag(std::uint64_t flags) {
    return (AppState().load() & flags) == flags;
}
inline bool AnyFlag(std::uint64_t flags) {
    return (AppState().load() & flags) != 0;
}
inline void SetFlags(std::uint64_t flags) {
    AppState().fetch_or(flags);
}
inline void ClearFlags(std::uint64_t flags) {
    AppState().fetch_and(~flags);
}
// Changes flags the menus show: sets MenuRefresh with them.
inline void SetMenuFlags(std::uint64_t flags) {
    AppState().fetch_or(flags | MenuRefresh);
}
inline void ClearMenuFlags(std::uint64_t flags) {
    std::uint64_t cur = AppState().load();
    while (!AppState().compare_exchange_weak(cur, (cur & ~flags) | MenuRefresh)) {
    }
}
// The exclusive choices of the Video and Calibrage menus (mounting, eye, axis, calibration
// device): the item's flag is set and the others of its group cleared in one change, with
// MenuRefresh. False, and nothing changed, for any other identifier.
bool ChooseFromMenu(std::uint32_t commandId);
// The Calibrage menu's own choices among them.
bool IsCalibrationMenuChoice(std::uint32_t commandId);

// Tests start each case from a clean word.
inline void ResetAppState() {
    AppState().store(0);
}

}  // namespace zel::core
