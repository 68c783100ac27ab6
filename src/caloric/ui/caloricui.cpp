#include "caloric/ui/caloricui.h"

#include "caloric/defaults.h"
#include "caloric/report.h"
#include "caloric/sequence.h"
#include "caloric/ui/reportwindow.h"
#include "caloric/ui/resultsdialog.h"
#include "core/commandids.h"
#include "display/testinfo.h"
#include "examination/zonefile.h"
#include "printing/printpage.h"
#include "shell/menuresource.h"
#include "shell/workstation.h"
#include "ui/menu.h"

#include <charconv>
#include <string>

namespace zel::caloric::ui {
namespace {

using zel::ui::ControlKind;
using zel::ui::DialogTemplate;
using zel::ui::IdCancel;
using zel::ui::IdOk;
using zel::ui::IdStatic;
using zel::ui::Notify;

const DialogTemplate kParamTemplate{
    "DLGCALORICPARAM",
    "Paramétrage de l'épreuve calorique",
    470,
    300,
    {
        {ControlKind::GroupBox, IdStatic, "Irrigation", 10, 8, 250, 90},
        {ControlKind::RadioButton, kIdRightWarm, "Droite Chaud", 20, 30, 115, 22, 0, 1},
        {ControlKind::RadioButton, kIdLeftWarm, "Gauche Chaud", 138, 30, 118, 22, 0, 1},
        {ControlKind::RadioButton, kIdRightCold, "Droite Froid", 20, 62, 115, 22, 0, 1},
        {ControlKind::RadioButton, kIdLeftCold, "Gauche Froid", 138, 62, 118, 22, 0, 1},
        {ControlKind::GroupBox, IdStatic, "Irrigateur", 270, 8, 190, 90},
        {ControlKind::RadioButton, kIdWater, "Eau", 282, 40, 55, 22, 0, 2},
        {ControlKind::RadioButton, kIdAir, "Air", 340, 40, 55, 22, 0, 2},
        {ControlKind::RadioButton, kIdGas, "Gaz", 398, 40, 55, 22, 0, 2},
        {ControlKind::GroupBox, IdStatic, "Température (°C)", 10, 104, 450, 70},
        {ControlKind::Label, kIdTemperatureText, "", 20, 130, 40, 22, zel::ui::RightAlign},
        {ControlKind::Slider, kIdTemperatureBar, "", 66, 128, 250, 26},
        {ControlKind::Button, kIdColdButton, "", 326, 128, 60, 26},
        {ControlKind::Button, kIdWarmButton, "", 392, 128, 60, 26},
        {ControlKind::Label, IdStatic, "Séquence", 10, 184, 80, 22},
        {ControlKind::ComboBox, kIdSequenceCombo, "", 92, 182, 200, 26},
        {ControlKind::ListBox, kIdSequenceSteps, "", 302, 182, 158, 74},
        {ControlKind::DefaultButton, IdOk, "OK", 92, 264, 96, 26},
        {ControlKind::Button, IdCancel, "Abandonner", 196, 264, 96, 26},
    }};

const DialogTemplate kManualCountTemplate{
    "DLGMANUALCOUNT",
    "Comptage manuel des nystgmus",
    300,
    110,
    {
        {ControlKind::Label, IdStatic, "Comptage manuel du nystagmus", 10, 14, 280, 22},
        {ControlKind::Edit, kIdManualCount, "", 10, 40, 280, 26},
        {ControlKind::DefaultButton, IdOk, "OK", 194, 76, 96, 26},
    }};

struct RadioValue {
    int id;
    std::uint32_t value;
};
constexpr RadioValue kIrrigationRadios[] = {{kIdRightWarm, examination::kRightWarm},
                                            {kIdLeftWarm, examination::kLeftWarm},
                                            {kIdRightCold, examination::kRightCold},
                                            {kIdLeftCold, examination::kLeftCold}};
constexpr RadioValue kIrrigatorRadios[] = {
    {kIdWater, examination::kWater}, {kIdAir, examination::kAir}, {kIdGas, examination::kGas}};

// An unsigned decimal number, the whole text; 0 otherwise.
std::uint32_t UnsignedOf(const std::string& text) {
    std::uint32_t v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() ? v : 0;
}

}  // namespace

CaloricParamDialog::CaloricParamDialog(examination::CaloricTest& test, QWidget* owner)
    : Dialog(kParamTemplate, owner), m_test(test), m_saved(test.block) {}

void CaloricParamDialog::OnInit() {
    for (const std::string& name : SequenceNames()) AddListString(kIdSequenceCombo, name);
    SetItemInt(kIdColdButton, ColdTemperature());
    SetItemInt(kIdWarmButton, WarmTemperature());
    for (const RadioValue& r : kIrrigatorRadios) CheckItem(r.id, m_test.block.irrigator == r.value);
    for (const RadioValue& r : kIrrigationRadios)
        CheckItem(r.id, m_test.block.irrigation == r.value);
    SetSliderRange(kIdTemperatureBar, kMinTemperature, kMaxTemperature);
    SetTemperature(static_cast<int>(m_test.block.temperature));
    const std::string sequence =
        examination::FieldText(m_test.block.sequence, sizeof m_test.block.sequence);
    SetListSelection(kIdSequenceCombo, FindListString(kIdSequenceCombo, sequence));
    ListSteps();
}

void CaloricParamDialog::SetTemperature(int degrees) {
    SetItemText(kIdTemperatureText, std::to_string(degrees));
    SetSliderPos(kIdTemperatureBar, degrees);
}

void CaloricParamDialog::ListSteps() {
    ResetList(kIdSequenceSteps);
    const std::string sequence =
        examination::FieldText(m_test.block.sequence, sizeof m_test.block.sequence);
    for (const std::string& step : SequenceStepTexts(sequence))
        AddListString(kIdSequenceSteps, step);
}

void CaloricParamDialog::OnCommand(int id, Notify what) {
    if (id == kIdTemperatureBar && what == Notify::Scroll) {
        SetItemText(kIdTemperatureText, std::to_string(SliderPos(kIdTemperatureBar)));
        return;
    }
    if (id == kIdSequenceCombo && what == Notify::SelChange) {
        const int k = ListSelection(kIdSequenceCombo);
        if (k >= 0) {
            examination::SetFieldText(m_test.block.sequence, sizeof m_test.block.sequence,
                                      ListText(kIdSequenceCombo, k));
            ListSteps();
        }
        return;
    }
    if (what != Notify::Clicked) return;
    switch (id) {
        case kIdRightWarm:
        case kIdLeftWarm:
        case kIdWarmButton:
            SetTemperature(WarmTemperature());
            return;
        case kIdRightCold:
        case kIdLeftCold:
        case kIdColdButton:
            SetTemperature(ColdTemperature());
            return;
        case IdOk:
            for (const RadioValue& r : kIrrigatorRadios)
                if (IsItemChecked(r.id)) m_test.block.irrigator = r.value;
            for (const RadioValue& r : kIrrigationRadios)
                if (IsItemChecked(r.id)) m_test.block.irrigation = r.value;
            m_test.block.temperature = UnsignedOf(ItemText(kIdTemperatureText));
            EndDialog(IdOk);
            return;
        case IdCancel:
            m_test.block = m_saved;
            EndDialog(IdCancel);
            return;
        default:
            Dialog::OnCommand(id, what);
    }
}

ManualCountDialog::ManualCountDialog(QWidget* owner) : Dialog(kManualCountTemplate, owner) {}

void ManualCountDialog::OnInit() {
    FocusItem(kIdManualCount);
}

void ManualCountDialog::OnCommand(int id, Notify what) {
    if (id == IdOk && what == Notify::Clicked) {
        const std::string text = ItemText(kIdManualCount);
        std::int32_t v = -1;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        m_count = r.ec == std::errc() && r.ptr == text.data() + text.size() ? v : -1;
        EndDialog(IdOk);
        return;
    }
    // Only "OK" closes it: the count is asked for once the recording is over.
    if (id == IdCancel) return;
    Dialog::OnCommand(id, what);
}

std::int32_t AskManualCount(QWidget* owner) {
    ManualCountDialog dialog(owner);
    dialog.Exec();
    return dialog.Count();
}

CaloricUi::CaloricUi(platform::AudioPlayer* prompts, const printing::PrintServices* printing)
    : m_hooks(prompts), m_printing(printing) {
    m_hooks.askManualCount = [] { return AskManualCount(shell::MainWindowWidget()); };
}

void CaloricUi::ParameterDialog(examination::TestDescriptor& d, QWidget* owner) {
    CaloricParamDialog dialog(static_cast<examination::CaloricTest&>(d), owner);
    dialog.Exec();
}

CaloricResultSet::~CaloricResultSet() {
    delete report.data();
    delete butterfly.data();
}

void CaloricUi::OpenAnalysis(examination::Analysis& analysis) {
    auto* set = dynamic_cast<CaloricResultSet*>(&analysis);
    if (!set) return;
    CaloricAnalysis& a = set->caloric;
    for (std::unique_ptr<examination::TestDescriptor>& t : analysis.tests) {
        if (auto* c = dynamic_cast<examination::CaloricTest*>(t.get())) {
            t.release();
            AttachIrrigation(a, std::unique_ptr<examination::CaloricTest>(c));
        }
    }
    analysis.tests.clear();
    a.slot = analysis.slot;
    a.printing = analysis.printOnly;
    a.signalFlags = analysis.signalFlags;
    OpenCaloricAnalysis(a);
    set->label = "<" + std::to_string(analysis.slot) + "> ";
    // The label names the first of right warm, left warm, left cold, right cold.
    for (int i : {0, 2, 3, 1}) {
        if (!a.Present(i)) continue;
        set->label += display::DescribeTest(a.tests[static_cast<std::size_t>(i)]->header);
        break;
    }
    if (a.printing) return;
    CreateReportWindow(*set);
    if (zel::ui::MenuBar* menu = shell::MainMenu())
        menu->AppendItem(shell::kMenuCalorique, set->label,
                         static_cast<int>(core::kCmdCaloricSlot0) + analysis.slot);
}

void CaloricUi::ResultDialog(examination::Analysis& analysis, QWidget* owner) {
    auto* set = dynamic_cast<CaloricResultSet*>(&analysis);
    if (!set) return;
    const printing::PrintServices* services = m_printing;
    const int slot = analysis.slot;
    CaloricResultsDialog dialog(
        *set,
        [set, services] {
            if (!services) return;
            printing::PrintPage page(*services);
            printing::StartPrintJob(page);
            if (page.started) PrintCaloricResults(set->caloric, page);
            printing::EndPrintJob(page);
        },
        [slot] { CloseCaloricAnalysis(slot); }, owner);
    dialog.Exec();
}

void CloseCaloricAnalysis(int slot) {
    examination::ResultSlots& table = examination::SlotsOf(examination::TestType::Caloric);
    auto* set = table.As<CaloricResultSet>(slot);
    if (!set) return;
    CaloricAnalysis& a = set->caloric;
    if (const std::optional<examination::Signal> signal = AnalysedSignal(a.signalFlags);
        signal && !a.printing) {
        for (int i = 0; i < kIrrigations; ++i) {
            if (!a.Present(i)) continue;
            const examination::CaloricTest& t = *a.tests[static_cast<std::size_t>(i)];
            examination::WriteZoneFile(a.zones[static_cast<std::size_t>(i)], t.location,
                                       t.Extension(examination::ZoneFileOf(*signal)),
                                       t.header.SuffixChar());
        }
    }
    if (zel::ui::MenuBar* menu = shell::MainMenu())
        menu->RemoveItem(static_cast<int>(core::kCmdCaloricSlot0) + slot);
    table.Release(slot);  // the windows go with the result set
}

}  // namespace zel::caloric::ui
