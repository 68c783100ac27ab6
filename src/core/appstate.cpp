#include "core/appstate.h"

#include "core/commandids.h"

namespace zel::core {
namespace {

constexpr std::uint64_t kMountings = GogglesSelected | FreeFieldSelected | HelmetSelected;
constexpr std::uint64_t kEyes = RightEyeSelected | LeftEyeSelected;
constexpr std::uint64_t kAxes = HorizontalSelected | VerticalSelected;
constexpr std::uint64_t kDevices =
    CalibDevice0Selected | CalibDevice1Selected | CalibDevice2Selected | CalibDevice3Selected;

struct Choice {
    std::uint32_t id;
    std::uint64_t flag, group;
    bool calibrationMenu;
};

constexpr Choice kChoices[] = {
    {kCmdVideoGoggles, GogglesSelected, kMountings, false},
    {kCmdVideoFreeField, FreeFieldSelected, kMountings, false},
    {kCmdVideoHelmet, HelmetSelected, kMountings, false},
    {kCmdVideoRight, RightEyeSelected, kEyes, false},
    {kCmdVideoLeft, LeftEyeSelected, kEyes, false},
    {kCmdCalibGoggles, GogglesSelected, kMountings, true},
    {kCmdCalibFreeField, FreeFieldSelected, kMountings, true},
    {kCmdCalibHelmet, HelmetSelected, kMountings, true},
    {kCmdCalibRight, RightEyeSelected, kEyes, true},
    {kCmdCalibLeft, LeftEyeSelected, kEyes, true},
    {kCmdHorizontal, HorizontalSelected, kAxes, true},
    {kCmdVertical, VerticalSelected, kAxes, true},
    {kCmdDevice0, CalibDevice0Selected, kDevices, true},
    {kCmdDevice1, CalibDevice1Selected, kDevices, true},
    {kCmdDevice2, CalibDevice2Selected, kDevices, true},
    {kCmdDevice3, CalibDevice3Selected, kDevices, true},
};

const Choice* FindChoice(std::uint32_t id) {
    for (const Choice& c : kChoices)
        if (c.id == id) return &c;
    return nullptr;
}

}  // namespace

std::atomic<std::uint64_t>& AppState() {
    static std::atomic<std::uint64_t> state{0};
    return state;
}

bool ChooseFromMenu(std::uint32_t commandId) {
    const Choice* c = FindChoice(commandId);
    if (!c) return false;
    std::uint64_t cur = AppState().load();
    while (!AppState().compare_exchange_weak(cur, (cur & ~c->group) | c->flag | MenuRefresh)) {
    }
    return true;
}

bool IsCalibrationMenuChoice(std::uint32_t commandId) {
    const Choice* c = FindChoice(commandId);
    return c && c->calibrationMenu;
}

}  // namespace zel::core
