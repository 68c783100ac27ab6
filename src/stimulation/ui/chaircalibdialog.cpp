#include "stimulation/ui/chaircalibdialog.h"

#include "core/config.h"
#include "stimulation/chaircalib.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace zel::stimulation {

namespace {

constexpr int kReadLeft = 1071, kReadRight = 1072;
constexpr int kValueLeft = 1073, kValueRight = 1074;
constexpr int kAngleLeft = 1001, kAngleRight = 1002;
constexpr int kHelp = 9;

}  // namespace

using ui::ControlKind;

const ui::DialogTemplate kDlgCalChair{
    "DLGCALCHAIR",
    "Calibrage du fauteuil",
    470,
    300,
    {
        {ControlKind::GroupBox, ui::IdStatic, "", 10, 6, 220, 196},
        {ControlKind::Picture, 154, "bitmap154.png", 88, 20, 64, 64},
        {ControlKind::Label, ui::IdStatic, "Valeur lue", 20, 92, 200, 18},
        {ControlKind::Edit, kValueLeft, "", 20, 110, 200, 22, ui::ReadOnly},
        {ControlKind::Label, ui::IdStatic, "Angle correspondant", 20, 140, 135, 22},
        {ControlKind::Edit, kAngleLeft, "", 160, 140, 60, 22},
        {ControlKind::Button, kReadLeft, "Lire", 20, 168, 200, 26},
        {ControlKind::GroupBox, ui::IdStatic, "", 240, 6, 220, 196},
        {ControlKind::Picture, 155, "bitmap155.png", 318, 20, 64, 64},
        {ControlKind::Label, ui::IdStatic, "Valeur lue", 250, 92, 200, 18},
        {ControlKind::Edit, kValueRight, "", 250, 110, 200, 22, ui::ReadOnly},
        {ControlKind::Label, ui::IdStatic, "Angle correspondant", 250, 140, 135, 22},
        {ControlKind::Edit, kAngleRight, "", 390, 140, 60, 22},
        {ControlKind::Button, kReadRight, "Lire", 250, 168, 200, 26},
        {ControlKind::Button, kHelp, "Aide", 10, 214, 90, 26},
        {ControlKind::Button, ui::IdCancel, "Abandonner", 270, 262, 90, 28},
        {ControlKind::DefaultButton, ui::IdOk, "OK", 370, 262, 90, 28},
    }};

ChairCalibrationDialog::ChairCalibrationDialog(QWidget* owner)
    : Dialog(kDlgCalChair, owner), m_configFile(core::ConfigPath(core::kMainConfigFile)) {
    setWindowModality(Qt::ApplicationModal);
}

ChairCalibrationDialog::~ChairCalibrationDialog() {
    if (m_device) DestroyStimulatorDevice(std::move(m_device));
}

void ChairCalibrationDialog::OnInit() {
    const ChairCalibration c = ReadChairCalibration(m_configFile);
    SetItemText(kValueLeft, std::to_string(c.leftValDevice));
    SetItemText(kAngleLeft, std::to_string(c.leftValDegre));
    SetItemText(kValueRight, std::to_string(c.rightValDevice));
    SetItemText(kAngleRight, std::to_string(c.rightValDegre));
    if (m_device) DestroyStimulatorDevice(std::move(m_device));
    m_device = CreateStimulatorDevice(ChairDeviceName(m_configFile));
    m_device->InitDevice();
    m_device->Call(Entry::fixationoff);
}

void ChairCalibrationDialog::Read(int field) {
    StimulatorDevice* d = m_device.get();
    if (!d) return;
    d->ReadVal();
    // The chair's reading settles between two samples; the second one counts.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::int32_t v = d->ReadVal();
    SetItemText(field, std::to_string(static_cast<std::uint32_t>(v)));
}

void ChairCalibrationDialog::Store() {
    core::WriteIntKey(kChairSection, "calib_chair_l_valdevice",
                      ReadingFieldValue(ItemText(kValueLeft)), m_configFile);
    core::WriteIntKey(kChairSection, "calib_chair_l_valdegre",
                      FieldValue(ItemText(kAngleLeft), true), m_configFile);
    core::WriteIntKey(kChairSection, "calib_chair_r_valdevice",
                      ReadingFieldValue(ItemText(kValueRight)), m_configFile);
    core::WriteIntKey(kChairSection, "calib_chair_r_valdegre",
                      FieldValue(ItemText(kAngleRight), true), m_configFile);
}

void ChairCalibrationDialog::OnCommand(int id, ui::Notify what) {
    if (what != ui::Notify::Clicked) return;
    switch (id) {
        case kReadLeft:
            Read(kValueLeft);
            return;
        case kReadRight:
            Read(kValueRight);
            return;
        case ui::IdOk:
            Store();
            EndDialog(0);
            return;
        case ui::IdCancel:
            EndDialog(0);
            return;
        default:
            return;  // "Aide" does nothing
    }
}

int ChairCalibrationCommand(QWidget* owner) {
    {
        ChairCalibrationDialog dialog(owner);
        dialog.Exec();
    }
    return 0;
}

}  // namespace zel::stimulation
