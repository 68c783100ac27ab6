#include "examination/ui/eyecalibrationdialogs.h"

#include "core/appstate.h"
#include "core/commandids.h"
#include "core/config.h"
#include "examination/ui/lifecycledialogs.h"
#include "stimulation/device.h"
#include "ui/dialogrules.h"
#include "ui/keyincontrol.h"

#include <cstdio>

namespace zel::examination::ui {

namespace {

using zel::ui::ControlKind;
using zel::ui::DialogTemplate;
using zel::ui::IdCancel;
using zel::ui::IdOk;
using zel::ui::IdStatic;
using zel::ui::Notify;

constexpr std::uint32_t kDeviceCommands[4] = {core::kCmdDevice0, core::kCmdDevice1,
                                              core::kCmdDevice2, core::kCmdDevice3};

std::string TwoDecimals(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
    return text;
}

}  // namespace

const DialogTemplate& CalibNewTemplate() {
    static const DialogTemplate t =
        NewTestControls("DLGCALIBNEW", "Enregistrement du calibrage", "Orientation");
    return t;
}

const DialogTemplate& CalibParamTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d{"DLGCALIBPARAM", "Paramétrage du calibrage", 470, 330, {}};
        auto add = [&d](ControlKind kind, int id, const char* text, int x, int y, int w, int h,
                        int group = 0) {
            d.controls.push_back({kind, id, text, x, y, w, h, 0, group});
        };
        add(ControlKind::GroupBox, IdStatic, "Appareil", 10, 8, 450, 60);
        for (int i = 0; i < 4; ++i)
            add(ControlKind::RadioButton, kIdCalibDevice[i], "", 22 + 110 * i, 32, 104, 22, 1);
        add(ControlKind::GroupBox, IdStatic, "Période", 10, 76, 450, 70);
        add(ControlKind::Label, IdStatic, "[ seconde ]", 22, 98, 80, 20);
        for (int k = 0; k < 3; ++k)
            add(ControlKind::Button, kIdCalibPeriod[k], "", 104 + 62 * k, 96, 56, 26);
        add(ControlKind::Label, kIdCalibPeriodText, "", 300, 100, 60, 20);
        add(ControlKind::Button, kIdCalibPeriodCustom, "Personnaliser", 362, 96, 90, 26);
        add(ControlKind::GroupBox, IdStatic, "Amplitude", 10, 154, 450, 70);
        add(ControlKind::Label, IdStatic, "[ degré ]", 22, 176, 80, 20);
        for (int k = 0; k < 3; ++k)
            add(ControlKind::Button, kIdCalibAmplitude[k], "", 104 + 62 * k, 174, 56, 26);
        add(ControlKind::Label, kIdCalibAmplitudeText, "", 300, 178, 60, 20);
        add(ControlKind::Button, kIdCalibAmplitudeCustom, "Personnaliser", 362, 174, 90, 26);
        add(ControlKind::GroupBox, IdStatic, "Type", 10, 232, 450, 50);
        add(ControlKind::RadioButton, kIdCalibTypeNormal, "Normal", 22, 254, 120, 22, 2);
        add(ControlKind::RadioButton, kIdCalibTypeByCentre, "Par le centre", 160, 254, 140, 22, 2);
        add(ControlKind::DefaultButton, IdOk, "OK", 250, 294, 100, 26);
        add(ControlKind::Button, IdCancel, "Abandonner", 360, 294, 100, 26);
        return d;
    }();
    return t;
}

// ---- DLGCALIBNEW ----

CalibNewDialog::CalibNewDialog(CalibrationTest& c, QWidget* owner)
    : Dialog(CalibNewTemplate(), owner), m_test(c) {}

void CalibNewDialog::OnInit() {
    const TestHeader& h = m_test.header;
    CheckItem(zel::ui::kCheckRight, h.signalFlags & kRightEye);
    CheckItem(zel::ui::kCheckLeft, (h.signalFlags & kLeftEye) && !(h.signalFlags & kRightEye));
    CheckItem(zel::ui::kCheckHorizontal, h.signalFlags & kHorizontal);
    CheckItem(zel::ui::kCheckVertical,
              (h.signalFlags & kVertical) && !(h.signalFlags & kHorizontal));
    CheckItem(zel::ui::kRadioGoggles, h.systemType == kGoggles);
    CheckItem(zel::ui::kRadioFreeField, h.systemType == kFreeField);
    CheckItem(zel::ui::kRadioHelmet, h.systemType == kHelmet);
    zel::ui::DisableAbsentMountings(*this);
}

