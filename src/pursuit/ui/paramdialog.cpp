#include "pursuit/ui/paramdialog.h"

#include "core/config.h"
#include "display/graph.h"
#include "examination/lifecycle.h"
#include "pursuit/ui/resources.h"
#include "stimulation/device.h"

namespace zel::pursuit::ui {

namespace {

struct Choice {
    int id;
    const char* key;
    float def;
};
constexpr Choice kAmplitudes[] = {{kIdAmplitude1, "cap_pur_amp_1", 16.0f},
                                  {kIdAmplitude2, "cap_pur_amp_2", 24.0f},
                                  {kIdAmplitude3, "cap_pur_amp_3", 32.0f}};
constexpr Choice kPeriods[] = {{kIdPeriod1, "cap_pur_per_1", 2.0f},
                               {kIdPeriod2, "cap_pur_per_2", 3.0f},
                               {kIdPeriod3, "cap_pur_per_3", 4.0f}};

std::string CapabilityText(const std::string& device, const char* key) {
    return stimulation::ReadCapabilityText(device, key, "0");
}

// The key read as a number, its default when it is none.
float CapabilityNumber(const std::string& device, const Choice& c) {
    float v = c.def;
    return core::ScanFloat(CapabilityText(device, c.key), v) ? v : c.def;
}

}  // namespace

PursuitParamDialog::PursuitParamDialog(examination::PursuitBlock& block, std::string device,
                                       QWidget* owner)
    : Dialog(kDlgPurParam, owner), m_block(block), m_saved(block), m_device(std::move(device)) {}

void PursuitParamDialog::ShowValues() {
    SetItemText(kIdAmplitudeText, display::FormatFixed(m_block.amplitude, 2));
    SetItemText(kIdPeriodText, display::FormatFixed(m_block.period, 2));
}

void PursuitParamDialog::OnInit() {
    m_saved = m_block;
    const auto cap = [this](const char* key) {
        return stimulation::ReadCapability(m_device, key) != 0;
    };
    EnableItem(kIdHorizontal, cap("cap_pur_orient_hor"));
    EnableItem(kIdVertical, cap("cap_pur_orient_ver"));
    EnableItem(kIdSine, cap("cap_pur_type_sin"));
    EnableItem(kIdLinear, cap("cap_pur_type_lin"));
    EnableItem(kIdSawtooth, cap("cap_pur_type_saw"));
    EnableItem(kIdCustomAmplitude, cap("cap_pur_amp_cust"));
    EnableItem(kIdCustomPeriod, cap("cap_pur_per_cust"));
    for (const auto* group : {&kAmplitudes, &kPeriods}) {
        for (const Choice& c : *group) {
            const std::string label = CapabilityText(m_device, c.key);
            const bool offered = !label.empty() && label != "0";
            if (offered) SetItemText(c.id, label);
            EnableItem(c.id, offered);
        }
    }
    CheckItem(kIdHorizontal, m_block.orientation == examination::kOrientHorizontal);
    CheckItem(kIdVertical, m_block.orientation == examination::kOrientVertical);
    CheckItem(kIdSine, m_block.movement == examination::kSine);
    CheckItem(kIdLinear, m_block.movement == examination::kLinear);
    CheckItem(kIdSawtooth, m_block.movement == examination::kSawtooth);
    ShowValues();
}

void PursuitParamDialog::OnCommand(int id, zel::ui::Notify what) {
    if (what != zel::ui::Notify::Clicked) return;
    for (const Choice& c : kAmplitudes) {
        if (c.id != id) continue;
        m_block.amplitude = CapabilityNumber(m_device, c);
        ShowValues();
        return;
    }
    for (const Choice& c : kPeriods) {
        if (c.id != id) continue;
        m_block.period = CapabilityNumber(m_device, c);
        m_block.measuredPeriod = m_block.period;
        ShowValues();
        return;
    }
    if (id == kIdCustomAmplitude || id == kIdCustomPeriod) return;  // no action
    if (id == zel::ui::IdOk) {
        if (IsItemChecked(kIdHorizontal)) m_block.orientation = examination::kOrientHorizontal;
        if (IsItemChecked(kIdVertical)) m_block.orientation = examination::kOrientVertical;
        if (IsItemChecked(kIdSine)) m_block.movement = examination::kSine;
        if (IsItemChecked(kIdLinear)) m_block.movement = examination::kLinear;
        if (IsItemChecked(kIdSawtooth)) m_block.movement = examination::kSawtooth;
        EndDialog(zel::ui::IdOk);
        return;
    }
    if (id == zel::ui::IdCancel) {
        m_block = m_saved;
        EndDialog(zel::ui::IdCancel);
        return;
    }
    Dialog::OnCommand(id, what);
}

int RunPursuitParamDialog(QWidget* owner, examination::PursuitBlock& block) {
    PursuitParamDialog dialog(
        block,
        examination::ExaminationDeviceName(examination::TableOf(examination::TestType::Pursuit)),
        owner);
    return dialog.Exec();
}

}  // namespace zel::pursuit::ui
