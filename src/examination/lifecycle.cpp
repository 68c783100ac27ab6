#include "examination/lifecycle.h"

#include "core/appstate.h"
#include "core/commandids.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/messages.h"
#include "examination/eventfile.h"
#include "examination/zonefile.h"
#include "video/acquisition.h"
#include "video/videosettings.h"

#include <cctype>
#include <ctime>

namespace zel::examination {

namespace {

using namespace zel::core;

std::string MainConfig() {
    return ConfigPath(kMainConfigFile);
}

const ExaminationTable kCaloric{
    TestType::Caloric,
    "Calorique",
    kCmdCaloricNew,
    kCmdCaloricOpen,
    "DLGCALORICNEW",
    "Nouvelle épreuve calorique",
    "DLGCALORICPARAM",
    "DLGCALORICLOAD",
    "Ouvrir calorique",
    4,
    kCmdCaloricRecord,
    kCmdCaloricStop,
    kCmdCaloricRejectUp,
    kCmdCaloricNoteMark,
    0,
    {kCmdCaloricSlot0, kCmdCaloricSlot0 + 1, kCmdCaloricSlot0 + 2, kCmdCaloricSlot0 + 3,
     kCmdCaloricSlot0 + 4},
    "DLGRESCALORIC",
    120,
    {kCmdCaloricRejectUp},
    true,
    true,
    {kWarning, "CAL.TPA.OMF.000", "CAL.TPA.OMF.001"},
    "CAL.OPE.NBR.000",
    50,
    "CAL.SEL.NBR.000",
    49,
};

const ExaminationTable kSpontaneous{
    TestType::Spontaneous,
    "Spontané",
    kCmdSpontaneousNew,
    kCmdSpontaneousOpen,
    "DLGSPONTANENEW",
    "Nouveau  Spontané",
    "DLGSPONTPARAM",
    "DLGSPONTANELOAD",
    "Ouvrir Spontané",
    1,
    kCmdSpontaneousRecord,
    kCmdSpontaneousStop,
    kCmdSpontaneousRejectUp,
    kCmdSpontaneousNoteMark,
    0,
    {kCmdSpontaneousSlot0, kCmdSpontaneousSlot0 + 1, kCmdSpontaneousSlot0 + 2,
     kCmdSpontaneousSlot0 + 3, kCmdSpontaneousSlot0 + 4},
    "DLGRESSPONTANE",
    120,
    {kCmdSpontaneousRejectUp, kCmdSpontaneousNoteMark},
    false,
    false,
    {kCritical, "SPO.TPA.OMF.000", "SPO.TPA.OMF.001"},
    "SPO.OPE.MAX.000",
    73,
    "SPO.SEL.NBR.000",
    72,
};

const ExaminationTable kPendular{
    TestType::Pendular,
    "Pendulaire",
    kCmdPendularNew,
    kCmdPendularOpen,
    "DLGPENDULAIRENEW",
    "Nouvelle épreuve pendulaire",
    "DLGPENDULAIREPARAM",
    "DLGPENDULAIRELOAD",
    "Ourvrir Pendulaire",
    1,
    kCmdPendularRecord,
    kCmdPendularStop,
    kCmdPendularRejectUp,
    kCmdPendularNoteMark,
    kCmdPendularFixation,
    {kCmdPendularSlot0, kCmdPendularSlot0 + 1, kCmdPendularSlot0 + 2, kCmdPendularSlot3,
     kCmdPendularSlot4},
    "DLGRESPENDULAIRE",
    122,
    {kCmdPendularRejectUp, kCmdPendularNoteMark, kCmdPendularFixation},
    true,
    true,
    {kCritical, "PEN.TPA.OMF.000", "PEN.TPA.OMF.001"},
    "PEN.SEL.OVR.000",
    73,
    "PEN.SEL.NBR.000",
    72,
};

const ExaminationTable kSaccade{
    TestType::Saccade,
    "Saccades",
    kCmdSaccadeNew,
    kCmdSaccadeOpen,
    "DLGSACNEW",
    "Nouvelles  Saccades",
    "DLGSACPARAM",
    "DLGSACLOAD",
    "Ouvrir Saccades",
    1,
    kCmdSaccadeRecord,
    kCmdSaccadeStop,
    kCmdSaccadeRejectUp,
    0,
    0,
    {kCmdSaccadeSlot0, kCmdSaccadeSlot0 + 1, kCmdSaccadeSlot0 + 2, kCmdSaccadeSlot0 + 3,
     kCmdSaccadeSlot0 + 4},
    "DLGRESSACCADE",
    124,
    {},
    true,
    false,
    {kWarning, "", "SAC.TPA.OMF.000"},
    "SAC.OPE.MAX.000",
    73,
    "SAC.SEL.NBR.000",
    72,
};

const ExaminationTable kPursuit{
    TestType::Pursuit,
    "Poursuite",
    kCmdPursuitNew,
    kCmdPursuitOpen,
    "DLGPURNEW",
    "Nouvelle poursuite",
    "DLGPURPARAM",
    "DLGPURLOAD",
    "Ouvrir Poursuite",
    1,
    kCmdPursuitRecord,
    kCmdPursuitStop,
    kCmdPursuitRejectUp,
    0,
    0,
    {kCmdPursuitSlot0, kCmdPursuitSlot0 + 1, kCmdPursuitSlot0 + 2, kCmdPursuitSlot0 + 3,
     kCmdPursuitSlot0 + 4},
    "DLGRESPURSUIT",
    120,
    {kCmdPursuitRejectUp},
    true,
    false,
    {kCritical, "", "PUR.TPA.OMF.000"},
    "PUR.OPE.MAX.000",
    73,
    "PUR.SEL.NBR.000",
    72,
};

const ExaminationTable* const kTables[] = {&kCaloric, &kSpontaneous, &kPendular, &kSaccade,
                                           &kPursuit};

constexpr std::uint64_t kMountingSelected[3] = {GogglesSelected, HelmetSelected, FreeFieldSelected};
constexpr std::uint64_t kMountingPresent[3] = {GogglesPresent, HelmetPresent, FreeFieldPresent};
constexpr std::uint64_t kDeviceSelected[4] = {CalibDevice0Selected, CalibDevice1Selected,
                                              CalibDevice2Selected, CalibDevice3Selected};

}  // namespace

// ---- The column ----

const ExaminationTable* FindTable(TestType type) {
    for (const ExaminationTable* t : kTables)
        if (t->type == type) return t;
    return nullptr;
}

const ExaminationTable& TableOf(TestType type) {
    const ExaminationTable* t = FindTable(type);
    return t ? *t : kCaloric;
}

const ExaminationTable* TableOfCommand(std::uint32_t id) {
    for (const ExaminationTable* t : kTables) {
        if (id == t->newCommand || id == t->openCommand || id == t->record || id == t->stop ||
            id == t->rejectUp || (t->noteMark && id == t->noteMark) ||
            (t->fixation && id == t->fixation) || SlotOfCommand(*t, id) >= 0)
            return t;
    }
    return nullptr;
}

int SlotOfCommand(const ExaminationTable& table, std::uint32_t id) {
    for (int i = 0; i < kResultSlotCount; ++i)
        if (table.slotCommands[static_cast<std::size_t>(i)] == id) return i;
    return -1;
}

// ---- Menu selections ----

MenuSelection CurrentMenuSelection() {
    const std::uint64_t s = AppState().load();
    MenuSelection m;
    if (s & RightEyeSelected) m.eyes |= kRightEye;
    if (s & LeftEyeSelected) m.eyes |= kLeftEye;
    if (s & HorizontalSelected) m.axes |= kHorizontal;
    if (s & VerticalSelected) m.axes |= kVertical;
    for (std::uint32_t sys = 0; sys < 3; ++sys)
        if (s & kMountingSelected[sys]) {
            m.system = sys;
            break;
        }
    for (int i = 0; i < 4; ++i)
        if (s & kDeviceSelected[i]) {
            m.device = i + 1;
            break;
        }
    return m;
}

bool BinocularSystem() {
    return TestFlag(Binocular);
}

bool MountingPresent(std::uint32_t system) {
    return system < 3 && TestFlag(kMountingPresent[system]);
}

void SelectForVideoCalibration(std::uint32_t eye, std::uint32_t system) {
    ClearMenuFlags(GogglesSelected | HelmetSelected | FreeFieldSelected | RightEyeSelected |
                   LeftEyeSelected);
    std::uint64_t set = (eye & kRightEye) ? RightEyeSelected : LeftEyeSelected;
    if (system < 3) set |= kMountingSelected[system];
    SetMenuFlags(set);
}

void SelectForEyeCalibration(std::uint32_t eye, std::uint32_t axis, std::uint32_t system,
                             int device) {
    ClearMenuFlags(HorizontalSelected | VerticalSelected | CalibDevice0Selected |
                   CalibDevice1Selected | CalibDevice2Selected | CalibDevice3Selected);
    SelectForVideoCalibration(eye, system);
    std::uint64_t set = (axis & kVertical) ? VerticalSelected : HorizontalSelected;
    if (device >= 1 && device <= 4) set |= kDeviceSelected[device - 1];
    SetMenuFlags(set);
}

// ---- "Nouveau" ----

std::uint32_t ParseDefaultSignals(std::string_view text) {
    std::uint32_t flags = 0;
    for (char c : text) {
        switch (std::toupper(static_cast<unsigned char>(c))) {
            case 'H':
                flags |= kHorizontal;
                break;
            case 'L':
                flags |= kLeftEye;
                break;
            case 'R':
                flags |= kRightEye;
                break;
            case 'V':
                flags |= kVertical;
                break;
            default:
                break;
        }
    }
    return flags;
}

std::optional<std::uint32_t> ParseDefaultSystem(std::string_view text) {
    if (text.empty()) return std::nullopt;
    switch (std::toupper(static_cast<unsigned char>(text[0]))) {
        case 'F':
            return kFreeField;
        case 'G':
            return kGoggles;
        case 'H':
            return kHelmet;
        default:
            return std::nullopt;
    }
}

std::optional<int> ParseDefaultDevice(std::string_view text) {
    for (int i = 0; i < 4; ++i)
        if (text == "device_" + std::to_string(i)) return i + 1;
    return std::nullopt;
}

void ApplyNewTestDefaults(TestDescriptor& d, const MenuSelection& menu) {
    const std::string cfg = MainConfig();
    const std::string mode = ReadStringKey("SYSTEM", "defaultmode", "cfg", 63, cfg);
    if (EqualsNoCase(mode, "dynamic")) {
        d.header.signalFlags = menu.eyes | menu.axes;
        if (menu.system) d.header.systemType = *menu.system;
    } else {
        d.header.signalFlags =
            ParseDefaultSignals(ReadStringKey(d.Section(), "default_y", "RH", 63, cfg));
        if (std::optional<std::uint32_t> sys =
                ParseDefaultSystem(ReadStringKey(d.Section(), "default_c", "G", 63, cfg)))
            d.header.systemType = *sys;
    }
    if (std::optional<int> dev = ParseDefaultDevice(
            ReadStringKey(d.Section(), "default_calibration", "device_0", 63, cfg)))
        d.calibrationDevice = *dev;
}

namespace {

// The video settings of an eye for a mounting, as the acquisition loads them.
bool LoadSettings(LifecycleHost& host, std::uint32_t eye, std::uint32_t system,
                  video::VideoSettings& s) {
    s = video::VideoSettings{};
    s.eye = eye;
    s.system = system;
    s.board = video::BoardFor(eye, system);
    s.input = video::InputFor(eye, system);
    return host.Acquisition().LoadVideoSettings(s);
}

}  // namespace

int CheckVideoSettings(const TestDescriptor& d, LifecycleHost& host) {
    const std::uint32_t system = d.header.systemType;
    for (std::uint32_t eye : {std::uint32_t{kRightEye}, std::uint32_t{kLeftEye}}) {
        if (!(d.header.signalFlags & eye)) continue;
        video::VideoSettings s;
        if (LoadSettings(host, eye, system, s)) continue;
        if (!host.AskYesNo(kMissingVideoPrompt)) return 3;
        SelectForVideoCalibration(eye, system);
        host.PostCommand(kCmdVideoCalibration);
        return eye == kLeftEye ? 1 : 2;
    }
    return 0;
}

void SetHeaderCalibration(TestHeader& h, std::uint32_t eye, std::uint32_t axis, char suffix,
                          float factor) {
    const std::uint8_t s = static_cast<std::uint8_t>(suffix);
    const bool left = eye & kLeftEye, horizontal = axis & kHorizontal;
    if (left && horizontal) {
        h.calibLeftH[0] = s;
        h.factorLeftH = factor;
    } else if (left) {
        h.calibLeftV[0] = s;
        h.factorLeftV = factor;
    } else if (horizontal) {
        h.calibRightH[0] = s;
        h.factorRightH = factor;
    } else {
        h.calibRightV[0] = s;
        h.factorRightV = factor;
    }
}

std::optional<FoundCalibration> FindCalibration(const TestLocation& where, std::uint32_t system,
                                                std::uint32_t eye, std::uint32_t axis,
                                                std::uint32_t videoSaveTime) {
    CalibrationTest list(where);
    if (OpenTestList(list) != TestFileStatus::Ok) return std::nullopt;
    while (NextTest(list)) {
        if (list.header.systemType == system && (list.header.signalFlags & eye) &&
            (list.header.signalFlags & axis) && list.block.videoSaveTime == videoSaveTime) {
            FoundCalibration found{list.header.SuffixChar(), list.Factor()};
            CloseTestList(list);
            return found;
        }
    }
    return std::nullopt;
}

int FindCalibrations(TestDescriptor& d, LifecycleHost& host) {
    struct Wanted {
        std::uint32_t eye, axis;
        int status;
    };
    static constexpr Wanted kOrder[] = {{kLeftEye, kHorizontal, 4},
                                        {kLeftEye, kVertical, 6},
                                        {kRightEye, kHorizontal, 5},
                                        {kRightEye, kVertical, 7}};
    const std::uint32_t flags = d.header.signalFlags, system = d.header.systemType;
    for (const Wanted& w : kOrder) {
        if (!(flags & w.eye) || !(flags & w.axis)) continue;
        video::VideoSettings s;
        LoadSettings(host, w.eye, system, s);
        if (std::optional<FoundCalibration> c =
                FindCalibration(d.location, system, w.eye, w.axis, s.saved)) {
            SetHeaderCalibration(d.header, w.eye, w.axis, c->suffix, c->factor);
            continue;
        }
        if (!host.AskYesNo(kMissingCalibrationPrompt)) return 9;
        SelectForEyeCalibration(w.eye, w.axis, system, d.calibrationDevice);
        host.PostCommand(kCmdCalibStart);
        return w.status;
    }
    return 8;
}

std::unique_ptr<TestDescriptor> NewTest(const ExaminationHooks& hooks, const MenuSelection& menu,
                                        const TestLocation& where) {
    std::unique_ptr<TestDescriptor> d = hooks.CreateDescriptor(where);
    ApplyNewTestDefaults(*d, menu);
    hooks.ApplyDefaults(*d);
    return d;
}

bool CheckBeforeRecording(TestDescriptor& d, LifecycleHost& host) {
    return CheckVideoSettings(d, host) == 0 && FindCalibrations(d, host) == 8;
}

// ---- "Ouvrir" ----

std::string OpenListLine(const TestDescriptor& d) {
    const TestHeader& h = d.header;
    std::string s;
    if (h.signalFlags & kRightEye) s += "Droit ";
    if (h.signalFlags & kLeftEye) s += "Gauche ";
    if (h.signalFlags & kHorizontal) s += "Horiz ";
    if (h.signalFlags & kVertical) s += "Vert ";
    const std::time_t t = static_cast<std::time_t>(h.saveTime);
    std::tm tm{};
    if (localtime_r(&t, &tm)) {
        s += WeekdayAbbreviation(tm.tm_wday);
        s += " " + std::to_string(tm.tm_mday) + " ";
        s += MonthAbbreviation(tm.tm_mon + 1);
        s += " " + std::to_string(tm.tm_year + 1900) + " ";
    }
    return s + d.Summary();
}

bool SelectionCountValid(const ExaminationTable& table, std::size_t selected) {
    return selected >= 1 && selected <= static_cast<std::size_t>(table.maxOpened);
}

void ReportSelectionError(const ExaminationTable& table, SelectionError e) {
    switch (e) {
        case SelectionError::Count:
            ReportError(kWarning, table.selectionMessage, table.selectionCode);
            return;
        case SelectionError::SlotsFull:
            ReportError(kWarning, table.openSlotMessage, table.openSlotCode);
            return;
        case SelectionError::OtherDay:
            ReportError(kWarning, 52, "CAL.SEL.IRR.001");
            return;
        case SelectionError::SameKind:
            ReportError(kWarning, 51, "CAL.SEL.IRR.000");
            return;
        case SelectionError::None:
        case SelectionError::TestNotFound:
            return;
    }
}

SelectionError CheckCaloricSelection(const std::vector<const TestDescriptor*>& tests) {
    bool seen[7] = {};
    long day = -1;
    for (const TestDescriptor* d : tests) {
        const std::time_t t = static_cast<std::time_t>(d->header.saveTime);
        std::tm tm{};
        gmtime_r(&t, &tm);
        const long thisDay = (tm.tm_year + 1900L) * 1000 + tm.tm_yday;
        if (day >= 0 && thisDay != day) return SelectionError::OtherDay;
        day = thisDay;
        const auto* c = dynamic_cast<const CaloricTest*>(d);
        const std::uint32_t kind = c ? c->block.irrigation : 0;
        if (kind >= kRightWarm && kind <= kLeftCold) {
            if (seen[kind]) return SelectionError::SameKind;
            seen[kind] = true;
        }
    }
    return SelectionError::None;
}

// ---- Signal of interest ----

std::uint32_t ResolveSignalOfInterest(const std::vector<std::uint32_t>& testFlags, bool printing,
                                      const SignalChooser& chooser) {
    std::uint32_t eyes = kRightEye | kLeftEye, axes = kHorizontal | kVertical;
    for (std::uint32_t f : testFlags) eyes &= f;
    for (std::uint32_t f : testFlags) axes &= f;
    if (eyes == (kRightEye | kLeftEye))
        eyes = printing || !chooser.eye ? std::uint32_t{kRightEye} : chooser.eye();
    if (axes == (kHorizontal | kVertical))
        axes = printing || !chooser.axis ? std::uint32_t{kHorizontal} : chooser.axis();
    return eyes | axes;
}

// ---- Result slotTable ----

int ResultSlots::FindFree() const {
    for (int i = 0; i < kResultSlotCount; ++i)
        if (!m_slots[static_cast<std::size_t>(i)]) return i;
    return -1;
}

Analysis& ResultSlots::Occupy(int slot, std::unique_ptr<Analysis> analysis) {
    analysis->slot = slot;
    m_slots[static_cast<std::size_t>(slot)] = std::move(analysis);
    return *m_slots[static_cast<std::size_t>(slot)];
}

std::unique_ptr<Analysis> ResultSlots::Release(int slot) {
    if (slot < 0 || slot >= kResultSlotCount) return nullptr;
    return std::move(m_slots[static_cast<std::size_t>(slot)]);
}

Analysis* ResultSlots::At(int slot) const {
    if (slot < 0 || slot >= kResultSlotCount) return nullptr;
    return m_slots[static_cast<std::size_t>(slot)].get();
}

int ResultSlots::Count() const {
    int n = 0;
    for (const auto& s : m_slots) n += s ? 1 : 0;
    return n;
}

void ResultSlots::Clear() {
    for (auto& s : m_slots) s.reset();
    m_current = 0;
}

namespace {

std::array<ResultSlots, 6>& AllSlots() {
    static std::array<ResultSlots, 6> slotTable;
    return slotTable;
}

}  // namespace

ResultSlots& SlotsOf(TestType type) {
    return AllSlots()[static_cast<std::size_t>(type)];
}

void ResetResultSlots() {
    for (ResultSlots& s : AllSlots()) s.Clear();
}

OpenOutcome OpenSelection(const ExaminationHooks& hooks, const TestLocation& where,
                          const std::vector<char>& suffixes, bool printing,
                          const SignalChooser& chooser,
                          const std::function<std::unique_ptr<Analysis>()>& makeAnalysis) {
    const ExaminationTable& table = hooks.Table();
    OpenOutcome out;
    if (!SelectionCountValid(table, suffixes.size())) {
        out.error = SelectionError::Count;
        ReportSelectionError(table, out.error);
        return out;
    }
    ResultSlots& slotTable = SlotsOf(table.type);
    const int slot = slotTable.FindFree();
    if (slot < 0) {
        out.error = SelectionError::SlotsFull;
        ReportSelectionError(table, out.error);
        return out;
    }
    std::unique_ptr<Analysis> analysis = makeAnalysis ? makeAnalysis() : nullptr;
    if (!analysis) analysis = std::make_unique<Analysis>();
    analysis->printOnly = printing;
    std::vector<const TestDescriptor*> tests;
    for (char suffix : suffixes) {
        std::unique_ptr<TestDescriptor> d = hooks.CreateDescriptor(where);
        if (FindTestBySuffix(*d, suffix) != TestFileStatus::Ok) {
            out.error = SelectionError::TestNotFound;
            return out;
        }
        tests.push_back(d.get());
        analysis->tests.push_back(std::move(d));
    }
    if (table.type == TestType::Caloric) {
        out.error = CheckCaloricSelection(tests);
        if (out.error != SelectionError::None) {
            ReportSelectionError(table, out.error);
            return out;
        }
    }
    std::vector<std::uint32_t> flags;
    for (const TestDescriptor* d : tests) flags.push_back(d->header.signalFlags);
    analysis->signalFlags = ResolveSignalOfInterest(flags, printing, chooser);
    out.analysis = &slotTable.Occupy(slot, std::move(analysis));
    out.slot = slot;
    slotTable.SetCurrent(slot);
    return out;
}

}  // namespace zel::examination
