#pragma once
// The dialogs of the eye calibration: DLGCALIBNEW ("Enregistrement du calibrage"), the eye,
// orientation and mounting of a new calibration, and DLGCALIBPARAM ("Paramétrage du
// calibrage"), its device, period, amplitude and type from the device's capabilities.

#include "examination/eyecalibration.h"
#include "ui/dialog.h"

namespace zel::examination::ui {

// DLGCALIBPARAM's controls (DLGCALIBNEW uses those of the new-test dialogs).
inline constexpr int kIdCalibDevice[4] = {1040, 1041, 1042, 1043};  // "Appareil"
inline constexpr int kIdCalibPeriod[3] = {1050, 1051, 1052};        // cap_cab_per_1..3
inline constexpr int kIdCalibPeriodText = 1053;                     // the period chosen
inline constexpr int kIdCalibPeriodCustom = 1054;                   // "Personnaliser"
inline constexpr int kIdCalibAmplitude[3] = {1060, 1061, 1062};     // cap_cab_amp_1..3
inline constexpr int kIdCalibAmplitudeText = 1063;
inline constexpr int kIdCalibAmplitudeCustom = 1064;
inline constexpr int kIdCalibTypeNormal = 1070;    // "Normal", type 2
inline constexpr int kIdCalibTypeByCentre = 1071;  // "Par le centre", type 3

// DLGCALIBNEW: eye and orientation pairs, each exclusive with one always checked; the present
// mountings. "Modifier" opens DLGCALIBPARAM; "Commencer" stores the choices.
class CalibNewDialog : public zel::ui::Dialog {
public:
    explicit CalibNewDialog(CalibrationTest& c, QWidget* owner = nullptr);

protected:
    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;

private:
    CalibrationTest& m_test;
};

// DLGCALIBPARAM on a backup of the 44-byte block: "OK" stores device and type, "Abandonner"
// restores the block. Choosing a device selects it in the menu too and takes its defaults.
class CalibParamDialog : public zel::ui::Dialog {
public:
    explicit CalibParamDialog(CalibrationTest& c, QWidget* owner = nullptr);

protected:
    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;

private:
    void Refresh();
    std::string Driver() const;

    CalibrationTest& m_test;
    CalibrationBlock m_backup;
    int m_device;
    std::uint32_t m_type;
};

const zel::ui::DialogTemplate& CalibNewTemplate();
const zel::ui::DialogTemplate& CalibParamTemplate();

}  // namespace zel::examination::ui