void CalibNewDialog::OnCommand(int id, Notify what) {
    // One eye and one orientation, always.
    if (zel::ui::KeepCheckBoxPairs(*this, id, what, false, false)) return;
    if (what != Notify::Clicked) return;
    if (id == kIdModify) {
        CalibParamDialog parameters(m_test, this);
        parameters.Exec();
        return;
    }
    if (id == IdOk) {
        TestHeader& h = m_test.header;
        h.signalFlags = (IsItemChecked(zel::ui::kCheckLeft) ? kLeftEye : kRightEye) |
                        (IsItemChecked(zel::ui::kCheckVertical) ? kVertical : kHorizontal);
        if (IsItemChecked(zel::ui::kRadioFreeField))
            h.systemType = kFreeField;
        else if (IsItemChecked(zel::ui::kRadioHelmet))
            h.systemType = kHelmet;
        else if (IsItemChecked(zel::ui::kRadioGoggles))
            h.systemType = kGoggles;
        EndDialog(IdOk);
        return;
    }
    Dialog::OnCommand(id, what);
}

// ---- DLGCALIBPARAM ----

CalibParamDialog::CalibParamDialog(CalibrationTest& c, QWidget* owner)
    : Dialog(CalibParamTemplate(), owner),
      m_test(c),
      m_backup(c.block),
      m_device(c.device),
      m_type(c.block.calibrationType) {}

std::string CalibParamDialog::Driver() const {
    return ReadCalibrationDevice(m_device).driver;
}

void CalibParamDialog::OnInit() {
    for (int i = 0; i < 4; ++i) {
        const std::string title = ReadCalibrationDevice(i + 1).title;
        SetItemText(kIdCalibDevice[i], title);
        EnableItem(kIdCalibDevice[i], !title.empty());
    }
    Refresh();
}

void CalibParamDialog::Refresh() {
    for (int i = 0; i < 4; ++i) CheckItem(kIdCalibDevice[i], m_device == i + 1);
    const CalibrationCapabilities caps = ReadCalibrationCapabilities(Driver());
    const std::string driver = Driver();
    const std::string file = core::ConfigPath(stimulation::kCapabilityFile);
    for (int k = 0; k < 3; ++k) {
        const std::string n = std::to_string(k + 1);
        // A choice the device lacks shows no text of another device's.
        SetItemText(kIdCalibPeriod[k], "");
        SetItemText(kIdCalibAmplitude[k], "");
        zel::ui::ShowKeyInControl(driver, "cap_cab_per_" + n, file, *this, kIdCalibPeriod[k]);
        zel::ui::ShowKeyInControl(driver, "cap_cab_amp_" + n, file, *this, kIdCalibAmplitude[k]);
    }
    EnableItem(kIdCalibPeriodCustom, caps.customPeriod);
    EnableItem(kIdCalibAmplitudeCustom, caps.customAmplitude);
    EnableItem(kIdCalibTypeNormal, caps.typeNormal);
    EnableItem(kIdCalibTypeByCentre, caps.typeByCentre);
    CheckItem(kIdCalibTypeNormal, m_type == kTypeNormal);
    CheckItem(kIdCalibTypeByCentre, m_type == kTypeByCentre);
    SetItemText(kIdCalibPeriodText, TwoDecimals(m_test.block.period));
    SetItemText(kIdCalibAmplitudeText, TwoDecimals(m_test.block.amplitude));
}

void CalibParamDialog::OnCommand(int id, Notify what) {
    if (zel::ui::KeepCheckBoxPairs(*this, id, what, false, false)) return;
    if (what != Notify::Clicked) return;
    for (int i = 0; i < 4; ++i) {
        if (id != kIdCalibDevice[i] || !IsItemChecked(id)) continue;
        m_device = i + 1;
        core::ChooseFromMenu(kDeviceCommands[i]);
        const CalibrationDeviceSettings s = ReadCalibrationDevice(m_device);
        m_test.block.period = s.period;
        m_test.block.amplitude = s.amplitude;
        Refresh();
        return;
    }
    for (int k = 0; k < 3; ++k) {
        float v = 0.0f;
        if (id == kIdCalibPeriod[k]) {
            const std::string text = CapabilityPeriodText(Driver(), k);
            if (core::ScanFloat(text, v)) m_test.block.period = v;
            SetItemText(kIdCalibPeriodText, text);
            return;
        }
        if (id == kIdCalibAmplitude[k]) {
            const std::string text = CapabilityAmplitudeText(Driver(), k);
            if (core::ScanFloat(text, v)) m_test.block.amplitude = v;
            SetItemText(kIdCalibAmplitudeText, text);
            return;
        }
    }
    if (id == kIdCalibTypeNormal) m_type = kTypeNormal;
    if (id == kIdCalibTypeByCentre) m_type = kTypeByCentre;
    if (id == IdOk) {
        m_test.device = m_device;
        m_test.calibrationDevice = m_device;
        m_test.block.calibrationType = m_type;
        EndDialog(IdOk);
        return;
    }
    if (id == IdCancel) {
        m_test.block = m_backup;
        EndDialog(IdCancel);
    }
}

}  // namespace zel::examination::ui
